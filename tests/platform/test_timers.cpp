/*
 * Drives timers on a clock advanced by hand, so firing order is exact without real waiting, and
 * checks the random helpers by range, since their values vary.
 */
#include <gtest/gtest.h>

#include "platform/manual_clock.h"
#include "platform/random.h"
#include "platform/timer.h"

namespace zvl {
namespace {

TEST(ManualClock, FiresTimersInDueOrderAndRestartsOnChange) {
  ManualClock clock;
  std::string order;
  Timer fast(&clock, [&] { order += 'f'; });
  Timer slow(&clock, [&] { order += 's'; });
  fast.SetInterval(100);
  slow.SetInterval(250);
  fast.SetEnabled(true);
  slow.SetEnabled(true);
  clock.AdvanceMs(450);
  // Ticks fall due at 100, 200, 250, 300 and 400; the next, at 500, lies past 450.
  EXPECT_EQ(order, "ffsff");
  // A handler that disables its own timer fires once.
  int once = 0;
  Timer oneShot(&clock);
  oneShot.OnTick = [&] {
    ++once;
    oneShot.SetEnabled(false);
  };
  oneShot.SetInterval(50);
  oneShot.SetEnabled(true);
  clock.AdvanceMs(1000);
  EXPECT_EQ(once, 1);
}

TEST(Random, DrawsStayInRangeAndVary) {
  std::string a = RandomText(32, "AB");
  EXPECT_EQ(a.find_first_not_of("AB"), std::string::npos);
  EXPECT_NE(RandomText(16, "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890"),
            RandomText(16, "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890"));
  for (int i = 0; i < 1000; ++i) EXPECT_LT(RandomBelow(7), 7u);
  // An empty range gives 0, the one case here where the result isn't below the bound.
  EXPECT_EQ(RandomBelow(0), 0u);
}

}  // namespace
}  // namespace zvl
