#include "incoming/reply_block_table.h"

#include <gtest/gtest.h>

#include "core/program_clock.h"
#include "incoming_fixture.h"

namespace zvl {
namespace {

using test::CrLf;

std::string Block(const std::string& tag, const std::string& created, const std::string& used,
                  const std::string& extra = "") {
  return CrLf({"---block", "\tTag:     " + tag + "  #1", "\tCreated: " + created,
               "\tUsed:    " + used}) +
         extra + CrLf({"pass one", "pass two", "---endblock"});
}

class ReplyBlockTableTest : public ::testing::Test {
 protected:
  test::StateFixture fx;
  void SetRow(std::size_t row, const std::string& current, const std::string& prior = "") {
    St().Nyms[row] = {"nym" + std::to_string(row) + "@example.org", current, prior, ""};
  }
};

TEST_F(ReplyBlockTableTest, ReadsTagsDestinationsDatesAndPassphrases) {
  SetRow(0,
         Block("AAAA", "05-Mar-2001 10:00", "N/A", CrLf({"\tFolder:  /mail/nym/"})) +
             Block("BBBB", "01-Jan-2001 10:00", "09-Feb-2002 08:30",
                   CrLf({"\tFile:    /mail/nym.mbox", " odd: key line"})),
         Block("CCCC", "never", "N/A"));
  // A record text without any marker reads as one block and keeps the marker added.
  SetRow(1, CrLf({"  Tag: DDDD", "secret"}));
  St().Nyms[2] = {"", Block("EEEE", "N/A", "N/A"), "", ""};  // an empty address ends the rows
  SetRow(3, Block("FFFF", "N/A", "N/A"));
  ReplyBlockTable table;
  ASSERT_TRUE(LoadReplyBlockTable(table));
  EXPECT_FALSE(St().nym.NymRegistryLock);
  ASSERT_EQ(table.Entries.size(), 4u);
  EXPECT_EQ(table.Matched, std::vector<bool>(4, false));
  const auto& a = table.Entries[0];
  EXPECT_EQ(a.Tag, "AAAA");
  EXPECT_EQ(a.Destination, "/mail/nym/");
  EXPECT_DOUBLE_EQ(a.LastUsed, DateSerial(2001, 3, 5) + TimeSerial(10, 0, 0));
  EXPECT_EQ(a.Passphrases, (std::vector<std::string>{"pass one", "pass two"}));
  const auto& b = table.Entries[1];
  EXPECT_EQ(b.Destination, "file:/mail/nym.mbox");
  EXPECT_DOUBLE_EQ(b.LastUsed, DateSerial(2002, 2, 9) + TimeSerial(8, 30, 0));
  EXPECT_EQ(b.Passphrases.size(), 2u);      // " odd: key line" is a key line
  EXPECT_EQ(table.Entries[2].Tag, "DDDD");  // row 1, column 1 comes before column 2
  EXPECT_EQ(table.Entries[2].Passphrases, std::vector<std::string>{"secret"});
  EXPECT_EQ(table.Entries[3].Tag, "CCCC");
  EXPECT_EQ(table.Entries[3].LastUsed, 0);
  EXPECT_EQ(St().Nyms[1][1], CrLf({"---block", "  Tag: DDDD", "secret"}));
}

// An update from an empty current set leaves a prior text of one empty line. Reading the
// registry leaves it so: a "---block" put before it would reach the next update as a lone
// marker at the end of the prior records, and pruning would count it as a set.
TEST_F(ReplyBlockTableTest, ABlankRecordTextHoldsNoBlockAndIsLeftAsItIs) {
  SetRow(0, Block("AAAA", "N/A", "N/A"), "\r\n");
  SetRow(1, "", " \t\r\n\r\n");
  ReplyBlockTable table;
  ASSERT_TRUE(LoadReplyBlockTable(table));
  ASSERT_EQ(table.Entries.size(), 1u);
  EXPECT_EQ(table.Entries[0].Tag, "AAAA");
  EXPECT_EQ(St().Nyms[0][2], "\r\n");
  EXPECT_EQ(St().Nyms[1][2], " \t\r\n\r\n");
}

TEST(SortByDateDescending, LaterDatesFirstUndatedLast) {
  const std::vector<double> dates{0, 36000, 37000, 36500, 0, 37000.5};
  std::vector<int> order{0, 1, 2, 3, 4, 5};
  SortByDateDescending(0, 5, dates, order);
  EXPECT_EQ(order, (std::vector<int>{5, 2, 3, 1, 0, 4}));
  order = {0, 1, 2, 3, 4, 5};
  SortByDateDescending(2, 3, dates, order);  // only the part asked for
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST_F(ReplyBlockTableTest, StampsTheFirstRecordOfEachMatchedTagOnly) {
  const std::string first = Block("TTTT", "05-Mar-2001 10:00", "N/A");
  const std::string second = Block("TTTT", "06-Mar-2001 10:00", "N/A");
  const std::string other = Block("OOOO", "06-Mar-2001 10:00", "N/A");
  SetRow(0, first + other, second);
  // A record without "---block": the table adds the marker, the stamp finds the block.
  SetRow(1, CrLf({"\tTag:     NNNN  #2", "\tUsed:    N/A", "secret"}));
  ReplyBlockTable table;
  ASSERT_TRUE(LoadReplyBlockTable(table));
  ASSERT_EQ(table.Entries.size(), 4u);  // TTTT OOOO NNNN, then TTTT of column 2
  table.Matched = {true, false, true, true};
  test::SetClockToDate(fx.clock, DateSerial(2001, 3, 7) + TimeSerial(9, 5, 0));
  EXPECT_TRUE(MarkReplyBlocksUsed(table));
  const std::string stamped = "\tUsed:    07-Mar-2001 09:05\r\n";
  std::string expected = first + other;
  expected.replace(expected.find("\tUsed:    N/A\r\n"), 15, stamped);
  EXPECT_EQ(St().Nyms[0][1], expected);
  EXPECT_EQ(St().Nyms[0][2], second);
  EXPECT_EQ(St().Nyms[1][1], "---block\r\n\tTag:     NNNN  #2\r\n" + stamped + "secret\r\n");
  EXPECT_EQ(SafeCDate("07-Mar-2001 09:05"), DateSerial(2001, 3, 7) + TimeSerial(9, 5, 0));

  table.Matched = {false, true, false, false};
  St().Nyms[0][1] = first + CrLf({"---block", "\tTag:     OOOO  #1", "\tUsed:    N/A"});
  const std::string noLineEnd = St().Nyms[0][1].substr(0, St().Nyms[0][1].size() - 2);
  St().Nyms[0][1] = noLineEnd;  // "Used:" without a line end after it is not stamped
  EXPECT_FALSE(MarkReplyBlocksUsed(table));
  EXPECT_EQ(St().Nyms[0][1], noLineEnd);
}

}  // namespace
}  // namespace zvl
