// The NNTP reply parser, the line reader and the client's conversation over any server bytes:
// the first byte cuts the rest into pieces of that size, as a socket might deliver them.
#include <string>

#include "core/state.h"
#include "fuzz_support.h"
#include "news/nntp_client.h"

namespace {

class NullSocket : public zvl::NntpSocket {
 public:
  void SetEvents(zvl::NntpSocketEvents*) override {}
  void Open(const std::string&, int, bool) override {}
  void StartTls() override {}
  bool Encrypted() const override { return false; }
  void Write(const std::string&) override {}
  void Close() override {}
};

class Events : public zvl::NntpEvents {
 public:
  void AuthenticateRequest(std::string& u, std::string& p) override { u = p = "x"; }
  void AuthenticateResponse(bool) override {}
  void SelectGroup(const std::string&, std::int64_t, std::int64_t, std::int64_t) override {}
  void DocOutput(const zvl::NntpDocOutput&) override {}
  void Error(int, const std::string&) override {}
  void Timeout() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zvl::fuzz::ReuseState();
  std::string bytes = zvl::fuzz::Bytes(data, size);
  std::size_t piece = bytes.empty() ? 1 : static_cast<unsigned char>(bytes[0]) % 16 + 1;

  zvl::BoundedLineReader reader;
  for (std::size_t i = 0; i < bytes.size(); i += piece) {
    reader.Feed(bytes.substr(i, piece));
    std::string line;
    while (reader.Next(line)) {
      if (line.find('\n') != std::string::npos) zvl::fuzz::Fail("a line holds a line feed");
      auto reply = zvl::ParseNntpReply(line);
      if (reply && (reply->code < 100 || reply->code > 599)) zvl::fuzz::Fail("code out of range");
      (void)zvl::UnstuffBlockLine(line);
    }
  }

  NullSocket socket;
  Events events;
  zvl::NntpClient client(socket, nullptr);
  client.SetEvents(&events);
  client.DocOutput().FileName = zvl::fuzz::WriteScratch("doc.tmj", "").string();
  client.Connect("fuzz");
  client.OnSocketConnected();
  for (std::size_t i = 0; i < bytes.size(); i += piece) {
    client.OnSocketData(bytes.substr(i, piece));
    // Once connected, each operation in turn, so every reply kind is parsed somewhere.
    if (client.State() == zvl::nntp::prcConnected && !client.Busy()) {
      switch (i % 3) {
        case 0: client.SelectGroup("a.b"); break;
        case 1: client.GetArticleHeaders("Subject", "1", "9"); break;
        default: client.GetArticleByArticleNumber("1"); break;
      }
    }
  }
  return 0;
}
