#pragma once
// The message data of an SMTP transaction as it goes on the wire (RFC 5321 4.5.2): a "."
// opening a line is doubled, a bare LF or a bare CR becomes CR LF. The text arrives in pieces
// cut anywhere, so whether the next byte opens a line, and a CR that ended the last piece,
// carry over from one piece to the next.
#include <string>

namespace zvl {

class SmtpDataWriter {
 public:
  void Reset();
  // The wire form of the next piece of message text.
  std::string Encode(const std::string& piece);
  // What ends the data: a line break when the text did not end with one, then ".".
  std::string Finish();

 private:
  bool lineStart_ = true;
  bool pendingCr_ = false;  // the last piece ended with a CR; an LF may follow in the next
};

}  // namespace zvl
