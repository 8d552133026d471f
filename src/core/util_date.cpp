/*
 * Converts between the stored date number, calendar parts, the system's time and text. Dates are
 * built from DateSerial and TimeSerial and put together by JoinDate, while conversions out of a
 * number go through SplitDate, so both directions must agree on how the time of day is signed
 * before day zero. SafeCDate reads text in stages: a plain number first, else tokens that are
 * sorted into a time, a month name and bare numbers, whose count and separator decide their order.
 * Text it cannot read gives 0, the same value as the zero date.
 */
#include "core/util_date.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/util_text.h"

namespace zvl {

namespace {

constexpr double kOneSecond = 1.0 / 86400.0;
// Day number of 1970-01-01 counted from 1899-12-30.
constexpr long long kUnixEpochDay = 25569;

// Division in C++ truncates toward zero, so one is taken off when the signs differ and there is a
// remainder: -1 / 12 gives 0, but FloorDiv(-1, 12) gives -1.
long long FloorDiv(long long a, long long b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Days from 1970-01-01 of a proleptic Gregorian date; months and days out of range carry over.
long long DaysFromCivil(long long y, long long m, long long d) {
  // Brings the month into 1..12 and moves whole years into y: month 0 becomes December of the year
  // before, month 13 January of the next.
  long long carry = FloorDiv(m - 1, 12);
  y += carry;
  m -= 12 * carry;
  // From here the year begins in March, which puts the leap day at its very end; January and
  // February therefore count to the year before.
  y -= m <= 2;
  const long long era = FloorDiv(y, 400);
  const long long yoe = y - era * 400;
  // Days before the month, counted from 1 March: April gives (153 * 1 + 2) / 5 = 31, May 308 / 5 =
  // 61. The day of the month is added only at the end, so any day number carries over by itself.
  const long long doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5;
  const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468 + (d - 1);
}

// The inverse of DaysFromCivil, with the same March-based year inside 400-year eras of 146097
// days. The year, month and day it yields are always a real calendar day.
void CivilFromDays(long long z, int& y, int& m, int& d) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long doe = z - era * 146097;
  // Takes the leap days out before dividing by 365; without that the last days of a long era would
  // slip into the next year.
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // Months 10 and 11 of the March-based year are January and February, which belong to the next
  // calendar year.
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

}  // namespace

double DateSerial(int year, int month, int day) {
  return static_cast<double>(DaysFromCivil(year, month, day) + kUnixEpochDay);
}

double TimeSerial(int hour, int minute, int second) {
  return (hour * 3600.0 + minute * 60.0 + second) * kOneSecond;
}

double JoinDate(double dayNumber, double timeOfDay) {
  // Day -1 at 06:00 is stored as -1.25, not -0.75. SplitDate undoes this by taking the fraction's
  // absolute value.
  return dayNumber < 0 ? dayNumber - timeOfDay : dayNumber + timeOfDay;
}

DateParts SplitDate(double date) {
  DateParts p;
  // Far beyond any calendar date (a damaged stored number, a wild time zone): such a day
  // count would not fit the integer arithmetic below, so it reads as no date.
  constexpr double kMaxDays = 1e11;
  // The untouched defaults of DateParts are returned, which are the parts of date 0.
  if (!std::isfinite(date) || std::fabs(date) > kMaxDays) return p;
  double dayNumber = std::trunc(date);
  // Rounding can reach a full day: 1.999999 gives 86400 seconds, which must become day 2 at
  // 00:00:00, as an hour of 24 would be no time.
  long long seconds = std::llround(std::fabs(date - dayNumber) * 86400.0);
  long long day = static_cast<long long>(dayNumber);
  if (seconds >= 86400) {
    seconds -= 86400;
    day += date < 0 ? -1 : 1;
  }
  CivilFromDays(day - kUnixEpochDay, p.year, p.month, p.day);
  p.hour = static_cast<int>(seconds / 3600);
  p.minute = static_cast<int>(seconds / 60 % 60);
  p.second = static_cast<int>(seconds % 60);
  // The remainder is negative for days before 1970. Day 0 gives -25565 % 7 = -1, raised to 6, a
  // Saturday.
  long long w = (day - kUnixEpochDay + 4) % 7;  // 1970-01-01 was a Thursday
  p.weekday = static_cast<int>(w < 0 ? w + 7 : w);
  return p;
}

bool IsValidDay(int year, int month, int day) {
  // The month is tested first because it indexes the table below.
  if (month < 1 || month > 12 || day < 1 || year < 100 || year > 9999) return false;
  static const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= lengths[month - 1] + (month == 2 && leap);
}

double DateFromUnix(std::time_t t) {
  std::tm tm{};
  if (!localtime_r(&t, &tm)) return 0;
  return JoinDate(DateSerial(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday),
                  TimeSerial(tm.tm_hour, tm.tm_min, tm.tm_sec));
}

std::tm TmFromDate(double date) {
  DateParts p = SplitDate(date);
  std::tm tm{};
  tm.tm_year = p.year - 1900;
  tm.tm_mon = p.month - 1;
  tm.tm_mday = p.day;
  tm.tm_hour = p.hour;
  tm.tm_min = p.minute;
  tm.tm_sec = p.second;
  tm.tm_wday = p.weekday;
  tm.tm_isdst = -1;
  return tm;
}

std::time_t UnixFromDate(double date) {
  std::tm tm = TmFromDate(date);
  // mktime returns -1 for a time it cannot represent, which is also the value of the last second
  // before 1970 UTC.
  return std::mktime(&tm);
}

double DateFromTimePoint(TimePoint t) {
  using namespace std::chrono;
  auto since = t.time_since_epoch();
  auto secs = duration_cast<seconds>(since);
  if (secs > since) secs -= seconds(1);  // floor for moments before 1970
  double frac = duration<double>(since - secs).count();
  double d = DateFromUnix(static_cast<std::time_t>(secs.count()));
  // On a negative date the fraction is subtracted, since there the time counts away from zero.
  return d + (d < 0 ? -frac : frac) * kOneSecond;
}

std::string GeneralDateText(double date) {
  DateParts p = SplitDate(date);
  char buf[48];
  bool noDate = p.year == 1899 && p.month == 12 && p.day == 30;
  bool noTime = p.hour == 0 && p.minute == 0 && p.second == 0;
  // The zero date is tested first, so date 0 is written as "00:00:00" and not as a day in 1899.
  if (noDate)
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", p.hour, p.minute, p.second);
  else if (noTime)
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", p.year, p.month, p.day);
  else
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day, p.hour,
                  p.minute, p.second);
  return buf;
}

namespace {

struct DateToken {
  enum Kind { Number, Word } kind;
  std::string text;
  char before = ' ';  // the separator in front of it
};

const char* const kMonthPrefixes[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                      "jul", "aug", "sep", "oct", "nov", "dec"};

int MonthOfWord(const std::string& w) {
  // Only the first three letters count, so "Sept" and "December" are found too.
  if (w.size() < 3) return 0;
  std::string low;
  for (char c : w) low += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (int i = 0; i < 12; ++i)
    if (low.compare(0, 3, kMonthPrefixes[i]) == 0) return i + 1;
  return 0;
}

bool IsDayName(const std::string& w) {
  static const char* const days[] = {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};
  std::string low;
  for (char c : w) low += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (auto d : days)
    if (low.compare(0, 3, d) == 0) return true;
  return false;
}

int FullYear(const std::string& digits) {
  int y = std::stoi(digits);
  // Two-digit years turn at 30: "29" is 2029, "30" is 1930.
  if (digits.size() <= 2) y += y < 30 ? 2000 : 1900;
  return y;
}

// Reads "h:nn[:ss]" starting at tokens[i]; advances i. False when malformed.
bool ReadTime(const std::vector<DateToken>& t, std::size_t& i, double& time, bool& found) {
  // No time at this place is not an error, but `i` stays put. SafeCDate checks for the colon
  // before calling, so its loop still moves on.
  if (i + 1 >= t.size() || t[i].kind != DateToken::Number || t[i + 1].before != ':') return true;
  // "12:" followed by anything but the minutes is no time (and must not leave `i` where it
  // was: the caller would ask again for ever).
  if (t[i + 1].kind != DateToken::Number) return false;
  int h = std::stoi(t[i].text), n = std::stoi(t[i + 1].text), s = 0;
  i += 2;
  if (i < t.size() && t[i].before == ':' && t[i].kind == DateToken::Number)
    s = std::stoi(t[i++].text);
  if (i < t.size() && t[i].kind == DateToken::Word) {
    std::string w = t[i].text;
    for (auto& c : w) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (w == "AM" || w == "PM") {
      // 12 AM becomes 0 and 12 PM stays 12, through h % 12. A word other than AM or PM is left for
      // the caller, as it may be a month.
      if (h < 1 || h > 12) return false;
      h = h % 12 + (w == "PM" ? 12 : 0);
      ++i;
    }
  }
  if (h > 23 || n > 59 || s > 59) return false;
  time = TimeSerial(h, n, s);
  found = true;
  return true;
}

std::vector<DateToken> Tokenize(const std::string& text, bool& ok) {
  std::vector<DateToken> out;
  char sep = ' ';
  ok = true;
  for (std::size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (std::isdigit(c) || std::isalpha(c)) {
      bool digit = std::isdigit(c);
      std::size_t j = i;
      while (j < text.size() && (digit ? std::isdigit(static_cast<unsigned char>(text[j]))
                                       : std::isalpha(static_cast<unsigned char>(text[j]))))
        ++j;
      // At most four digits also keeps the later std::stoi calls within range.
      if (digit && j - i > 4) ok = false;
      out.push_back({digit ? DateToken::Number : DateToken::Word, text.substr(i, j - i), sep});
      sep = ' ';
      i = j;
    } else {
      // Blanks and commas leave `sep` alone, so "12 / 5" still records the "/" in front of the 5.
      if (c != ' ' && c != ',') {
        if (c != '/' && c != '-' && c != '.' && c != ':') ok = false;
        sep = static_cast<char>(c);
      }
      ++i;
    }
  }
  return out;
}

// Whole text a plain number (days)?
bool ReadPlainNumber(const std::string& s, double& out) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  bool digits = false;
  for (; i < s.size(); ++i) {
    if (std::isdigit(static_cast<unsigned char>(s[i])))
      digits = true;
    else if (s[i] != '.')
      return false;
  }
  // With two points it is no number, so "1.2.2020" goes on to be read as a date, while "15.12" is
  // a count of days.
  if (!digits || s.find('.') != s.rfind('.')) return false;
  out = SafeVal(s);
  return true;
}

}  // namespace

