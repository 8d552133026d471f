#pragma once
// Real Type II remailer keys as a key page carries them (a list line and a key block), and a
// run of our mixmaste that builds a chain from a Mixmaster folder, for tests of the key import.
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "support/mix_packet_decoder.h"

namespace zvl::test {

struct MixPageKey {
  MixTestKey key;
  std::string id;                 // the key id as the list and the block carry it: MD5 in hex
  std::string line;               // the list line
  std::vector<std::string> body;  // the block's lines after its key id: "258" and Base64
};

inline MixPageKey MakeMixPageKey(const std::string& name, const std::string& version = "2.0.4",
                                 const std::string& flags = "") {
  MixPageKey k;
  k.key = MakeMixTestKey(name);
  k.id = OsslHex(k.key.id);
  k.line =
      name + " " + k.key.address + " " + k.id + " " + version + (flags.empty() ? "" : " ") + flags;
  std::string block = MixKeyBlock(k.key, k.id);
  std::size_t start = 0;
  for (std::size_t end; (end = block.find('\n', start)) != std::string::npos; start = end + 1)
    k.body.push_back(block.substr(start, end - start));
  k.body = std::vector<std::string>(k.body.begin() + 2, k.body.end() - 1);  // markers and id off
  return k;
}

// A key block with LF line ends, as a key page writes it.
inline std::string MixBlockText(const std::string& id, const std::vector<std::string>& body) {
  std::string out = "-----Begin Mix Key-----\n" + id + "\n";
  for (const auto& l : body) out += l + "\n";
  return out + "-----End Mix Key-----\n";
}

// Runs mixmaste (MIXPATH = `mixFolder`, whose type2.lis and pubring.mix it reads) for a
// one-hop chain through list number `hop`; true when it built the packet. `out` gets what it
// printed.
inline bool MixmasteBuildsChain(const std::filesystem::path& mixFolder, int hop, std::string& out) {
  const auto message = mixFolder / "message.txt";
  const auto answer = mixFolder / "answer.txt";
  const auto packet = mixFolder / "packet.out";
  std::filesystem::remove(packet);
  WriteFileAtomic(message, "Hello through the chain.\r\n", nullptr, 0600);
  WriteFileAtomic(answer,
                  "someone@example.org\n\nSubject: test\n\n" + std::to_string(hop) + "\n\n" +
                      message.string() + "\n",
                  nullptr, 0600);
  const auto q = [](const std::filesystem::path& p) { return "'" + p.string() + "'"; };
  const std::string command = "MIXPATH=" + q(mixFolder) + " " +
                              q(std::filesystem::path(ZVL_BIN_DIR) / "mixmaste") + " -O " +
                              q(packet) + " <" + q(answer) + " 2>&1";
  FILE* p = popen(command.c_str(), "r");
  if (!p) return false;
  char buf[512];
  std::size_t n;
  out.clear();
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int status = pclose(p);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 && std::filesystem::exists(packet);
}

}  // namespace zvl::test
