#include <cctype>
#include <cstdio>
#include <ctime>

#include "core/util_date.h"

namespace zvl {

namespace {

char LowerAscii(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// The length of a 12-hour marker ("a/p" or "am/pm", any case) at `at`, else 0.
std::size_t MarkerAt(const std::string& p, std::size_t at) {
  auto is = [&](const char* word) {
    std::size_t i = 0;
    for (; word[i]; ++i)
      if (at + i >= p.size() || LowerAscii(p[at + i]) != word[i]) return false;
    return true;
  };
  if (is("am/pm")) return 5;
  if (is("a/p")) return 3;
  return 0;
}

bool HasMarker(const std::string& p) {
  for (std::size_t i = 0; i < p.size(); ++i)
    if (MarkerAt(p, i)) return true;
  return false;
}

std::string Padded(int value, std::size_t width) {
  char buf[16];
  std::snprintf(buf, sizeof buf, width == 2 ? "%02d" : "%d", value);
  return buf;
}

// A weekday or month name of the C library's locale ("%a", "%A", "%b", "%B").
std::string NameOf(const std::tm& tm, const char* format) {
  char buf[128];
  std::size_t n = std::strftime(buf, sizeof buf, format, &tm);
  return std::string(buf, n);
}

// One run of a pattern letter; false when the run length means nothing for that letter.
bool WriteRun(char letter, std::size_t run, const DateParts& p, const std::tm& tm, bool twelve,
              std::string& out) {
  auto number = [&](int value, std::size_t maxRun) {
    if (run > maxRun) return false;
    out += Padded(value, run);
    return true;
  };
  switch (letter) {
    case 'd':
      if (run == 3) return out += NameOf(tm, "%a"), true;
      if (run == 4) return out += NameOf(tm, "%A"), true;
      return number(p.day, 2);
    case 'm':
      if (run == 3) return out += NameOf(tm, "%b"), true;
      if (run == 4) return out += NameOf(tm, "%B"), true;
      return number(p.month, 2);
    case 'y':
      if (run == 2) return out += Padded(p.year % 100, 2), true;
      if (run == 4) return out += Padded(p.year, 4), true;
      return false;
    case 'h': {
      int hour = twelve ? (p.hour % 12 == 0 ? 12 : p.hour % 12) : p.hour;
      return number(hour, 2);
    }
    case 'n':
      return number(p.minute, 2);
    default:  // 's'
      return number(p.second, 2);
  }
}

}  // namespace

bool FormatDatePattern(double date, const std::string& pattern, std::string& out) {
  out.clear();
  if (pattern.empty()) return false;
  const DateParts p = SplitDate(date);
  const std::tm tm = TmFromDate(date);
  const bool twelve = HasMarker(pattern);
  for (std::size_t i = 0; i < pattern.size();) {
    if (std::size_t m = MarkerAt(pattern, i)) {
      // The marker as typed: the half before "/" in the morning, the half after it later.
      const std::size_t half = (m - 1) / 2;
      out += p.hour < 12 ? pattern.substr(i, half) : pattern.substr(i + half + 1, half);
      i += m;
      continue;
    }
    const char letter = LowerAscii(pattern[i]);
    if (std::string("dmyhns").find(letter) == std::string::npos) {
      out += pattern[i++];
      continue;
    }
    std::size_t run = 1;
    while (i + run < pattern.size() && LowerAscii(pattern[i + run]) == letter) ++run;
    if (!WriteRun(letter, run, p, tm, twelve, out)) {
      out.clear();
      return false;
    }
    i += run;
  }
  return true;
}

}  // namespace zvl
