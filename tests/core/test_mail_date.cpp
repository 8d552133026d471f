/*
 * Checks that mail dates are written and read correctly across time zones. Zone sets a zone and a
 * fixed current time, FormatMailDate turns a local date into text, and ParseMailDate turns header
 * text back into local time. Dates are doubles counting days, so minutes are divided by 1440 and
 * seconds by 86400. Zone strings follow POSIX, where the sign is reversed: "CET-1" lies one hour
 * east.
 */
#include <gtest/gtest.h>

#include "core/util.h"
#include "core/win_services.h"
#include "support/state_fixture.h"
#include "tz_guard.h"

namespace zvl {
namespace {

using MailDate = test::ZoneTest;

TEST_F(MailDate, HeaderDateOfNowIsInGreenwichTime) {
  // Local 00:30 on 1 January 2024, one hour east of Greenwich.
  Zone("CET-1", test::Utc(2023, 12, 31, 23, 30, 0));
  // A date of 0 stands for the current time; the first argument picks the GMT header form (0) or
  // the local form (1).
  EXPECT_EQ(FormatMailDate(0, 0), "31 Dec 2023 23:30:00 -0000");
  EXPECT_EQ(FormatMailDate(1, 0), "Mon Jan 01 00:30:00 2024");
}

TEST_F(MailDate, DayWithoutLeadingZeroInHeadersOnly) {
  Zone("UTC0", test::Utc(2024, 1, 5, 9, 7, 3));
  double d = SafeNow();
  EXPECT_EQ(FormatMailDate(0, d), "5 Jan 2024 09:07:03 -0000");
  EXPECT_EQ(FormatMailDate(1, d), "Fri Jan 05 09:07:03 2024");
}

TEST_F(MailDate, ReadsTheZoneAndGivesLocalTime) {
  Zone("EST5", test::Utc(2023, 12, 15, 12, 0, 0));
  // 20:15 at +0100 is 19:15 GMT, 14:15 five hours west.
  double d = ParseMailDate("Fri, 15 Dec 2023 20:15:00 +0100");
  EXPECT_EQ(GeneralDateText(d), "2023-12-15 14:15:00");
  // The offset is a fraction of a day added to GMT, here -5/24.
  EXPECT_NEAR(d, DateSerial(2023, 12, 15) + TimeSerial(19, 15, 0) + St().TimeZoneOffset, 1e-9);
}

TEST_F(MailDate, ZoneForms) {
  Zone("UTC0", test::Utc(2024, 1, 1, 0, 0, 0));
  const double base = DateSerial(2023, 12, 15) + TimeSerial(20, 15, 0);
  struct Case {
    const char* name;
    const char* zone;
    int minutes;  // east of Greenwich
  } cases[] = {
      {"plus_one", "+0100", 60},
      {"minus_half_past_five", "-0530", -330},
      {"plus_half_past_five", "+0530", 330},
      {"minus_half_hour", "-0030", -30},  // the sign holds for the minutes too
      {"name", "GMT", 0},
      {"empty", "", 0},
      {"comment_after", "+0200 (CEST)", 120},
      {"comment_glued", "-0500(EST)", -300},
  };
  for (const auto& c : cases) {
    double d = ParseMailDate(std::string("Fri, 15 Dec 2023 20:15:00 ") + c.zone);
    // Local time is GMT here, so the zone is simply subtracted: -0530 moves 20:15 to 01:45 on the
    // next day.
    EXPECT_NEAR(d, base - c.minutes / 1440.0, 1e-9) << c.name;
  }
}

TEST_F(MailDate, UnreadableTextsGiveTheZeroDate) {
  Zone("UTC0", test::Utc(2024, 1, 1, 0, 0, 0));
  // 31 February is refused, not rolled over into March, and a day and month without a year are not
  // enough.
  const char* bad[] = {"",
                       "Fri 15 Dec 2023 20:15:00 +0000",  // no comma: the day name is the day
                       "15 Dex 2023 20:15:00",
                       "31 Feb 2023 10:00",
                       "15 Dec 2023 25:00",
                       "15 Dec",
                       "garbage"};
  for (const char* t : bad) EXPECT_EQ(ParseMailDate(t), 0) << t;
  EXPECT_EQ(ParseMailDate("15 DEC 2023"), DateSerial(2023, 12, 15));  // any case, no time
  EXPECT_EQ(ParseMailDate("  15   dec  2023  08:05 "),
            DateSerial(2023, 12, 15) + TimeSerial(8, 5, 0));
  // The two-digit year 99 is read as 1999.
  EXPECT_EQ(ParseMailDate("1 Jan 99 00:00:00 +0000"), DateSerial(1999, 1, 1));
}

TEST_F(MailDate, ParsingWorksBeforeTheOffsetIsKnown) {
  // Only the process zone changes here, while the stored offset stays 0. The parser goes by the
  // stored one, so 10:00 comes back unshifted.
  guard.Set("CET-1");
  St().TimeZoneOffset = 0;
  EXPECT_EQ(ParseMailDate("1 Jan 2024 10:00"), DateSerial(2024, 1, 1) + TimeSerial(10, 0, 0));
}

TEST_F(MailDate, HeaderDateReadsBackInEveryZone) {
  const char* zones[] = {"UTC0",     "CET-1",   "EST5",  "IST-5:30",
                         "NPT-5:45", "NZST-12", "HST10", "EST5EDT,M3.2.0,M11.1.0"};
  for (const char* tz : zones) {
    Zone(tz, test::Utc(2024, 7, 4, 3, 2, 1));
    double now = SafeNow();
    std::string header = FormatMailDate(0, now);
    // The header carries no day name, so one is put in front; it is Thursday in GMT even where the
    // local date is still 3 July. Half a second of tolerance covers rounding to whole seconds.
    EXPECT_NEAR(ParseMailDate("Thu, " + header), now, 0.5 / 86400) << tz << " " << header;
  }
  Zone("EST5EDT,M3.2.0,M11.1.0", test::Utc(2024, 7, 4, 3, 2, 1));
  EXPECT_EQ(St().TimeZoneOffset * 1440, -240);  // daylight time in July
  EXPECT_EQ(FormatMailDate(0, 0), "4 Jul 2024 03:02:01 -0000");
  // Four hours back from 03:02:01 crosses midnight, so day and weekday change as well.
  EXPECT_EQ(FormatMailDate(1, 0), "Wed Jul 03 23:02:01 2024");
}

}  // namespace
}  // namespace zvl
