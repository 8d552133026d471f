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

// A folder as ZVL2 writes it: one shell word of single-quoted pieces joined by \' (a quote
// inside the folder). Returns the position after the word, or npos when the word is malformed.
std::size_t ReadQuotedFolder(const std::string& line, std::size_t at, std::string& folder) {
  folder.clear();
  while (at < line.size() && line[at] == '\'') {
    std::size_t close = line.find('\'', at + 1);
    if (close == std::string::npos) return std::string::npos;
    folder += line.substr(at + 1, close - at - 1);
    at = close + 1;
    if (line.compare(at, 2, "\\'") != 0) return at;
    folder += '\'';
    at += 2;
  }
  return std::string::npos;
}

}  // namespace

std::optional<HelperLine> ParseHelperLine(const std::string& line) {
  HelperLine out;
  if (line.empty() || line[0] != ':') {
    if (ReadTagAndLetter(line, 0, out)) return out;
    return std::nullopt;
  }
  // ZVL2 quotes the folder, so whatever it holds ("::" and a letter included) cannot end it
  // early and become the command.
  if (line.size() > 1 && line[1] == '\'') {
    std::size_t end = ReadQuotedFolder(line, 1, out.folder);
    if (end == std::string::npos || line.compare(end, 2, "::") != 0) return std::nullopt;
    std::string folder = out.folder;
    if (!ReadTagAndLetter(line, end + 2, out)) return std::nullopt;
    out.folder = folder;
    return out;
  }
  // A line typed by hand may give the folder bare: it ends at the first "::" that a valid tag
  // or letter follows, so a folder that itself ends in ":" still reads whole.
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
