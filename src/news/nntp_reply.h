#pragma once
// The bytes an NNTP server sends, as plain values: status lines and the lines of multi-line
// blocks (RFC 3977 section 3.1), cut from the received bytes by BoundedLineReader
// (mail/reply_limits.h).
#include <optional>
#include <string>
#include <vector>

namespace zvl {

struct NntpReply {
  int code = 0;      // 100 .. 599
  std::string text;  // after the code and one blank
};

// A status line "ddd" or "ddd text"; nullopt for anything else.
std::optional<NntpReply> ParseNntpReply(const std::string& line);

// A line of a multi-line block: true for the terminating ".", else the line with the
// leading "." the server stuffed in front of a line starting with "." taken off.
bool UnstuffBlockLine(std::string& line);

}  // namespace zvl
