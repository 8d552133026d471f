/*
 * Checks the program clock in zones and at moments that the tests set. SafeNow gives local time;
 * ShiftClockForPgpStamp(true) works out a separate signing moment, 00:00:01 GMT on the local
 * calendar date, which PgpStampText and PgpStampTime read until the call with false clears it. The
 * shift is kept in the program state, so a test that turns it on also turns it off.
 */
#include <gtest/gtest.h>

#include "core/util.h"
#include "core/win_services.h"
#include "support/state_fixture.h"
#include "tz_guard.h"

namespace zvl {
namespace {

using ProgramClock = test::ZoneTest;

TEST_F(ProgramClock, SafeNowIsLocalTime) {
  Zone("IST-5:30", test::Utc(2024, 3, 10, 20, 0, 0));
  EXPECT_EQ(GeneralDateText(SafeNow()), "2024-03-11 01:30:00");
}

TEST_F(ProgramClock, StampOneHourEast) {
  Zone("CET-1", test::Utc(2024, 3, 10, 14, 22, 33, 700));
  EXPECT_EQ(St().ClockDelta, -1.0);
  double before = SafeNow();
  ShiftClockForPgpStamp(true);
  EXPECT_TRUE(St().ClockShifted);
  // The signing moment reads 01:00:01 local, 00:00:01 GMT of the current day.
  EXPECT_EQ(GeneralDateText(St().PgpStampMoment), "2024-03-10 01:00:01");
  // The delta is in days and leaves out the extra second: local time is 15:22:33.7, the target
  // 01:00:00, so it is about -0.599.
  EXPECT_NEAR(St().ClockDelta, DateSerial(2024, 3, 10) + 1.0 / 24 - before, 1e-9);
  EXPECT_EQ(PgpStampText(), "20240310T000001");
  EXPECT_EQ(PgpStampTime(), std::chrono::system_clock::to_time_t(test::Utc(2024, 3, 10, 0, 0, 1)));
  // The rest of the program never sees the stamp.
  EXPECT_EQ(SafeNow(), before);
  ShiftClockForPgpStamp(false);
  EXPECT_FALSE(St().ClockShifted);
  EXPECT_EQ(St().ClockDelta, -1.0);
  EXPECT_EQ(PgpStampText(), "");
  EXPECT_EQ(PgpStampTime(), 0);
}

TEST_F(ProgramClock, StampFiveHoursWestIsTheEveningBefore) {
  // Local time is 09:22:33 on the 10th, and 00:00:01 GMT of that date falls at 19:00:01 local on
  // the 9th.
  Zone("EST5", test::Utc(2024, 3, 10, 14, 22, 33));
  ShiftClockForPgpStamp(true);
  EXPECT_EQ(GeneralDateText(St().PgpStampMoment), "2024-03-09 19:00:01");
  EXPECT_EQ(PgpStampText(), "20240310T000001");
  ShiftClockForPgpStamp(false);
}

TEST_F(ProgramClock, StampTakesTheLocalDate) {
  // 22:00 on 9 March locally while Greenwich already has the 10th.
  Zone("EST5", test::Utc(2024, 3, 10, 3, 0, 0));
  ShiftClockForPgpStamp(true);
  EXPECT_EQ(PgpStampText(), "20240309T000001");
  ShiftClockForPgpStamp(false);
}

TEST_F(ProgramClock, RestoreWithoutShiftChangesNothing) {
  Zone("UTC0", test::Utc(2024, 3, 10, 3, 0, 0));
  ShiftClockForPgpStamp(false);
  // -1.0 is the value the delta has while no shift is on.
  EXPECT_EQ(St().ClockDelta, -1.0);
  EXPECT_FALSE(St().ClockShifted);
  EXPECT_EQ(PgpStampText(), "");
}

TEST_F(ProgramClock, SafeNowDoesNotWaitDuringASigningRun) {
  Zone("UTC0", test::Utc(2024, 3, 10, 3, 0, 0));
  int pumped = 0;
  f.pump.onPump = [&] { ++pumped; };
  ShiftClockForPgpStamp(true);
  EXPECT_EQ(GeneralDateText(SafeNow()), "2024-03-10 03:00:00");
  EXPECT_EQ(pumped, 0);
  ShiftClockForPgpStamp(false);
}

}  // namespace
}  // namespace zvl
