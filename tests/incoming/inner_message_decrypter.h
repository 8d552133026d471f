#pragma once
// A stand-in for the PGP layer in the decryption pass: a block whose first line names an inner
// message of `inner` restarts the output with that message, as a conventional layer would;
// any other block is decrypted inline.
#include <functional>
#include <map>
#include <string>

#include "incoming/block_decrypt.h"
#include "incoming/message_sweeps.h"

namespace zvl::test {

// Decrypts a block whose first line names an inner message of `inner`: the output restarts
// with that message, as a conventional layer. Any other block is decrypted inline.
class InnerMessageDecrypter : public BlockDecrypter {
 public:
  std::map<std::string, std::string> inner;
  std::function<void()> onCall;
  int calls = 0;
  BlockOutcome DecryptBlock(const std::string&, SweepIo& io) override {
    ++calls;
    if (onCall) onCall();
    std::string name, line;
    io.ReadLine(name);
    while (io.ReadLine(line) && line.rfind("-----END PGP", 0) != 0) {
    }
    auto& file = io.File();
    file.ConventionalCount += 1;
    auto& pass = io.Pass();
    pass.BlocksDecrypted += 1;
    pass.AttemptScore += 1;
    auto it = inner.find(name);
    if (it == inner.end() || file.Restarted) {
      io.WriteLine("=====BEGIN CONVENTIONAL MESSAGE=====");
      io.WriteLine("inline " + name);
      io.WriteLine("=====END CONVENTIONAL MESSAGE=====");
      return {true, false};
    }
    io.RestartOutput();
    io.WriteRawLine(DecryptSenderLine(file));
    file.Restarted = true;
    std::string text = it->second;
    for (std::size_t p = 0; p < text.size();) {
      const std::size_t e = text.find("\r\n", p);
      io.WriteRawLine(text.substr(p, e - p));
      p = e + 2;
    }
    return {true, true};
  }
};

}  // namespace zvl::test
