#include "core/section_format.h"

#include <cmath>
#include <string>

#include "core/text_basics.h"
#include "core/util_text.h"

namespace zvl {

bool LineReader::ReadLine(std::string& line) {
  line.clear();
  if (AtEnd()) return false;
  std::size_t end = bytes_.find_first_of("\r\n", pos_);
  if (end == std::string::npos) {
    line.assign(bytes_, pos_, std::string::npos);
    pos_ = bytes_.size();
    return true;
  }
  line.assign(bytes_, pos_, end - pos_);
  pos_ = end + 1;
  if (bytes_[end] == '\r' && pos_ < bytes_.size() && bytes_[pos_] == '\n') ++pos_;
  return true;
}

namespace {

// Every line break (CR LF, a lone CR, a lone LF) as CR LF: the reader ends a line at any of
// them, so a lone one could never come back inside a value.
std::string NormalizeLineBreaks(const std::string& value) {
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    char c = value[i];
    if (c == '\r') {
      if (i + 1 < value.size() && value[i + 1] == '\n') ++i;
      out += kCrLf;
    } else if (c == '\n') {
      out += kCrLf;
    } else {
      out += c;
    }
  }
  return out;
}

bool StartsWithAt(const std::string& s, std::size_t at, std::string_view what) {
  return s.compare(at, what.size(), what) == 0;
}

// The stored escape: each pair of "&" becomes "===AMPAMP===", each line break "&&". The reader
// pairs "&" from the left, so where an odd run of "&" stands directly before a line break its
// single "&" goes first, where the reader takes it as it is. (Files written the plain way read
// the same; this only keeps such values exact.)
std::string EscapeNormalized(const std::string& v) {
  std::string out;
  out.reserve(v.size() + 16);
  std::size_t i = 0;
  while (i < v.size()) {
    if (v[i] == '&') {
      std::size_t run = 0;
      while (i + run < v.size() && v[i + run] == '&') ++run;
      i += run;
      bool single = run % 2 == 1;
      bool breakFollows = StartsWithAt(v, i, kCrLf);
      if (single && breakFollows) out += '&';
      for (std::size_t k = 0; k < run / 2; ++k) out += kAmpEscape;
      if (single && !breakFollows) out += '&';
    } else if (StartsWithAt(v, i, kCrLf)) {
      out += "&&";
      i += 2;
    } else {
      out += v[i++];
    }
  }
  return out;
}

// The raw form: "%", CR and LF as "%25", "%0D", "%0A"; every other byte as it is.
std::string EncodeRaw(const std::string& v) {
  std::string out;
  out.reserve(v.size() + 8);
  for (char c : v) {
    if (c == '%')
      out += "%25";
    else if (c == '\r')
      out += "%0D";
    else if (c == '\n')
      out += "%0A";
    else
      out += c;
  }
  return out;
}

std::string DecodeRaw(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    int hi = s[i] == '%' && i + 2 < s.size() ? HexDigit(s[i + 1]) : -1;
    int lo = hi >= 0 ? HexDigit(s[i + 2]) : -1;
    if (lo < 0) {
      out += s[i];
      continue;
    }
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return out;
}

}  // namespace

std::string UnescapeSectionLine(const std::string& line) {
  if (StartsWithAt(line, 0, kRawValuePrefix)) return DecodeRaw(line.substr(kRawValuePrefix.size()));
  return ReplaceAll(ReplaceAll(line, "&&", std::string(kCrLf)), std::string(kAmpEscape), "&&");
}

bool EscapeSectionValue(const std::string& value, std::string& line, std::string* error) {
  (void)error;
  std::string v = NormalizeLineBreaks(value);
  line = EscapeNormalized(v);
  // The few values the "&" escape cannot carry (an "&" before a line break, the escape or the
  // end marker as text) are stored in the raw form instead, so every value reads back.
  if (line == kSectionEnd || UnescapeSectionLine(line) != v)
    line = std::string(kRawValuePrefix) + EncodeRaw(v);
  return true;
}

std::string WriteSectionCells(std::string& out, const std::string& name, int upper1, int upper2,
                              bool stopAtEmpty, const SectionCellGet& get) {
  std::string text;
  text += kSectionHeading;
  text += name;
  text += kCrLf;
  if (upper2 != -1) text += " " + std::to_string(upper2) + " " + std::string(kCrLf);
  int lastCol = upper2 == -1 ? 0 : upper2;
  std::string line, why;
  bool stop = false;
  for (int row = 0; row <= upper1 && !stop; ++row) {
    for (int col = 0; col <= lastCol; ++col) {
      const std::string* value = get(row, col);
      if (!value)
        return "section " + name + ": row " + std::to_string(row) + ", column " +
               std::to_string(col) + " is outside the table";
      if (stopAtEmpty && col == 0 && value->empty()) {
        stop = true;
        break;
      }
      if (!EscapeSectionValue(*value, line, &why))
        return "section " + name + ", row " + std::to_string(row) + ", column " +
               std::to_string(col) + ": " + why;
      text += line;
      text += kCrLf;
    }
  }
  text += kSectionEnd;
  text += kCrLf;
  text += kCrLf;
  out += text;
  return {};
}

SectionResult ReadSectionCells(LineReader& in, int upper1, int upper2, const SectionCellSet& set) {
  SectionResult result;
  std::string line;
  long fileBound = 0;  // the last column of a row in the file
  if (upper2 != -1) {
    if (!in.ReadLine(line)) return {0, "the file ends before the section's bound line"};
    double bound = std::floor(SafeVal(line));
    if (bound < 0) return {0, "the section's bound line \"" + line + "\" is not a column count"};
    // Beyond this no file can hold a single row; it only keeps the count in range.
    fileBound = bound > 1e9 ? 1000000000L : static_cast<long>(bound);
  }
  long row = 0;
  bool ended = false;
  while (!ended) {
    for (long col = 0; col <= fileBound; ++col) {
      // Every section the program writes ends with its marker: a file without it was cut off
      // (a full disk, a broken copy), and what it lacks must not pass for empty rows.
      if (!in.ReadLine(line))
        return {result.lastRow, "the file ends inside a section (row " + std::to_string(row) +
                                    ") before its end marker: it is incomplete"};
      if (line == kSectionEnd) {
        ended = true;
        break;
      }
      if (row > upper1) continue;
      if (upper2 == -1 || col <= upper2) {
        if (!set(static_cast<int>(row), static_cast<int>(col), UnescapeSectionLine(line)))
          return {result.lastRow, "row " + std::to_string(row) + " is outside the table"};
      }
      result.lastRow = row;
    }
    ++row;
  }
  return result;
}

}  // namespace zvl
