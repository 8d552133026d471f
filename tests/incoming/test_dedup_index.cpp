#include "incoming/dedup_index.h"

#include <gtest/gtest.h>

#include "core/program_clock.h"
#include "incoming_fixture.h"

namespace zvl {
namespace {

using test::CrLf;

class DedupIndexTest : public ::testing::Test {
 protected:
  test::StateFixture fx;
  const double now = DateSerial(2024, 3, 31) + TimeSerial(12, 0, 0);
  std::string path = (fx.dir / "ZVL2NYM.IDX").string();
  DedupIndex index{path, 30, 19};
  void SetUp() override { test::SetClockToDate(fx.clock, now); }
  bool Contains(const std::string& id) {
    std::string error;
    const bool found = index.Contains(id, error);
    EXPECT_EQ(error, "");
    return found;
  }
};

TEST_F(DedupIndexTest, PrunesBlocksOf30DaysOrMoreAtMostOnceADay) {
  const std::string days30 = DedupIndex::DateLine(now - 30);
  const std::string days29 = DedupIndex::DateLine(now - 29);
  fx.dir.Write("ZVL2NYM.IDX", CrLf({"---", days30, "<old@x>", "---", days29, "<kept@x>"}));
  EXPECT_TRUE(Contains("<kept@x>"));
  EXPECT_EQ(test::FileText(path), CrLf({"---", days29, "<kept@x>"}));
  EXPECT_NEAR(St().KeepDate[19], now, 1.0 / 86400);
  EXPECT_FALSE(Contains("<KEPT@x>"));  // case counts

  // Later the same day nothing is pruned, although the block has aged past the retention.
  fx.clock.AdvanceMs(23LL * 3600 * 1000);
  fx.dir.Write("ZVL2NYM.IDX", CrLf({"---", days30, "<old@x>"}));
  EXPECT_TRUE(Contains("<old@x>"));
  EXPECT_EQ(test::FileText(path), CrLf({"---", days30, "<old@x>"}));
  // A day and more after the last pruning: the index holds no current block and becomes
  // empty, never a lone "---" that the next block would follow.
  fx.clock.AdvanceMs(2LL * 3600 * 1000);
  EXPECT_TRUE(Contains("<none@x>") == false);
  EXPECT_EQ(test::FileText(path), "");
}

TEST_F(DedupIndexTest, OldLayoutWithTwoSeparatorsLosesNoBlock) {
  // Written by an earlier pruning that left a trailing "---", then an append.
  const std::string recent = DedupIndex::DateLine(now - 1);
  fx.dir.Write("ZVL2NYM.IDX", CrLf({"---", "---", recent, "<a@x>", "<b@x>"}));
  EXPECT_TRUE(Contains("<b@x>"));
  EXPECT_EQ(test::FileText(path), CrLf({"---", recent, "<a@x>", "<b@x>"}));
  EXPECT_TRUE(Contains("<a@x>"));
}

TEST_F(DedupIndexTest, AppendAddsADatedBlockAndAMissingIndexHoldsNothing) {
  EXPECT_FALSE(Contains("<a@x>"));
  std::string error;
  ASSERT_TRUE(index.Append(CrLf({"<a@x>", "<b@x>"}), error)) << error;
  ASSERT_TRUE(index.Append(CrLf({"<c@x>"}), error)) << error;
  const std::string date = DedupIndex::DateLine(now);
  EXPECT_EQ(date, "#2024-03-31 12:00:00#");
  EXPECT_EQ(test::FileText(path), CrLf({"---", date, "<a@x>", "<b@x>", "---", date, "<c@x>"}));
  EXPECT_TRUE(Contains("<c@x>"));
}

}  // namespace
}  // namespace zvl
