/*
 * Checks the date helpers, which hold a date as a double: whole days counted from 1899-12-30, with
 * the time of day as the fraction. The tests build values with DateSerial and TimeSerial, take
 * them apart again, carry them to and from Unix time in a fixed zone, and read and write them as
 * text. SafeCDate returns 0 for text it cannot read, which is also the value of a bare midnight,
 * so a caller cannot tell the two apart.
 */
#include <gtest/gtest.h>

#include "core/util.h"
#include "tz_guard.h"

namespace zvl {
namespace {

TEST(DateSerial, CountsDaysFrom1899) {
  EXPECT_EQ(DateSerial(1899, 12, 30), 0);
  EXPECT_EQ(DateSerial(1900, 1, 1), 2);
  EXPECT_EQ(DateSerial(2023, 12, 15), 45275);
  EXPECT_EQ(DateSerial(2024, 13, 1), DateSerial(2025, 1, 1));  // months carry over
  // Day 0 is the day before the first, here the leap day.
  EXPECT_EQ(DateSerial(2024, 3, 0), DateSerial(2024, 2, 29));
  DateParts p = SplitDate(45275 + TimeSerial(20, 15, 0));
  EXPECT_EQ(p.year, 2023);
  EXPECT_EQ(p.month, 12);
  EXPECT_EQ(p.day, 15);
  EXPECT_EQ(p.hour, 20);
  EXPECT_EQ(p.minute, 15);
  EXPECT_EQ(p.weekday, 5);  // Friday
  // Rounded to the second, carrying into the next day.
  p = SplitDate(45275 + 0.9999999);
  // The fraction is about 86399.99 seconds, which rounds to 86400 and so becomes midnight of the
  // 16th.
  EXPECT_EQ(p.day, 16);
  EXPECT_EQ(p.hour, 0);
  // Before 1899-12-30 the time of day counts away from zero.
  p = SplitDate(-1.25);
  // The whole part, -1, gives the 29th and the quarter gives 06:00. Plain arithmetic on the number
  // line would give 18:00 on the 28th.
  EXPECT_EQ(p.day, 29);
  EXPECT_EQ(p.hour, 6);
  std::tm tm = TmFromDate(45275 + TimeSerial(20, 15, 7));
  // std::tm counts years from 1900 and months from 0. The -1 in tm_isdst leaves it to mktime to
  // find out about daylight saving.
  EXPECT_EQ(tm.tm_year, 123);
  EXPECT_EQ(tm.tm_mon, 11);
  EXPECT_EQ(tm.tm_mday, 15);
  EXPECT_EQ(tm.tm_hour * 10000 + tm.tm_min * 100 + tm.tm_sec, 201507);
  EXPECT_EQ(tm.tm_wday, 5);
  EXPECT_EQ(tm.tm_isdst, -1);
}

TEST(DateFromUnix, FollowsTheTimeZone) {
  test::TzGuard tz("EST5");
  double d = DateFromTimePoint(test::Utc(2024, 1, 5, 14, 7, 9, 500));
  // The time point ends in half a second and SplitDate rounds, so half a second is taken off to
  // keep the result at 9 and away from the edge to 10. EST5 is five hours behind UTC, hence hour
  // 9.
  DateParts p = SplitDate(d - 0.5 / 86400);
  EXPECT_EQ(p.day, 5);
  EXPECT_EQ(p.hour, 9);
  EXPECT_EQ(p.second, 9);
  EXPECT_EQ(UnixFromDate(DateSerial(2024, 1, 5) + TimeSerial(9, 7, 9)),
            std::chrono::system_clock::to_time_t(test::Utc(2024, 1, 5, 14, 7, 9)));
}

TEST(SafeCDate, ReadsTheCommonDateForms) {
  const double day = DateSerial(2023, 12, 15);
  const double t = TimeSerial(20, 15, 7);
  // With slashes the month comes first unless it is above 12; with dots the day does. One bad part
  // spoils the whole text: "2023-12-15 25:00" gives 0 and not the date alone.
  struct Case {
    const char* name;
    const char* text;
    double value;
  } cases[] = {
      {"general_text", "2023-12-15 20:15:07", day + t},
      {"iso_t", "2023-12-15T20:15:07", day + t},
      {"date_alone", "2023-12-15", day},
      {"time_alone", "20:15:07", t},
      {"us_form", "12/15/2023 8:15:07 PM", day + t},
      {"day_first_when_month_too_big", "15/12/2023", day},
      {"dotted", "15.12.2023 20:15:07", day + t},
      {"max_date_form", "15 Dec 2023", day},
      {"month_first", "Dec 15, 2023", day},
      {"with_day_name", "Fri, 15 Dec 2023 20:15:07", day + t},
      {"two_digit_year", "15 Dec 23", day},
      {"midnight_am", "12/15/2023 12:00:00 AM", day},
      {"days_number", "45275.5", day + 0.5},
      {"blanks", "  2023-12-15  ", day},
      {"not_a_date", "N/A", 0},
      {"empty", "", 0},
      {"invalid_day", "2023-02-30", 0},
      {"bad_time", "2023-12-15 25:00", 0},
      {"word", "yesterday", 0},
      {"zone_suffix", "15 Dec 2023 20:15 +0100", 0},
  };
  for (const auto& c : cases) EXPECT_NEAR(SafeCDate(c.text), c.value, 1e-9) << c.name;
}

TEST(GeneralDateText, ReadsBackToTheSecond) {
  for (double d : {DateSerial(2023, 12, 15) + TimeSerial(20, 15, 7), DateSerial(2024, 2, 29),
                   TimeSerial(13, 0, 1), 0.0, DateSerial(1999, 1, 21) + TimeSerial(0, 0, 1)}) {
    std::string text = GeneralDateText(d);
    EXPECT_NEAR(SafeCDate(text), d, 0.5 / 86400) << text;
  }
  // A midnight time is left out, and so is day zero; 0 itself is written as a time, so the text is
  // not empty.
  EXPECT_EQ(GeneralDateText(DateSerial(2024, 2, 29)), "2024-02-29");
  EXPECT_EQ(GeneralDateText(TimeSerial(13, 0, 1)), "13:00:01");
  EXPECT_EQ(GeneralDateText(0), "00:00:00");
}

}  // namespace
}  // namespace zvl
