#include "core/text_wrap.h"

#include <algorithm>
#include <string>
#include <system_error>

#include "core/text_basics.h"
#include "core/util_file.h"
#include "core/util_text.h"
#include "platform/files.h"

namespace zvl {

namespace {

bool EndsWithCrLf(const std::string& s) {
  return s.size() >= 2 && s.compare(s.size() - 2, 2, kCrLf) == 0;
}

// Lines are measured in characters, so a break never falls inside a UTF-8 sequence. A byte
// that is not part of valid UTF-8 counts as one character of its own and comes back unchanged
// (it is held as 0xDC00 + byte, a value valid UTF-8 never decodes to).
using Chars = std::u32string;
constexpr char32_t kRawByte = 0xDC00;

Chars ToChars(const std::string& s) {
  Chars out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    char32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
    bool ok = n > 0 && i + n <= s.size();
    for (std::size_t k = 1; ok && k < n; ++k) {
      const auto t = static_cast<unsigned char>(s[i + k]);
      ok = (t & 0xC0) == 0x80;
      c = (c << 6) | (t & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not valid UTF-8.
    static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    ok = ok && c >= kLeast[n] && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
    if (!ok) {
      out += kRawByte + b;
      ++i;
    } else {
      out += c;
      i += n;
    }
  }
  return out;
}

std::string ToBytes(const Chars& s) {
  std::string out;
  out.reserve(s.size());
  for (char32_t c : s) {
    if (c >= kRawByte && c <= kRawByte + 0xFF) {
      out += static_cast<char>(c - kRawByte);
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

bool IsLeader(char32_t c) { return c < 0x80 && IsLeaderChar(static_cast<char>(c)); }
bool IsLeaderRun(char32_t c) { return c < 0x80 && IsLeaderRunChar(static_cast<char>(c)); }

bool StartsWith(const Chars& s, const char* head) {
  for (std::size_t i = 0; head[i] != '\0'; ++i)
    if (i >= s.size() || s[i] != static_cast<unsigned char>(head[i])) return false;
  return true;
}

Chars TrimRightBlanks(Chars s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// How one call wraps: the widths all lines share.
struct WrapWidths {
  int prefixLen = 0;
  int wrapColumn = 1;  // most characters of text one broken piece takes
  int tolerance = 80;  // lines spared from wrapping may reach this width
};

WrapWidths MakeWidths(int width, const std::string& prefix) {
  WrapWidths w;
  w.prefixLen = static_cast<int>(ToChars(prefix).size());
  // A width that leaves no room after the prefix still moves one character per piece.
  w.wrapColumn = std::max(1, width - w.prefixLen);
  w.tolerance = width > 80 ? width : 80;
  return w;
}

// The leader of a line that begins with a leader character: the leader run up to the first
// other character, which must come within wrap column - 10 characters so that a continuation
// keeps room for text. A longer run (or a width under 11) gives no leader: such a line is
// wrapped as plain text rather than with a leader that would fill every piece.
Chars LeaderOf(const Chars& line, int wrapColumn) {
  const int last = wrapColumn - 10;
  for (int i = 1; i <= last; ++i) {
    if (static_cast<std::size_t>(i) >= line.size()) return line;  // the line's CR LF ends it
    if (!IsLeaderRun(line[static_cast<std::size_t>(i)]))
      return line.substr(0, static_cast<std::size_t>(i));
  }
  return {};
}

// Writes one line of the text, broken into as many pieces as it needs.
void WrapLine(Chars line, const WrapWidths& w, const std::string& prefix, std::string& out) {
  for (;;) {
    Chars leader;
    int limit;
    if (!line.empty() && IsLeader(line[0])) {
      leader = LeaderOf(line, w.wrapColumn);
      limit = w.tolerance - w.prefixLen;
    } else if (w.prefixLen > 0) {
      limit = w.tolerance - w.prefixLen;
    } else if (StartsWith(line, "http://") || StartsWith(line, "ftp://")) {
      limit = w.tolerance;
    } else {
      limit = w.wrapColumn;
    }
    limit = std::max(limit, w.wrapColumn);  // a piece of wrap-column characters always fits
    if (static_cast<int>(line.size()) <= limit) {
      out += prefix + ToBytes(line) + kCrLf;
      return;
    }
    const std::size_t lead = leader.size();
    std::size_t cont = 0;
    bool cut = false;
    for (std::size_t b = static_cast<std::size_t>(w.wrapColumn) + 1; b-- > lead;) {
      if (line[b] == ' ') {
        out += prefix + ToBytes(TrimRightBlanks(line.substr(0, b))) + kCrLf;
        cont = b + 1;
        cut = true;
        break;
      }
    }
    if (!cut) {
      // A hard cut; it must take more than the leader that the next piece gets again.
      cont = std::min(line.size(), std::max<std::size_t>(w.wrapColumn, lead + 1));
      out += prefix + ToBytes(line.substr(0, cont)) + kCrLf;
    }
    while (cont < line.size() && line[cont] == ' ') ++cont;
    if (cont >= line.size()) return;  // the rest was blank
    line = leader + line.substr(cont);
  }
}

}  // namespace

bool IsLeaderChar(char c) {
  switch (c) {
    case '>':
    case ',':
    case ':':
    case '|':
    case '%':
    case '&':
    case '#': return true;
    default: return false;
  }
}

bool IsLeaderRunChar(char c) { return c == ' ' || IsLeaderChar(c); }

std::string WrapTextLines(const std::string& text, int width, const std::string& prefix) {
  std::string work = text;
  if (!EndsWithCrLf(work)) work += kCrLf;
  for (auto& c : work)
    if (c == '\0' || c == '\x1a') c = ' ';
  const WrapWidths w = MakeWidths(width, prefix);
  std::string out;
  out.reserve(work.size() + work.size() / 8);
  std::size_t pos = 0;
  while (pos < work.size()) {
    std::size_t eol = work.find(kCrLf, pos);
    if (eol == std::string::npos) eol = work.size();  // cannot happen: the text ends in CR LF
    WrapLine(ToChars(work.substr(pos, eol - pos)), w, prefix, out);
    pos = eol + 2;
  }
  return out;
}

std::string WrapTextToFile(const std::string& text, int width, std::string& errorText,
                           const std::string& prefix, std::string& path) {
  errorText.clear();
  if (path.empty()) {
    path = TempFileName(std::string());
    if (path.empty()) {
      errorText = "No temporary file can be made in the work folder";
      return {};
    }
  }
  std::string error;
  if (!WriteFileAtomic(path, WrapTextLines(text, width, prefix), &error, 0600)) {
    errorText = error.empty() ? "The file cannot be written" : error;
    std::error_code ec;
    std::filesystem::remove(path, ec);
    return {};
  }
  return path;
}

std::string WrapText(const std::string& text, bool keepQuotes) {
  std::string result, kept;

  // Steps for one line: its leader, the end of a quoted block, a blank line, the join.
  auto joinLine = [&](std::string line) {
    line = TrimLeft(line);
    if (!line.empty() && IsLeaderChar(line[0])) {
      std::size_t k = 1;
      while (k < line.size() && IsLeaderRunChar(line[k])) ++k;
      std::string leader = line.substr(0, k);
      if (keepQuotes) {
        if (kept.empty() && result.empty()) {
          kept = leader;
          if (!kept.empty() && kept.back() == ' ') kept = TrimRight(kept) + " ";
        }
        line = line.substr(k);
      } else {
        if (Trim(leader) != Trim(kept)) {
          if (!result.empty()) result += kCrLf;  // a new quote level begins
        } else {
          line = line.substr(k);  // the paragraph goes on
        }
        kept = leader;
      }
    } else if (!keepQuotes) {
      if (!kept.empty() && !result.empty()) result += kCrLf;  // a quoted block has ended
      kept.clear();
    }
    if (Trim(line).empty()) {
      line.clear();
      if (!result.empty() && !EndsWithCrLf(result)) result += kCrLf;
    }
    if (!line.empty() && !result.empty() && !EndsWithCrLf(result))
      result += " " + TrimRight(line);
    else
      result += keepQuotes ? kept + line : line;
    return line.empty();
  };

  std::size_t pos = 0;
  for (std::size_t eol; (eol = text.find(kCrLf, pos)) != std::string::npos; pos = eol + 2) {
    bool empty = joinLine(text.substr(pos, eol - pos));
    if (empty && !result.empty()) result += kCrLf;  // one empty line between paragraphs
  }
  // The last line, when it has no CR LF, joins with the same leader treatment.
  if (!TrimLeft(text.substr(pos)).empty()) joinLine(text.substr(pos));
  if (keepQuotes) {
    if (!EndsWithCrLf(result)) result += kCrLf;
  } else if (EndsWithCrLf(text) &&
             !(text.size() >= 4 && text.compare(text.size() - 4, 4, "\r\n\r\n") == 0)) {
    result += kCrLf;
  }
  return result;
}

}  // namespace zvl
