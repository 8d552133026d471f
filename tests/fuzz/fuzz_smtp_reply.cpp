// The SMTP reply reader and the client's conversation over any server bytes: the first byte
// cuts the rest into pieces of that size, each handed over when the client writes or waits;
// past the end the server closes the connection. The data encoding runs over the same bytes
// as message text.
#include <string>

#include "core/state.h"
#include "fuzz_socket.h"
#include "fuzz_support.h"
#include "mail/smtp_session.h"
#include "support/fake_event_pump.h"

namespace {

using zvl::fuzz::FuzzSocket;

struct NoEvents : zvl::SmtpEvents {
  void OnSmtpError(int code, const std::string&) override {
    if (code == 0) zvl::fuzz::Fail("an error with code 0");
  }
  void OnSmtpProgress() override {}
};

// The message text back from its wire form: every line ends with CR LF, a line that opens
// with "." had it doubled, and the final "." line comes last.
void CheckData(const std::string& text, std::size_t piece) {
  zvl::SmtpDataWriter w;
  std::string wire;
  for (std::size_t i = 0; i < text.size(); i += piece) wire += w.Encode(text.substr(i, piece));
  wire += w.Finish();
  if (wire.size() < 3 || wire.compare(wire.size() - 3, 3, ".\r\n") != 0)
    zvl::fuzz::Fail("data does not end with the final dot");
  std::size_t start = 0;
  while (start < wire.size()) {
    std::size_t end = wire.find("\r\n", start);
    if (end == std::string::npos) zvl::fuzz::Fail("data line without CR LF");
    std::string line = wire.substr(start, end - start);
    if (line.find_first_of("\r\n") != std::string::npos) zvl::fuzz::Fail("bare CR or LF sent");
    start = end + 2;
    const bool final = start == wire.size();
    if (final != (line == ".")) zvl::fuzz::Fail("a lone dot line inside the data");
    if (!final && !line.empty() && line[0] == '.' && (line.size() < 2 || line[1] != '.'))
      zvl::fuzz::Fail("a dot opening a line was not doubled");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zvl::fuzz::FreshState();
  std::string bytes = zvl::fuzz::Bytes(data, size);
  std::size_t piece = bytes.empty() ? 1 : static_cast<unsigned char>(bytes[0]) % 64 + 1;

  zvl::SmtpReplyReader reader;
  for (std::size_t i = 0; i < bytes.size(); i += piece) {
    reader.Feed(bytes.substr(i, piece));
    zvl::SmtpReply reply;
    while (reader.Next(reply)) {
      if (reply.code < 200 || reply.code > 599) zvl::fuzz::Fail("code out of range");
      if (reply.lines.empty() || reply.lines.size() > zvl::SmtpReplyReader::MaxLines)
        zvl::fuzz::Fail("reply without lines or over the limit");
      for (const auto& l : reply.lines)
        if (l.find('\n') != std::string::npos || l.size() > zvl::SmtpReplyReader::MaxLine)
          zvl::fuzz::Fail("a reply line holds a line feed or is over the limit");
      (void)zvl::SmtpExtensions(reply);
    }
  }
  CheckData(bytes, piece);

  FuzzSocket socket(bytes, piece);
  // Every wait hands over the next piece, so no wait outlasts the bytes.
  zvl::test::FakeEventPump pump([] {}, [&socket] { socket.Deliver(); });
  NoEvents events;
  zvl::SmtpSession client(socket, nullptr);
  client.timeoutMs = 0;
  client.SetEvents(&events);
  client.tlsMode = zvl::smtp::TlsMode::WhenOffered;
  if (client.SmtpConnect("fuzz", 25) == 0) {
    if (client.SmtpSetSender("a@b.test") == 0) {
      client.SmtpAddRecipient("c@d.test");
      client.SmtpWriteData("Subject: x\r\n\r\n.body\r\n");
      (void)client.SmtpEndMessage();
    }
    (void)client.SmtpDisconnect();
  }
  client.SmtpClose();
  return 0;
}
