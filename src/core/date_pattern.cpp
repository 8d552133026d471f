// The date display pattern of the viewer's list and the retrieval settings' preview.
#include <langinfo.h>
#include <locale.h>

#include <cctype>
#include <cmath>
#include <cstdio>

#include "core/util_date.h"

namespace zvl {

namespace {

// Turns a date number into text after a pattern such as "ddd dd mmm yy h:nna/p", with day and
// month names from the English tables or a locale. The short form of FormatDatePattern refuses
// patterns that fail RunsHaveMeaning, fetches the system's names and calls the long form, which
// does the formatting and does not check the runs itself. TwelveHour, RunsHaveMeaning and the long
// form each walk the pattern on their own, so a change to quoting, escapes or the 12-hour markers
// has to be made in all three.
const char* const kShortDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kLongDays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                 "Thursday", "Friday", "Saturday"};
const char* const kShortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kLongMonths[] = {"January",   "February", "March",    "April",
                                   "May",       "June",     "July",     "August",
                                   "September", "October",  "November", "December"};

// Relies on the langinfo constants of each group being consecutive, starting with Sunday and
// January, the same order as the English tables.
DateNames NamesOf(locale_t loc) {
  DateNames n;
  for (int i = 0; i < 7; ++i) {
    n.shortDays[i] = nl_langinfo_l(static_cast<nl_item>(ABDAY_1 + i), loc);
    n.longDays[i] = nl_langinfo_l(static_cast<nl_item>(DAY_1 + i), loc);
  }
  for (int i = 0; i < 12; ++i) {
    n.shortMonths[i] = nl_langinfo_l(static_cast<nl_item>(ABMON_1 + i), loc);
    n.longMonths[i] = nl_langinfo_l(static_cast<nl_item>(MON_1 + i), loc);
  }
  return n;
}

// Length of the run of letter `c` (either case) at position i.
std::size_t RunOf(const std::string& p, std::size_t i, char c) {
  // Only the pattern's side is lowered, so `c` has to be given in lower case.
  std::size_t n = 0;
  while (i + n < p.size() && std::tolower(static_cast<unsigned char>(p[i + n])) == c) ++n;
  return n;
}

// `word` must be lower case. A pattern that ends inside the word does not match.
bool AtNoCase(const std::string& p, std::size_t i, const char* word) {
  for (std::size_t k = 0; word[k]; ++k) {
    if (i + k >= p.size() || std::tolower(static_cast<unsigned char>(p[i + k])) != word[k])
      return false;
  }
  return true;
}

std::string Two(int v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", v);
  return buf;
}

// Whether the pattern asks for a 12-hour clock (outside quoted text).
bool TwelveHour(const std::string& p) {
  // A pass of its own is needed because the hour usually stands before the marker: in "h:nn am/pm"
  // the formatter meets "h" first.
  bool quoted = false;
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (p[i] == '"')
      quoted = !quoted;
    else if (!quoted && p[i] == '\\')
      ++i;
    else if (!quoted && (AtNoCase(p, i, "am/pm") || AtNoCase(p, i, "a/p")))
      return true;
  }
  return false;
}

// Whether every run of a pattern letter has a length the notation gives a meaning to. Quoted
// text, escaped characters and the 12-hour markers are skipped as the formatter skips them.
bool RunsHaveMeaning(const std::string& p) {
  for (std::size_t i = 0; i < p.size();) {
    const char lc = static_cast<char>(std::tolower(static_cast<unsigned char>(p[i])));
    if (p[i] == '"') {
      const std::size_t end = p.find('"', i + 1);
      // An unclosed quote takes in the rest of the pattern.
      i = end == std::string::npos ? p.size() : end + 1;
    } else if (p[i] == '\\') {
      i += 2;
    } else if (AtNoCase(p, i, "am/pm") || AtNoCase(p, i, "a/p")) {
      i += AtNoCase(p, i, "am/pm") ? 5 : 3;
    } else if (lc == 'd' || lc == 'm' || lc == 'y' || lc == 'h' || lc == 'n' || lc == 's') {
      const std::size_t n = RunOf(p, i, lc);
      // Years need exactly 2 or 4 letters, days and months take up to 4, hours, minutes (n) and
      // seconds up to 2; "yyy" and "hhh" are refused.
      const bool ok = lc == 'y' ? (n == 2 || n == 4) : n <= (lc == 'd' || lc == 'm' ? 4u : 2u);
      if (!ok) return false;
      i += n;
    } else {
      ++i;
    }
  }
  return true;
}

}  // namespace

