/*
 * Cuts, splits and joins text, and converts numbers to and from their stored form. The trim
 * functions remove spaces only, and SplitLines relies on them both to cut the end of its text and
 * to recognise a blank line. SafeVal reads numbers and SignPosition writes them; both leave
 * decimal conversion to charconv, which ignores the locale, and both turn a value that is not
 * finite into 0.
 */
#include "core/util_text.h"
#include <algorithm>
#include <cctype>
#include "core/text_basics.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace zvl {

std::string LeftOf(const std::string& text, const std::string& separator) {
  if (separator.empty()) return {};
  auto p = text.find(separator);
  return p == std::string::npos ? text : text.substr(0, p);
}

std::string ReplaceAll(const std::string& text, const std::string& find,
                       const std::string& replacement) {
  // An empty `find` would match at the same place for ever, since `from` moves on by its length.
  if (find.empty() || find == replacement) return text;
  std::string out;
  out.reserve(text.size());
  std::size_t from = 0;
  for (;;) {
    auto p = text.find(find, from);
    if (p == std::string::npos) break;
    out.append(text, from, p - from);
    out += replacement;
    from = p + find.size();
  }
  out.append(text, from, std::string::npos);
  return out;
}

std::string TrimLeft(const std::string& text) {
  auto p = text.find_first_not_of(' ');
  return p == std::string::npos ? std::string() : text.substr(p);
}

std::string TrimRight(const std::string& text) {
  auto p = text.find_last_not_of(' ');
  return p == std::string::npos ? std::string() : text.substr(0, p + 1);
}

std::string Trim(const std::string& text) { return TrimLeft(TrimRight(text)); }

std::vector<std::string> SplitOn(const std::string& text, char separator) {
  std::vector<std::string> out;
  std::size_t start = 0;
  // "a,,b," gives "a", "" and "b"; an empty text gives no pieces at all.
  while (start < text.size()) {
    std::size_t end = text.find(separator, start);
    // Taking the end of the text as a separator puts `start` beyond the size, which ends the loop.
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

std::vector<std::string> SplitWords(const std::string& text) {
  static const char kBlanks[] = " \t\r\n\v\f";
  std::vector<std::string> out;
  std::size_t start = text.find_first_not_of(kBlanks);
  while (start != std::string::npos) {
    std::size_t end = text.find_first_of(kBlanks, start);
    out.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    // Skipping the whole run of blanks means that no empty word is stored, unlike SplitOn.
    start = end == std::string::npos ? end : text.find_first_not_of(kBlanks, end);
  }
  return out;
}

long SplitLines(std::string& text, std::vector<std::string>& lines, long maxIndex, bool keepBlank) {
  text = TrimRight(text);
  if (text.empty()) return -1;
  // With a closing CR LF the last line is found in the loop like the others.
  if (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0) text += "\r\n";
  // Tested after the text has been rewritten, so the caller gets the cut and completed text even
  // with a negative maxIndex.
  if (maxIndex < 0) return -1;
  // The vector grows but never shrinks; entries beyond the returned index may be left from an
  // earlier call.
  if (lines.size() < static_cast<std::size_t>(maxIndex) + 1) lines.resize(maxIndex + 1);
  long index = 0;
  std::size_t pos = 0;
  while (index <= maxIndex) {
    auto end = text.find("\r\n", pos);
    if (end == std::string::npos) break;
    std::string line = text.substr(pos, end - pos);
    pos = end + 2;
    bool blank = Trim(line).empty();
    lines[index] = std::move(line);
    // A skipped line does not advance the index, so the next line overwrites it. "a\r\n\r\nb"
    // without keepBlank stores "a" and "b" and returns 1.
    if (keepBlank || !blank) ++index;
  }
  // Text made up of skipped blank lines also ends here with -1.
  return index - 1;
}

namespace {

// A whole number in base 16 or 8 from the start of `s`; stops at the first other character.
double ReadRadix(const std::string& s, int base) {
  std::uint64_t v = 0;
  for (char c : s) {
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      break;
    // A digit too large for the base ends the number: "&O178" reads 17 octal, which is 15.
    if (d >= base) break;
    // The limit leaves room for one more hexadecimal digit: (2^60 - 1) * 16 + 15 is exactly the
    // largest 64-bit value.
    if (v > (UINT64_MAX >> 4)) return 0;  // overflow reads as the neutral 0
    v = v * base + d;
  }
  return static_cast<double>(v);
}

}  // namespace

double SafeVal(const std::string& value) {
  // Blanks are dropped before parsing, so "1 234" reads as 1234.
  std::string s;
  s.reserve(value.size());
  for (char c : value)
    if (c != ' ' && c != '\t' && c != '\n') s += c;
  if (s.size() >= 2 && s[0] == '&') {
    char k = s[1];
    if (k == 'H' || k == 'h') return ReadRadix(s.substr(2), 16);
    if (k == 'O' || k == 'o') return ReadRadix(s.substr(2), 8);
    return 0;
  }
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  std::size_t start = i;
  while (i < s.size() && IsDigit(s[i])) ++i;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && IsDigit(s[i])) ++i;
  }
  std::size_t mantissaEnd = i;
  // No digit was found, as in "abc", "-" or "+.".
  if (mantissaEnd == start || (mantissaEnd == start + 1 && s[start] == '.')) return 0;
  // An exponent counts only when digits follow the letter (and its sign).
  if (i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
    // Looks ahead with a second index, so an unfinished exponent is ignored: "12e+" reads as 12,
    // "12e3" as 12000.
    std::size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    if (j < s.size() && IsDigit(s[j])) {
      while (j < s.size() && IsDigit(s[j])) ++j;
      mantissaEnd = j;
    }
  }
  std::string number = s.substr(start, mantissaEnd - start);
  // ".5" is handed to the parser as "0.5".
  if (number[0] == '.') number.insert(number.begin(), '0');
  double v = 0;
  auto r = std::from_chars(number.data(), number.data() + number.size(), v);
  // A number out of range, such as "1e999", ends here as 0.
  if (r.ec != std::errc() || !std::isfinite(v)) return 0;
  return negative ? -v : v;
}

double SafeVal(double value) { return std::isfinite(value) ? value : 0; }

std::string SignPosition(double value) {
  if (!std::isfinite(value)) value = 0;
  // This also catches negative zero, which would otherwise be written as " -0".
  if (value == 0) return " 0";
  char buf[64];
  // Whole numbers are written with all their digits (" 100000", never " 1e+05") up to the
  // fifteen digits a stored number carries; "." whatever the locale.
  bool whole = std::fabs(value) < 1e15 && std::floor(value) == value;
  // The second form picks the shortest text that reads back as the same value: 0.5 gives " 0.5"
  // and 1e15 gives " 1e+15". Both forms fit the buffer.
  auto r = whole ? std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed)
                 : std::to_chars(buf, buf + sizeof buf, value);
  std::string s(buf, r.ptr);
  return value < 0 ? s : " " + s;
}

std::string Lower(std::string text) {
  // The lambda takes an unsigned char because tolower is undefined for the negative values a plain
  // char can hold.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace zvl
