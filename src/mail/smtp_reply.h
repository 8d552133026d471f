#pragma once
// What an SMTP server sends (RFC 5321), as plain values: replies of one or more lines
// ("250-first", "250 last"), cut from the received bytes, and the extensions an EHLO reply
// lists.
#include <optional>
#include <string>
#include <vector>

#include "mail/reply_limits.h"

namespace zvl {

struct SmtpReply {
  int code = 0;                    // 200..599
  std::vector<std::string> lines;  // the text of each line, after the code and its separator
  bool Positive() const { return code >= 200 && code < 400; }
  // The code and the lines, joined by blanks ("550 5.1.1 Invalid recipient"), for error texts.
  std::string Text() const;
};

// One reply line: its code, whether it is the last line of the reply and its text; nullopt for
// a line that is no reply line (no three-digit code from 200 to 599, or another separator than
// a blank or "-").
struct SmtpReplyLine {
  int code = 0;
  bool last = true;
  std::string text;
};
std::optional<SmtpReplyLine> ParseSmtpReplyLine(const std::string& line);

// Cuts received bytes into replies. A line ends with CR LF or a bare LF (the CR is dropped).
// A partial reply waits for the rest. A line that is no reply line, a line of a multi-line
// reply with another code than its first, or a line or reply past the limits below makes the
// reader broken: Next then returns false and Error() says why, until Clear().
class SmtpReplyReader {
 public:
  static constexpr std::size_t MaxLine = reply_limit::Line, MaxLines = 200;
  void Feed(const std::string& bytes);
  bool Next(SmtpReply& reply);
  void Clear();
  const std::string& Error() const { return error_; }
  // Nothing unread: no bytes, no lines of a reply begun.
  bool Idle() const { return !lines_.Pending() && pending_.lines.empty(); }
  // The start of what is unread, for an error text.
  std::string Peek() const;
  std::size_t Buffered() const { return lines_.Buffered(); }

 private:
  bool NextLine(std::string& line);
  BoundedLineReader lines_{MaxLine};
  SmtpReply pending_;  // the lines of a multi-line reply read so far
  std::string error_;
};

// The extension keywords of an EHLO reply (its lines after the first), in upper case, each
// with its parameters cut off ("SIZE 1000" gives "SIZE").
std::vector<std::string> SmtpExtensions(const SmtpReply& ehlo);

}  // namespace zvl
