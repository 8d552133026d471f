/*
 * Interprets one line already stripped of its line end; the caller decides whether status or block
 * rules apply.
 */
#include "news/nntp_reply.h"

namespace zvl {

std::optional<NntpReply> ParseNntpReply(const std::string& line) {
  if (line.size() < 3) return std::nullopt;
  for (int i = 0; i < 3; ++i)
    if (line[i] < '0' || line[i] > '9') return std::nullopt;
  if (line[0] < '1' || line[0] > '5') return std::nullopt;
  // A fourth digit fails here, so "2000" is not read as 200.
  if (line.size() > 3 && line[3] != ' ') return std::nullopt;
  NntpReply r;
  r.code = (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
  if (line.size() > 4) r.text = line.substr(4);
  return r;
}

bool UnstuffBlockLine(std::string& line) {
  if (line == ".") return true;
  // Only one dot goes: "..a" becomes ".a".
  if (!line.empty() && line[0] == '.') line.erase(0, 1);
  return false;
}

}  // namespace zvl
