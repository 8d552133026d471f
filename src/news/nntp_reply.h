#pragma once
// The bytes an NNTP server sends, as plain values: status lines and the lines of multi-line
// blocks (RFC 3977 section 3.1).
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

// Cuts received bytes into lines (CR LF or LF ends one; the CR is dropped). Lines are handed
// out as they complete; a partial line waits for the rest.
class NntpLineReader {
 public:
  void Feed(const std::string& bytes);
  // The next complete line; false when none is waiting.
  bool Next(std::string& line);
  void Clear();

 private:
  std::string buffer_;
  std::size_t pos_ = 0;
};

// A line of a multi-line block: true for the terminating ".", else the line with the
// leading "." the server stuffed in front of a line starting with "." taken off.
bool UnstuffBlockLine(std::string& line);

}  // namespace zvl
