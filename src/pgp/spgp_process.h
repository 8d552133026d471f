#pragma once
// Starting a helper program (gpg, gpg-connect-agent, /bin/sh) with an argument vector, handing
// it data on descriptors of its own and reading what it writes. No shell sees the arguments.
#include <string>
#include <utility>
#include <vector>

namespace zvl::gpg {

struct ChildRun {
  std::vector<std::string> argv;  // argv[0] is the program's path
  // Data the child reads from the descriptor number given (a pipe filled and closed before
  // the child starts; keep each under 64 KiB). Passphrases travel this way.
  std::vector<std::pair<int, std::string>> inputs;
  int statusFd = -1;             // a descriptor of the child whose writes are collected
  std::vector<std::string> env;  // "NAME=value" entries added to the inherited environment
};

struct ChildResult {
  bool started = false;
  int exitStatus = -1;  // the exit code; -1 when killed by a signal or not started
  std::string output;   // standard output and standard error together
  std::string status;   // what the child wrote to statusFd
};

// Runs the child to its end; standard input is /dev/null.
ChildResult RunChild(const ChildRun& run);

// The folder of GnuPG's programs (where gpg and gpg-connect-agent lie).
std::string GnupgBinDir();

}  // namespace zvl::gpg
