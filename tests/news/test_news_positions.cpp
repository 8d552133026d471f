/*
 * Checks how a run remembers what it has retrieved: by a number for each group, and by message ids
 * in the duplicate index. The position tests work on a plain string of ":server,group,number"
 * entries and need no files. The tests of seen articles set the clock, fill an article table and
 * write an index file, then look at which articles are still selected and what the index holds
 * afterwards.
 */
#include "news/news_positions.h"

#include <gtest/gtest.h>

#include <chrono>

#include "core/state.h"
#include "core/util.h"
#include "incoming/dedup_index.h"
#include "support/state_fixture.h"

namespace zvl {
namespace {

// The first new number is the stored one plus one, but not below the group's first: a stored 5
// gives 20 when the group now begins at 20, and an unknown group gives its first article. A stored
// 500 gives 501 even where the group ends sooner, so nothing is asked for.
TEST(NewsPositions, LookUpAndRecordByKey) {
  struct Row {
    const char* name;
    std::string cell, server, group;
    std::int64_t groupFirst, firstNew, recorded;
    std::string after;
  } rows[] = {
      {"GroupNeverSeenStartsAtItsFirstArticle", ":a,g,5", "b", "g", 3, 3, 7, ":a,g,5:b,g,7"},
      {"StoredNumberPlusOne", ":a,g,5:a,h,9", "a", "h", 1, 10, 12, ":a,g,5:a,h,12"},
      {"NeverBelowTheGroupsFirst", ":a,g,5", "a", "g", 20, 20, 21, ":a,g,21"},
      {"ServerWithAPortOnlyTheNumberChanges", ":news.x:8119,alt.t,41:news.x,alt.t,7", "news.x:8119",
       "alt.t", 1, 42, 50, ":news.x:8119,alt.t,50:news.x,alt.t,7"},
      {"LetterCaseAndBlanksIgnored", ":News.X,Alt.T,4:z,z,1", " news.x ", "alt.t ", 1, 5, 6,
       ":News.X,Alt.T,6:z,z,1"},
      {"PositionAboveTheLastArticleAsksForNothing", ":a,g,500", "a", "g", 1, 501, 501, ":a,g,501"},
  };
  for (const auto& r : rows) {
    const std::string key = PositionKey(r.server, r.group);
    EXPECT_EQ(LookUpGroupPosition(r.cell, key, r.groupFirst), r.firstNew) << r.name;
    std::string cell = r.cell;
    // The temporary object changes the caller's string directly, so that string must outlive it.
    GroupPositions(cell).Record(key, r.recorded, false);
    EXPECT_EQ(cell, r.after) << r.name;
  }
}

// The last argument of Record tells whether the group reached its last article. Rewrite gets the
// number of listed groups and drops the other entries only when that many have reached it.
TEST(NewsPositions, RewriteOnlyWhenEveryListedGroupReachedItsLastArticle) {
  {  // both listed groups done: entries of groups no longer listed go
    std::string cell = ":old,g,3:a,g,1";
    GroupPositions p(cell);
    p.Record(":a,g,", 2, false);
    // The second record for the same group replaces 2 by 4 and counts the group once, so with "h"
    // two of two are done.
    p.Record(":a,g,", 4, true);
    p.Record(":a,h,", 9, true);
    p.Rewrite(2);
    EXPECT_EQ(cell, ":a,g,4:a,h,9");
  }
  {  // the second group failed: the cell stays as updated article by article
    std::string cell = ":old,g,3:a,g,1";
    GroupPositions p(cell);
    p.Record(":a,g,", 4, true);
    p.Rewrite(2);
    EXPECT_EQ(cell, ":old,g,3:a,g,4");
  }
  {  // an empty group list clears the cell
    std::string cell = ":old,g,3";
    GroupPositions(cell).Rewrite(0);
    EXPECT_EQ(cell, "");
  }
}

class SeenArticles : public ::testing::Test {
 protected:
  test::StateFixture fx;
  const double now = DateSerial(2024, 3, 31) + TimeSerial(12, 0, 0);
  std::string mail = fx.dir.path().string();
  ArticleTable table{10, 13};
  void SetUp() override {
    fx.clock.Set(std::chrono::system_clock::from_time_t(UnixFromDate(now)));
    // The last two ids differ in letter case only.
    const char* ids[] = {"<a@x>", "<old@x>", "<b@x>", "<B@X>"};
    for (int k = 0; k < 4; ++k) {
      table.ArticleFields(FieldMessageId, k) = ids[k];
      table.ArticleMarks(MarkSelected, k) = 1;
    }
  }
  // One digit for each table row in order, 1 while the article is still selected: "0101" means the
  // first and third were dropped.
  std::string Marks() {
    std::string m;
    for (const auto& [k, a] : table.Rows()) m += std::to_string(a.marks[MarkSelected]);
    return m;
  }
  void WriteIndex(const std::string& text) { fx.dir.Write(kNewsIndexName, text); }
};

TEST_F(SeenArticles, OnlyBlocksOfTheLastSevenDaysCount) {
  // The block of 6.9 days ago counts and drops <a@x> and <b@x>; the one of 8 days ago does not, so
  // <old@x> stays selected.
  St().KeepDate[kNewsIndexPrunedCell] = now;  // pruned today: the eight-day block is still there
  const std::string index = "---\r\n" + DedupIndex::DateLine(now - 8) + "\r\n<old@x>\r\n---\r\n" +
                            DedupIndex::DateLine(now - 6.9) + "\r\n<a@x>\r\n<b@x>\r\n";
  WriteIndex(index);
  FilterSeenArticles(mail, table);
  EXPECT_EQ(Marks(), "0101");  // "<B@X>": letter case counts
  EXPECT_EQ(test::FileText(mail + "/" + kNewsIndexName), index);

  St().KeepDate[kNewsIndexPrunedCell] = now - 1.5;  // pruning is due: the old block goes
  FilterSeenArticles(mail, table);
  EXPECT_EQ(test::FileText(mail + "/" + kNewsIndexName),
            "---\r\n" + DedupIndex::DateLine(now - 6.9) + "\r\n<a@x>\r\n<b@x>\r\n");
  // Dates are counted in days, so the tolerance is one second.
  EXPECT_NEAR(St().KeepDate[kNewsIndexPrunedCell], now, 1.0 / 86400);
}

// Covers a file that does not exist and one with a separator but no date or ids.
TEST_F(SeenArticles, MissingOrEmptyIndexFiltersNothing) {
  FilterSeenArticles(mail, table);
  WriteIndex("---\r\n");
  FilterSeenArticles(mail, table);
  EXPECT_EQ(Marks(), "1111");
}

}  // namespace
}  // namespace zvl
