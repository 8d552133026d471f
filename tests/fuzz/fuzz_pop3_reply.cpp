// The POP3 reply parser, the bounded line reader and the client's conversation over any server
// bytes: the first byte cuts the rest into pieces of that size, each handed over when the client
// writes a command or waits; past the end the server closes the connection.
#include <string>

#include "core/state.h"
#include "fuzz_socket.h"
#include "fuzz_support.h"
#include "mail/pop3_client.h"
#include "support/fake_event_pump.h"

namespace {

using zvl::fuzz::FuzzSocket;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zvl::fuzz::FreshState();
  std::string bytes = zvl::fuzz::Bytes(data, size);
  std::size_t piece = bytes.empty() ? 1 : static_cast<unsigned char>(bytes[0]) % 64 + 1;

  // A small limit, so that long lines and their parts come up.
  zvl::BoundedLineReader reader(40), pieces(40);
  for (std::size_t i = 0; i < bytes.size(); i += piece) {
    reader.Feed(bytes.substr(i, piece));
    pieces.Feed(bytes.substr(i, piece));
    std::string line;
    while (reader.Next(line)) {
      if (line.find('\n') != std::string::npos) zvl::fuzz::Fail("a line holds a line feed");
      if (line.size() > 40) zvl::fuzz::Fail("a line over the limit");
      auto status = zvl::ParsePopStatus(line);
      if (status && line.size() < status->text.size()) zvl::fuzz::Fail("text longer than line");
      (void)zvl::UnstuffPopLine(line);
    }
    bool ended = false;
    while (pieces.NextPiece(line, ended))
      if (line.size() > 40 || line.find('\n') != std::string::npos)
        zvl::fuzz::Fail("a piece over the limit or with a line feed");
  }

  FuzzSocket socket(bytes, piece);
  // Every wait hands over the next piece, so no wait outlasts the bytes.
  zvl::test::FakeEventPump pump([] {}, [&socket] { socket.Deliver(); });
  zvl::PopClient client(socket, nullptr);
  client.timeoutMs = 0;
  if (client.PopConnect("fuzz", 0, "u", "p") != 0) return 0;
  try {
    long n = client.PopMessageCount();
    (void)n;
    client.PopSendCommand("TOP 1 15");
    bool more = true, connected = true;
    while (more && connected) {
      std::string raw = client.PopReadRaw(1024, more, connected);
      if (raw.size() > 1024) zvl::fuzz::Fail("raw piece over its length");
    }
    client.PopRetrieve(1);
    for (;;) {
      std::string block = client.PopReadLine(1024, connected);
      if (block.size() > 1024) zvl::fuzz::Fail("block over its length");
      if (block.size() < 1024 || !connected) break;
    }
    client.PopDelete(1);
  } catch (const zvl::PopFailure&) {
  }
  client.PopQuit();
  return 0;
}
