/*
 * Checks how FormatDatePattern writes a date given as a double, with the time of day added to the
 * day, for a table of patterns and for dates it has to refuse. The names of days and months are
 * passed in: the table uses the fixed English ones, the last tests take them from the system's
 * language settings. Those tests change environment variables, which EnvGuard puts back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "core/util_date.h"
#include "support/temp_dir.h"

namespace zvl {
namespace {

struct PatternCase {
  const char* name;
  double date;
  const char* pattern;
  const char* expected;
};

// GoogleTest finds this function by argument lookup and prints the case name in place of the raw
// bytes of the struct.
void PrintTo(const PatternCase& c, std::ostream* os) { *os << c.name; }

// Tuesday, 5 December 2023.
const double kDay = DateSerial(2023, 12, 5);

class DatePattern : public ::testing::TestWithParam<PatternCase> {};

TEST_P(DatePattern, WritesTheDateInEnglish) {
  const auto& c = GetParam();
  // Starts with other text so that the empty pattern has to replace it with an empty result.
  std::string out = "old";
  ASSERT_TRUE(FormatDatePattern(c.date, c.pattern, EnglishDateNames(), out));
  EXPECT_EQ(out, c.expected);
}

// In these patterns nn is minutes and mm the month. An a/p or am/pm mark turns the hour to the
// 12-hour clock: 14:07 becomes 2:07p and 0:05 becomes 12:05am.
INSTANTIATE_TEST_SUITE_P(
    Cases, DatePattern,
    ::testing::Values(
        PatternCase{"HoursMinutes", kDay + TimeSerial(14, 7, 9), "hh:nn", "14:07"},
        PatternCase{"DefaultPatternAfternoon", kDay + TimeSerial(14, 7, 9), "ddd dd mmm yy h:nna/p",
                    "Tue 05 Dec 23 2:07p"},
        PatternCase{"DefaultPatternMorning", kDay + TimeSerial(9, 30, 0), "ddd dd mmm yy h:nna/p",
                    "Tue 05 Dec 23 9:30a"},
        PatternCase{"AmPmMidnightIsTwelve", kDay + TimeSerial(0, 5, 0), "ddd, dd-mmm-yy h:nnam/pm",
                    "Tue, 05-Dec-23 12:05am"},
        PatternCase{"AmPmNoonIsTwelvePm", kDay + TimeSerial(12, 0, 0), "hh:nnAM/PM", "12:00PM"},
        PatternCase{"LongNamesAndSeconds", kDay + TimeSerial(14, 7, 9),
                    "dddd, mmmm d yyyy hh:nn:ss", "Tuesday, December 5 2023 14:07:09"},
        PatternCase{"MonthNumbers", kDay + TimeSerial(8, 4, 0), "hh:nn dd-mm-yy", "08:04 05-12-23"},
        PatternCase{"UpperCaseCodes", kDay, "DD MMM YYYY", "05 Dec 2023"},
        PatternCase{"NoCodesStandForThemselves", kDay, "[ - , : ]", "[ - , : ]"},
        PatternCase{"QuotedAndEscapedText", kDay, "\"day\" d \\d", "day 5 d"},
        PatternCase{"EmptyPattern", kDay, "", ""}));

TEST(DatePatternFails, DatesThatCannotBeWritten) {
  std::string out = "kept";
  // Neither NaN nor a year of five digits can be written; the function then returns false and
  // leaves the output untouched.
  EXPECT_FALSE(FormatDatePattern(std::nan(""), "dd", EnglishDateNames(), out));
  EXPECT_FALSE(FormatDatePattern(DateSerial(10000, 1, 1), "dd", EnglishDateNames(), out));
  EXPECT_EQ(out, "kept");
}

// Restores one environment variable when the test ends.
class EnvGuard {
 public:
  // The value is copied because a later setenv may invalidate the pointer from getenv. The name is
  // kept as a pointer only, so it has to outlive the guard, as a literal does.
  explicit EnvGuard(const char* name) : name_(name) {
    const char* v = std::getenv(name);
    had_ = v != nullptr;
    if (had_) old_ = v;
  }
  // A variable that was not set before is removed, since an empty value is not the same as none.
  ~EnvGuard() { had_ ? setenv(name_, old_.c_str(), 1) : unsetenv(name_); }

 private:
  const char* name_;
  bool had_ = false;
  std::string old_;
};

TEST(SystemDateNames, FollowTheLanguageSettings) {
  // The guards come before any change, so the old values return on every way out, including the
  // early return of GTEST_SKIP.
  EnvGuard all("LC_ALL"), path("LOCPATH");
  setenv("LC_ALL", "C", 1);
  std::string out;
  ASSERT_TRUE(FormatDatePattern(kDay, "ddd dd mmm", SystemDateNames(), out));
  EXPECT_EQ(out, "Tue 05 Dec");

  // A German locale built into a private folder, so the test needs none installed.
  test::TempDir dir;
  const std::string cmd =
      "localedef -i de_DE -f UTF-8 '" + (dir / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "localedef could not build de_DE";
  setenv("LOCPATH", dir.path().c_str(), 1);
  setenv("LC_ALL", "de_DE.UTF-8", 1);
  ASSERT_TRUE(FormatDatePattern(kDay, "dddd dd mmm", SystemDateNames(), out));
  EXPECT_EQ(out, "Dienstag 05 Dez");
}

TEST(SystemDateNames, UnknownLocaleGivesEnglish) {
  EnvGuard all("LC_ALL");
  setenv("LC_ALL", "xx_NOWHERE.UTF-8", 1);
  // The list starts at 0, so index 11 is December.
  EXPECT_EQ(SystemDateNames().shortMonths[11], "Dec");
}

}  // namespace
}  // namespace zvl
