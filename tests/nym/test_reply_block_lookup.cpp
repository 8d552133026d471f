/*
 * Checks that FindReplyBlock finds a reply-block record by its tag in the cells of St().Nyms. A
 * line in NymTagCache answers first if it still fits its cell; otherwise the rows are scanned up
 * to the first empty address, column 1 before column 2, and a hit is added to the cache. Whoever
 * changes the cells has to empty the cache, since an old line that still fits wins over a scan.
 * The registry lock is held on entry and released by the lookup.
 */
#include "nym/reply_block_lookup.h"

#include <gtest/gtest.h>

#include <string>

#include "core/state.h"
#include "support/state_fixture.h"

namespace zvl {
namespace {

// Builds one record as a cell holds it. Number "2" ends the tag line with "  #2"; an empty number
// leaves that part off altogether.
std::string Record(const std::string& tag, const std::string& number,
                   const std::string& pass = "secret") {
  std::string tagLine = "\tTag:     " + tag + (number.empty() ? "" : "  #" + number);
  return "---block\r\n" + tagLine + "\r\n\tPass:    " + pass + "\r\n---endblock\r\n";
}

// The start values are ones that no test expects, so an output the lookup forgets to write shows
// up. A miss has to replace them with -1 and empty strings.
struct Lookup {
  std::string blockValue = "stale", text = "stale";
  int row = 7, column = 7;
  long start = 7;
};

Lookup Find(const std::string& tag) {
  Lookup r;
  // Set afresh for every call, because the lookup before it has released the lock.
  St().nym.NymRegistryLock = true;
  FindReplyBlock(tag, r.blockValue, r.row, r.column, true, r.text, r.start);
  EXPECT_FALSE(St().nym.NymRegistryLock);
  return r;
}

class FindReplyBlockTest : public ::testing::Test {
 protected:
  test::StateFixture fx;
  // Writes all three cells, so leaving out the prior text empties column 2. The address is never
  // empty, as an empty one would end the scan at this row.
  void SetRow(int row, const std::string& current, const std::string& prior = "") {
    St().Nyms[row][0] = "nym" + std::to_string(row) + "@example.org";
    St().Nyms[row][1] = current;
    St().Nyms[row][2] = prior;
  }
};

TEST_F(FindReplyBlockTest, FoundWithBlockValueStartAndText) {
  SetRow(0, Record("AAAAAAAAAA", "1") + Record("BBBBBBBBBB", "2"));
  const Lookup r = Find("BBBBBBBBBB");
  const std::string& cell = St().Nyms[0][1];
  EXPECT_EQ(r.row, 0);
  EXPECT_EQ(r.column, 1);
  // The start counts from 1. The first record is 67 characters long and the tag sits 20 into the
  // second, so index 87 gives start 88. The text runs from there up to the end line of the record.
  EXPECT_EQ(r.start, static_cast<long>(cell.find("BBBBBBBBBB")) + 1);
  EXPECT_EQ(r.blockValue, "#2");
  EXPECT_EQ(r.text, "BBBBBBBBBB  #2\r\n\tPass:    secret\r\n");
}

TEST_F(FindReplyBlockTest, NotFoundCases) {
  SetRow(0, Record("AAAAAAAAAA", "1", "PPPPPPPPPP"));  // only in a passphrase line
  SetRow(1, Record("ABCDEFGHIJ", "1"));                // a longer tag: no prefix match
  St().Nyms[2] = {"", Record("ZZZZZZZZZZ", "1"), ""};  // first empty address ends the list
  SetRow(3, Record("ZZZZZZZZZZ", "2"));
  for (const char* tag : {"PPPPPPPPPP", "ABCDE", "ZZZZZZZZZZ", "QQQQQQQQQQ"}) {
    const Lookup r = Find(tag);
    EXPECT_EQ(r.row, -1) << tag;
    EXPECT_EQ(r.column, -1) << tag;
    EXPECT_EQ(r.start, -1) << tag;
    EXPECT_EQ(r.blockValue, "") << tag;
    EXPECT_EQ(r.text, "") << tag;
  }
  // A miss leaves no line behind, so the same tag is scanned for again once its record has been
  // added.
  EXPECT_EQ(St().nym.NymTagCache, "");
}

TEST_F(FindReplyBlockTest, OrderOfCellsAndOccurrences) {
  SetRow(0, Record("AAAAAAAAAA", "1", "TTTTTTTTTT"), Record("TTTTTTTTTT", "9"));
  SetRow(1, Record("TTTTTTTTTT", "4"), Record("UUUUUUUUUU", "5"));
  SetRow(2, Record("UUUUUUUUUU", "6"));
  // Passed over as a passphrase in column 1, found as a tag in column 2 of the same row.
  Lookup r = Find("TTTTTTTTTT");
  EXPECT_EQ(r.row, 0);
  EXPECT_EQ(r.column, 2);
  EXPECT_EQ(r.blockValue, "#9");
  // Column 1 before column 2 within a row; lower rows first.
  SetRow(0, Record("UUUUUUUUUU", "7", "x"), Record("UUUUUUUUUU", "8"));
  // SetRow changes cells without touching the cache, so the test empties it as any writer must.
  St().nym.NymTagCache.clear();
  r = Find("UUUUUUUUUU");
  EXPECT_EQ(r.row, 0);
  EXPECT_EQ(r.column, 1);
  EXPECT_EQ(r.blockValue, "#7");
}

TEST_F(FindReplyBlockTest, PrefixTagGetsItsOwnRecord) {
  // "ABCDE" begins the tag in column 1, where a plain text search would stop. The whole tag has to
  // match, which leads on to column 2.
  SetRow(0, Record("ABCDEFGHIJ", "1", "long"), Record("ABCDE", "2", "short"));
  const Lookup r = Find("ABCDE");
  EXPECT_EQ(r.column, 2);
  EXPECT_EQ(r.blockValue, "#2");
  EXPECT_NE(r.text.find("short"), std::string::npos);
  // Nor does a cached line of the longer tag answer for the shorter one.
  St().nym.NymTagCache = "ABCDEFGHIJ#1%0$1^18\r\n";
  EXPECT_EQ(Find("ABCDE").column, 2);
}

TEST_F(FindReplyBlockTest, NoHashAndLastRecordWithoutEnd) {
  // With no end line the record reaches to the end of the cell, and with no "#" the block value is
  // empty.
  SetRow(0, "---block\r\n\tTag:     NNNNNNNNNN\r\n\tPass: p\r\n");
  const Lookup r = Find("NNNNNNNNNN");
  EXPECT_EQ(r.row, 0);
  EXPECT_EQ(r.blockValue, "");
  EXPECT_EQ(r.text, "NNNNNNNNNN\r\n\tPass: p\r\n");
}

TEST_F(FindReplyBlockTest, CacheAnswersUntilEmptied) {
  SetRow(0, Record("CCCCCCCCCC", "1"), Record("CCCCCCCCCC", "2"));
  const Lookup first = Find("CCCCCCCCCC");
  // The form is tag, "#" number, "%" row, "$" column, "^" start. A tag in a cell's first record
  // starts at 21, so this line ends in "$1^21".
  const std::string line = "CCCCCCCCCC#1%0$1^" + std::to_string(first.start) + "\r\n";
  EXPECT_EQ(St().nym.NymTagCache, line);
  const Lookup again = Find("CCCCCCCCCC");
  EXPECT_EQ(again.row, first.row);
  EXPECT_EQ(again.start, first.start);
  EXPECT_EQ(again.text, first.text);
  EXPECT_EQ(St().nym.NymTagCache, line);  // answered from the cache: nothing appended

  // A cached line that still holds is taken as it stands, even where a scan would differ.
  St().nym.NymTagCache = "CCCCCCCCCC#2%0$2^" + std::to_string(first.start) + "\r\n";
  // Both cells have the same layout, so the start taken from column 1 also points at the tag in
  // column 2 and the line holds.
  EXPECT_EQ(Find("CCCCCCCCCC").column, 2);
  // A writer empties the cache: the registry is scanned again.
  St().nym.NymTagCache.clear();
  EXPECT_EQ(Find("CCCCCCCCCC").column, 1);
}

TEST_F(FindReplyBlockTest, StaleOrUnreadableCacheIsScanned) {
  SetRow(0, Record("DDDDDDDDDD", "3"));
  // In turn: a start past the end of the cell, a column that does not exist, a line cut off after
  // the row, and a row too large for a 32-bit int. Each has to lead to a scan, not to an exception
  // or a bad index.
  for (const char* cache : {"DDDDDDDDDD#3%0$1^999\r\n", "DDDDDDDDDD#3%0$9^1\r\n",
                            "DDDDDDDDDD#3%0\r\n", "DDDDDDDDDD#3%99999999999$1^1\r\n"}) {
    St().nym.NymTagCache = cache;
    const Lookup r = Find("DDDDDDDDDD");
    EXPECT_EQ(r.row, 0) << cache;
    EXPECT_EQ(r.column, 1) << cache;
    EXPECT_EQ(r.blockValue, "#3") << cache;
  }
}

TEST_F(FindReplyBlockTest, LockWaitsWhilePumpingThenTakesIt) {
  int pumps = 0;
  St().nym.NymRegistryLock = true;
  fx.pump.onPump = [&] {
    // Only the pump clears the flag here, so waiting without pumping would hang. Exactly 3 pumps
    // means the flag is looked at after each one.
    if (++pumps == 3) St().nym.NymRegistryLock = false;
  };
  LockNymRegistry();
  EXPECT_EQ(pumps, 3);
  EXPECT_TRUE(St().nym.NymRegistryLock);
}

}  // namespace
}  // namespace zvl