DateNames EnglishDateNames() {
  DateNames n;
  for (int i = 0; i < 7; ++i) n.shortDays[i] = kShortDays[i], n.longDays[i] = kLongDays[i];
  for (int i = 0; i < 12; ++i) n.shortMonths[i] = kShortMonths[i], n.longMonths[i] = kLongMonths[i];
  return n;
}

// `names` changes only on success. An empty locale name means the one set in the environment.
bool LocaleDateNames(const std::string& locale, DateNames& names) {
  locale_t loc = newlocale(LC_TIME_MASK, locale.c_str(), static_cast<locale_t>(0));
  if (loc == static_cast<locale_t>(0)) return false;
  names = NamesOf(loc);
  freelocale(loc);
  return true;
}

DateNames SystemDateNames() {
  // Filled first, so that the English names remain when the system's locale cannot be opened; the
  // result of the next call can then be ignored.
  DateNames names = EnglishDateNames();
  LocaleDateNames("", names);
  return names;
}

bool FormatDatePattern(double date, const std::string& p, const DateNames& names,
                       std::string& out) {
  // Infinite and NaN dates are turned away before SplitDate sees them; `out` keeps its old value
  // on either refusal.
  if (!std::isfinite(date)) return false;
  const DateParts d = SplitDate(date);
  if (d.year < 100 || d.year > 9999) return false;
  const bool twelve = TwelveHour(p);
  int hour = d.hour;
  // Hours 0 and 12 both show as 12, and 13 shows as 1.
  if (twelve) hour = d.hour % 12 == 0 ? 12 : d.hour % 12;
  std::string r;
  for (std::size_t i = 0; i < p.size();) {
    const char c = p[i];
    const char lc = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c == '"') {
      std::size_t end = p.find('"', i + 1);
      if (end == std::string::npos) end = p.size();
      r += p.substr(i + 1, end - i - 1);
      i = end + 1;
    } else if (c == '\\') {
      if (i + 1 < p.size()) r += p[i + 1];
      // May step past the end after a trailing backslash, which adds nothing; the loop condition
      // copes with that.
      i += 2;
    } else if (lc == 'd' || lc == 'm') {
      // A longer run is cut at 4 and its rest read as a new run: "ddddd" gives the long day name,
      // then the day number.
      const std::size_t n = std::min<std::size_t>(RunOf(p, i, lc), 4);
      const bool day = lc == 'd';
      const int num = day ? d.day : d.month;
      if (n == 1)
        r += std::to_string(num);
      else if (n == 2)
        r += Two(num);
      else if (day)
        r += (n == 3 ? names.shortDays : names.longDays)[d.weekday];
      else
        r += (n == 3 ? names.shortMonths : names.longMonths)[d.month - 1];
      i += n;
    } else if (lc == 'y' && RunOf(p, i, 'y') >= 2) {
      const bool four = RunOf(p, i, 'y') >= 4;
      // The year 2005 gives "2005" or "05".
      r += four ? std::to_string(d.year) : Two(d.year % 100);
      i += four ? 4 : 2;
    } else if (lc == 'h' || lc == 'n' || lc == 's') {
      const std::size_t n = std::min<std::size_t>(RunOf(p, i, lc), 2);
      const int v = lc == 'h' ? hour : lc == 'n' ? d.minute : d.second;
      r += n == 2 ? Two(v) : std::to_string(v);
      i += n;
    } else if (AtNoCase(p, i, "am/pm")) {
      // Takes d.hour, since `hour` is already on the 12-hour clock and no longer tells morning
      // from afternoon.
      const bool pm = d.hour >= 12;
      // The letters come from the pattern itself, so their case is kept: "AM/PM" gives "PM",
      // "am/pm" gives "pm".
      r += pm ? p.substr(i + 3, 2) : p.substr(i, 2);
      i += 5;
    } else if (AtNoCase(p, i, "a/p")) {
      r += d.hour >= 12 ? p[i + 2] : p[i];
      i += 3;
    } else {
      r += c;
      ++i;
    }
  }
  out = std::move(r);
  return true;
}

bool FormatDatePattern(double date, const std::string& pattern, std::string& out) {
  // Cleared first, so a refused pattern or date leaves `out` empty, unlike in the long form.
  out.clear();
  if (pattern.empty() || !RunsHaveMeaning(pattern)) return false;
  return FormatDatePattern(date, pattern, SystemDateNames(), out);
}

}  // namespace zvl
