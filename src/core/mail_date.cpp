#include "core/mail_date.h"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "core/program_clock.h"
#include "core/state.h"
#include "core/util_date.h"
#include "core/util_text.h"

namespace zvl {

namespace {

const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// 1..12 for a three-letter month name in any case, else 0.
int MonthNumber(const std::string& field) {
  if (field.size() != 3) return 0;
  for (int i = 0; i < 12; ++i) {
    bool same = true;
    for (int k = 0; k < 3; ++k)
      same = same && std::tolower(static_cast<unsigned char>(field[k])) ==
                         std::tolower(static_cast<unsigned char>(kMonths[i][k]));
    if (same) return i + 1;
  }
  return 0;
}

bool AllDigits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// Digits, perhaps after a sign (or nothing at all).
bool SignedDigits(const std::string& s) {
  std::size_t from = !s.empty() && (s[0] == '+' || s[0] == '-') ? 1 : 0;
  for (std::size_t i = from; i < s.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
  return true;
}

// "h:nn" or "h:nn:ss" as a fraction of a day; false when it is not a time of day.
bool ReadClockTime(const std::string& text, double& time) {
  time = 0;
  if (text.empty()) return true;
  int part[3] = {0, 0, 0};
  int n = 0;
  std::size_t from = 0;
  for (;;) {
    auto colon = text.find(':', from);
    std::string p =
        text.substr(from, colon == std::string::npos ? std::string::npos : colon - from);
    if (!AllDigits(p) || p.size() > 2 || n == 3) return false;
    part[n++] = std::stoi(p);
    if (colon == std::string::npos) break;
    from = colon + 1;
  }
  if (n < 2 || part[0] > 23 || part[1] > 59 || part[2] > 59) return false;
  time = TimeSerial(part[0], part[1], part[2]);
  return true;
}

// The date of the fields day, month, year and time; 0 when they make none.
double BuildDate(const std::string& day, const std::string& month, const std::string& year,
                 const std::string& time) {
  int m = MonthNumber(month);
  if (day.empty() || year.empty() || m == 0) return 0;
  if (!AllDigits(day) || day.size() > 2 || !AllDigits(year) || year.size() > 4) return 0;
  int d = std::stoi(day);
  int y = std::stoi(year);
  if (year.size() <= 2) y += y < 30 ? 2000 : 1900;
  if (!IsValidDay(y, m, d)) return 0;
  double t;
  if (!ReadClockTime(time, t)) return 0;
  return DateSerial(y, m, d) + t;
}

}  // namespace

std::string FormatMailDate(int mode, double date) {
  if (date == 0) date = SafeNow();
  char buf[64];
  if (mode == 0) {
    DateParts p = SplitDate(date - St().TimeZoneOffset);
    std::snprintf(buf, sizeof buf, "%d %s %04d %02d:%02d:%02d -0000", p.day, kMonths[p.month - 1],
                  p.year, p.hour, p.minute, p.second);
  } else {
    DateParts p = SplitDate(date);
    std::snprintf(buf, sizeof buf, "%s %s %02d %02d:%02d:%02d %04d", kDays[p.weekday],
                  kMonths[p.month - 1], p.day, p.hour, p.minute, p.second, p.year);
  }
  return buf;
}

double ParseMailDate(const std::string& text) {
  try {
    std::string rest = text;
    auto comma = rest.find(',');
    if (comma != std::string::npos) rest = rest.substr(comma + 1);
    rest = Trim(rest);
    std::string field[5];
    for (auto& f : field) {
      auto blank = rest.find(' ');
      if (blank == std::string::npos) {
        f = rest;
        rest.clear();
      } else {
        f = rest.substr(0, blank);
        rest = TrimLeft(rest.substr(blank + 1));
      }
    }
    double date = BuildDate(field[0], field[1], field[2], field[3]);
    if (date == 0) return 0;
    std::string zone = ReplaceAll(LeftOf(field[4] + "(", "("), " ", "");
    // "+hhmm": the hours with their sign, then the two digits of the minutes. Only digits
    // count, so a zone name or damaged text ("1e9", a run of digits) is no wild offset.
    std::string h = zone.substr(0, 3);
    std::string m = zone.size() > 3 ? zone.substr(3, 2) : std::string();
    double hours = SignedDigits(h) ? SafeVal(h) : 0;
    double minutes = SignedDigits(m) ? SafeVal(m) : 0;
    // The sign belongs to the whole zone: "-0030" is half an hour west, though its hours
    // read as -0.
    if (!zone.empty() && zone[0] == '-') minutes = -std::abs(minutes);
    return date - hours / 24 - minutes / 1440 + St().TimeZoneOffset;
  } catch (...) {
    return 0;
  }
}

}  // namespace zvl
