// The limits on what a server sends, shared by the mail and news clients: the bounded line
// reader and the command deadline.
#include <gtest/gtest.h>

#include "mail/reply_limits.h"
#include "platform/manual_clock.h"

namespace zvl {
namespace {

// Bytes fed in the given pieces to a reader with a limit of 8; what Next hands out, then
// whether the reader broke.
struct LineRow {
  const char* name;
  std::vector<std::string> pieces;
  std::vector<std::string> lines;
  bool failed;
};
void PrintTo(const LineRow& r, std::ostream* os) { *os << r.name; }

class BoundedLines : public testing::TestWithParam<LineRow> {};
TEST_P(BoundedLines, CutsAndLimits) {
  BoundedLineReader r(8);
  std::vector<std::string> got;
  for (const auto& piece : GetParam().pieces) {
    r.Feed(piece);
    for (std::string line; r.Next(line);) got.push_back(line);
  }
  EXPECT_EQ(got, GetParam().lines);
  EXPECT_EQ(r.Failed(), GetParam().failed);
}
INSTANTIATE_TEST_SUITE_P(
    Rows, BoundedLines,
    testing::Values(LineRow{"CrLfAndBareLf", {"a\r\nb\nc"}, {"a", "b"}, false},
                    LineRow{"CrLfCutBetweenPieces", {"ab\r", "\ncd\r\n"}, {"ab", "cd"}, false},
                    LineRow{"ExactlyTheLimit", {"12345678\r\n"}, {"12345678"}, false},
                    LineRow{"OneOverTheLimitEnded", {"ok\r\n123456789\r\nnever\r\n"}, {"ok"}, true},
                    LineRow{"FullLineWaitsForItsLf", {"1234", "5678\r"}, {}, false},
                    LineRow{"EndlessLineFailsBeforeItsEnd", {"1234", "5678", "90"}, {}, true},
                    LineRow{"NothingAfterFailing", {"123456789", "\r\nx\r\n"}, {}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BoundedLineReader, PiecesCarryLinesOfAnyLengthWithoutSplittingALineEnd) {
  BoundedLineReader r(4);
  r.Feed("abcdefghij\r\nshort\r\nxyz\r");
  std::vector<std::pair<std::string, bool>> got;
  std::string piece;
  bool ended = false;
  while (r.NextPiece(piece, ended)) got.emplace_back(piece, ended);
  // "short" is one over the limit: it comes in two parts as well. "xyz\r" waits for its end.
  const std::vector<std::pair<std::string, bool>> want{
      {"abcd", false}, {"efgh", false}, {"ij", true}, {"shor", false}, {"t", true}};
  EXPECT_EQ(got, want);
  EXPECT_FALSE(r.Failed());
  r.Feed("\n");
  ASSERT_TRUE(r.NextPiece(piece, ended));
  EXPECT_EQ(piece, "xyz");
  EXPECT_TRUE(ended);

  // A CR at the cut stays with its LF.
  BoundedLineReader cr(4);
  cr.Feed("abc\r\n");
  ASSERT_TRUE(cr.NextPiece(piece, ended));
  EXPECT_EQ(piece, "abc");
  EXPECT_TRUE(ended);
  cr.Feed("abc\rdefg");
  ASSERT_TRUE(cr.NextPiece(piece, ended));
  EXPECT_EQ(piece, "abc");
  EXPECT_FALSE(ended);
  ASSERT_TRUE(cr.NextPiece(piece, ended));
  EXPECT_EQ(piece, "\rdef");
}

TEST(BoundedLineReader, TellsWhatIsUnreadAndLetsGoOfAFailedLine) {
  BoundedLineReader r(8);
  r.Feed("+OK one\r\n+OK two\r\n");
  std::string line;
  ASSERT_TRUE(r.Next(line));
  EXPECT_TRUE(r.Pending());
  EXPECT_EQ(r.Peek(), "+OK two");
  ASSERT_TRUE(r.Next(line));
  EXPECT_FALSE(r.Pending());

  r.Feed(std::string(1 << 20, 'x'));
  EXPECT_FALSE(r.Next(line));
  EXPECT_TRUE(r.Failed());
  EXPECT_EQ(r.Buffered(), 0u) << "a flood is not kept once refused";
  r.Feed(std::string(1 << 20, 'x'));
  EXPECT_EQ(r.Buffered(), 0u);
  r.Clear();
  r.Feed("+OK\r\n");
  EXPECT_TRUE(r.Next(line));
}

TEST(CommandDeadline, RunsOnTheClockItWasGivenNotOnBytes) {
  ManualClock clock;
  CommandDeadline d;
  EXPECT_FALSE(d.Expired()) << "not started";
  EXPECT_EQ(d.LeftMs(), -1);
  d.Start(clock);
  clock.AdvanceMs(reply_limit::CommandMs - 1);
  EXPECT_FALSE(d.Expired());
  EXPECT_EQ(d.LeftMs(), 1);
  clock.AdvanceMs(1);
  EXPECT_TRUE(d.Expired());
  d.Start(clock, 1000);  // the next command begins afresh
  EXPECT_FALSE(d.Expired());
  d.Stop();
  clock.AdvanceMs(5000);
  EXPECT_FALSE(d.Expired());
  EXPECT_LE(reply_limit::CommandMs, 5 * 60 * 1000);
}

}  // namespace
}  // namespace zvl