double SafeCDate(const std::string& value) {
  try {
    std::string s = Trim(value);
    if (s.empty()) return 0;
    double number;
    if (ReadPlainNumber(s, number)) return number;
    // "2023-12-15T20:15:00": the ISO separator between date and time.
    auto tpos = s.find('T');
    // Only a "T" right after a digit is replaced, so the one in "Tue" stays.
    if (tpos != std::string::npos && tpos > 0 &&
        std::isdigit(static_cast<unsigned char>(s[tpos - 1])))
      s[tpos] = ' ';
    bool ok;
    std::vector<DateToken> t = Tokenize(s, ok);
    if (!ok) return 0;
    std::vector<DateToken> dateTokens;
    double time = 0;
    bool haveTime = false;
    int month = 0;
    for (std::size_t i = 0; i < t.size();) {
      if (!haveTime && t[i].kind == DateToken::Number && i + 1 < t.size() &&
          t[i + 1].before == ':') {
        if (!ReadTime(t, i, time, haveTime)) return 0;
        continue;
      }
      if (t[i].kind == DateToken::Word) {
        int m = MonthOfWord(t[i].text);
        // A second month name makes the text unreadable. Day names are skipped without being
        // checked against the date.
        if (m && !month)
          month = m;
        else if (!IsDayName(t[i].text))
          return 0;
        ++i;
        continue;
      }
      dateTokens.push_back(t[i++]);
    }
    if (dateTokens.empty() && !month) return haveTime ? time : 0;
    int y = 0, m = 0, d = 0;
    if (month) {
      if (dateTokens.size() != 2) return 0;
      m = month;
      const auto& a = dateTokens[0];
      const auto& b = dateTokens[1];
      // The month's place among the words is not kept: "15 Dec 2023" and "Dec 15 2023" both leave
      // 15 and 2023. A four-digit first number is the year, as in "2023 Dec 15".
      if (a.text.size() == 4) {
        y = std::stoi(a.text);
        d = std::stoi(b.text);
      } else {
        d = std::stoi(a.text);
        y = FullYear(b.text);
      }
    } else {
      if (dateTokens.size() != 3) return 0;
      const auto& a = dateTokens[0].text;
      const auto& b = dateTokens[1].text;
      const auto& c = dateTokens[2].text;
      char sep = dateTokens[1].before;
      if (a.size() == 4) {
        y = std::stoi(a), m = std::stoi(b), d = std::stoi(c);
      } else if (sep == '/') {
        m = std::stoi(a), d = std::stoi(b), y = FullYear(c);
        // "25/12/2023" has no month 25 and is swapped to 25 December; "5/6/2023" is valid as it
        // stands and remains 6 May.
        if (!IsValidDay(y, m, d)) std::swap(m, d);  // the day-first order of other locales
      } else {
        d = std::stoi(a), m = std::stoi(b), y = FullYear(c);
      }
    }
    // DateSerial would carry 31 April over to 1 May, so impossible days have to be turned away
    // here.
    if (!IsValidDay(y, m, d)) return 0;
    return JoinDate(DateSerial(y, m, d), haveTime ? time : 0);
  } catch (...) {
    return 0;
  }
}

}  // namespace zvl
