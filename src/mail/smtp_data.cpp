/*
 * Converts message text to its wire form piece by piece; Encode holds back a final CR until the
 * next byte or Finish settles it, and Finish resets the state for the next message.
 */
#include "mail/smtp_data.h"

namespace zvl {

void SmtpDataWriter::Reset() {
  lineStart_ = true;
  pendingCr_ = false;
}

std::string SmtpDataWriter::Encode(const std::string& piece) {
  std::string out;
  out.reserve(piece.size() + piece.size() / 32 + 4);
  for (char c : piece) {
    if (pendingCr_) {
      pendingCr_ = false;
      out += "\r\n";
      lineStart_ = true;
      if (c == '\n') continue;  // the CR LF was cut between two pieces
    }
    if (c == '\r') {
      pendingCr_ = true;
    } else if (c == '\n') {
      out += "\r\n";
      lineStart_ = true;
    } else {
      if (lineStart_ && c == '.') out += '.';
      out += c;
      lineStart_ = false;
    }
  }
  return out;
}

std::string SmtpDataWriter::Finish() {
  std::string out;
  // Text that ended with a line break, or no text at all, needs no further one.
  if (pendingCr_ || !lineStart_) out += "\r\n";
  out += ".\r\n";
  Reset();
  return out;
}

}  // namespace zvl
