#include <gtest/gtest.h>

#include "core/state.h"
#include "platform/random.h"
#include "platform/scripted_random.h"

namespace zvl {
namespace {

TEST(RandomSource, ScriptedDrawsReachEveryFunctionAndScopeRestoresSystem) {
  ScriptedRandom script;
  script.units = {0.5, 0.25, 0.99, 0.0};
  {
    ScopedRandomSource use(script);
    EXPECT_DOUBLE_EQ(RandomUnit(), 0.5);
    EXPECT_EQ(RandomBelow(8), 2u);           // floor(8 * 0.25)
    EXPECT_EQ(RandomText(2, "ABCD"), "DA");  // 0.99 -> D, 0.0 -> A
    EXPECT_DOUBLE_EQ(RandomUnit(), 0.0);     // script used up: 0
    EXPECT_EQ(script.drawn, 5);
  }
  // Back on the system source: nothing more is taken from the script.
  (void)RandomUnit();
  EXPECT_EQ(script.drawn, 5);
}

TEST(RandomSource, ResetStateRestoresTheSystemSource) {
  ScriptedRandom script;
  SetRandomSource(&script);
  ResetState();
  (void)RandomBelow(10);
  EXPECT_EQ(script.drawn, 0);
}

}  // namespace
}  // namespace zvl
