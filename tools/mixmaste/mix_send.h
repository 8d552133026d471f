#pragma once
// "mixmaste [-n N] -O base": the answer file on standard input becomes packet files.
#include <iosfwd>
#include <string>

namespace mixmaste {

struct SendOptions {
  int copies = 1;
  std::string base;
};
// True for "[-n N] -O base" with N from 1 to 10 (also "-nN", "-Obase").
bool ParseSendOptions(int argc, char** argv, SendOptions& out);

// Builds every packet first and writes the files only when all were built: one packet goes to
// base, several to base.1, base.2, ... 0 on success; 1 with the reason on `report`.
int Send(const SendOptions& options, std::istream& answer, std::ostream& report);

}  // namespace mixmaste
