#include "helper_line.h"

namespace zvl2dos {

namespace {

bool IsLetter(char c) { return c == 'P' || c == 'D' || c == 'p' || c == 'd'; }

bool IsTagChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

constexpr std::size_t kTagLength = 5;

// The tag and letter at `at`; false when the text there is neither "T" + tag + letter nor a
// letter alone.
bool ReadTagAndLetter(const std::string& line, std::size_t at, HelperLine& out) {
  if (at < line.size() && IsLetter(line[at])) {
    out.tag.clear();
    out.letter = line[at];
    out.command = line.substr(at + 1);
    return true;
  }
  if (at >= line.size() || line[at] != 'T' || line.size() < at + 2 + kTagLength) return false;
  for (std::size_t i = 0; i < kTagLength; ++i)
    if (!IsTagChar(line[at + 1 + i])) return false;
  char letter = line[at + 1 + kTagLength];
  if (!IsLetter(letter)) return false;
  out.tag = line.substr(at + 1, kTagLength);
  out.letter = letter;
  out.command = line.substr(at + 2 + kTagLength);
  return true;
}

}  // namespace

std::optional<HelperLine> ParseHelperLine(const std::string& line) {
  HelperLine out;
  if (line.empty() || line[0] != ':') {
    if (ReadTagAndLetter(line, 0, out)) return out;
    return std::nullopt;
  }
  // The folder ends at the first "::" that a valid tag or letter follows, so a folder that
  // itself ends in ":" still reads whole.
  for (std::size_t end = line.find("::", 1); end != std::string::npos;
       end = line.find("::", end + 1)) {
    if (ReadTagAndLetter(line, end + 2, out)) {
      out.folder = line.substr(1, end - 1);
      return out;
    }
  }
  return std::nullopt;
}

}  // namespace zvl2dos
