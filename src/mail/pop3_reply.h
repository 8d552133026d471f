#pragma once
// The bytes a POP3 server sends, as plain values (RFC 1939): status lines and the lines of
// multi-line replies (cut from the received bytes by BoundedLineReader, reply_limits.h).
#include <optional>
#include <string>

namespace zvl {

struct PopStatus {
  bool ok = false;   // "+OK" (true) or "-ERR"
  std::string text;  // after the indicator and one blank
};

// "+OK", "+OK text", "-ERR", "-ERR text" (indicators in any case); nullopt for anything else.
std::optional<PopStatus> ParsePopStatus(const std::string& line);

// A line of a multi-line reply: true for the terminating ".", else the line with the "." the
// server stuffed in front of a line that starts with "." taken off.
bool UnstuffPopLine(std::string& line);

// Whether a command's +OK reply is followed by a multi-line block.
bool PopCommandIsMultiLine(const std::string& command);

}  // namespace zvl
