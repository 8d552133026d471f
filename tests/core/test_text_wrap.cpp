/*
 * Checks both directions of text layout: breaking text into lines of a given width, and joining
 * broken lines back into paragraphs. Rows of input and exact expected output drive one
 * parameterized test for each direction, while separate tests look at where a break falls, how
 * quote leaders carry on, small widths and character counting. The file-writing tests go through
 * shared program state, because the folder for temporary files is read from there. Expected output
 * uses CR LF throughout, so every comparison covers the line ends too.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "core/state.h"
#include "core/text_wrap.h"
#include "support/state_fixture.h"

namespace zvl {
namespace {

namespace fs = std::filesystem;

// Here n counts copies, not characters or bytes: twelve copies of a two-byte letter give 24 bytes.
// Zero or a negative n gives an empty string.
std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// `n` words "abcd" with single blanks between: 5 n - 1 characters.
std::string Words(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += i ? " abcd" : "abcd";
  return s;
}

// Splits at CR LF only, so a lone CR or LF stays inside its line. An empty string gives no lines
// and passes the check at the end.
std::vector<std::string> OutputLines(const std::string& out) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  for (std::size_t e; (e = out.find("\r\n", pos)) != std::string::npos; pos = e + 2)
    lines.push_back(out.substr(pos, e - pos));
  // After the loop pos stands just past the last CR LF, so text left over there fails the test.
  // The failure does not stop the caller, and the leftover text is not in the returned lines.
  EXPECT_EQ(pos, out.size()) << "output must end with CR LF";
  return lines;
}

// The name becomes part of the generated test name, so it must be unique within its table and hold
// only letters, digits and underscores. The expected text is the whole output, final CR LF
// included.
struct WrapCase {
  const char* name;
  std::string text;
  int width;
  std::string prefix;
  std::string expected;
};
// A failing row prints as its name.
void PrintTo(const WrapCase& c, std::ostream* os) { *os << c.name; }

class WrapTable : public ::testing::TestWithParam<WrapCase> {};

TEST_P(WrapTable, WritesTheExpectedLines) {
  const auto& c = GetParam();
  EXPECT_EQ(WrapTextLines(c.text, c.width, c.prefix), c.expected);
}

// 20 words make 99 characters, more than the tolerance of 80, so this text cannot pass through
// unwrapped.
const std::string kLong = Words(20);
const std::string kTen = ">>>>>>>>>>";

// The tolerance counts the prefix. 75 characters behind "> " make 77 and stay whole; 75 behind the
// ten-character prefix make 85, so single characters are cut off until 70 remain, exactly 80 with
// the prefix. In the NUL row the explicit length 5 keeps the text after the NUL, and the split
// literal stops the hex escape from taking in the "c".
INSTANTIATE_TEST_SUITE_P(
    TextWrap, WrapTable,
    ::testing::Values(
        WrapCase{"EmptyTextGivesOneLineOfThePrefix", "", 70, "> ", "> \r\n"},
        WrapCase{"QuotingSparesLinesUpToTheTolerance", Words(15) + "z", 70, "> ",
                 "> " + Words(15) + "z\r\n"},
        WrapCase{"UrlLineSparedUpTo80", "http://" + Repeat("x", 73), 60, "",
                 "http://" + Repeat("x", 73) + "\r\n"},
        WrapCase{"UrlSchemeInCapitalsIsWrappedAtTheWidth", "HTTP://" + Repeat("x", 73), 60, "",
                 "HTTP://" + Repeat("x", 53) + "\r\n" + Repeat("x", 20) + "\r\n"},
        WrapCase{"LongWordIsCutHard", Repeat("w", 25), 10, "",
                 "wwwwwwwwww\r\nwwwwwwwwww\r\nwwwww\r\n"},
        WrapCase{"TrailingBlanksOnlyAreTrimmedAndNextLineUnchanged",
                 Words(12) + Repeat(" ", 30) + "\r\nnext line\r\n", 70, "",
                 Words(12) + "\r\nnext line\r\n"},
        WrapCase{"NulAndCtrlZBecomeBlanks",
                 std::string("a\0b\x1a"
                             "c",
                             5),
                 70, "", "a b c\r\n"},
        WrapCase{"BlankBeforeLeaderIsNotQuoted", " > " + Words(6), 20, "",
                 " > abcd abcd abcd\r\nabcd abcd abcd\r\n"},
        WrapCase{"WidthZeroMovesOneCharacterAtATime", "abc", 0, "", "a\r\nb\r\nc\r\n"},
        WrapCase{"NegativeWidthMovesOneCharacterAtATime", "a b", -5, "", "a\r\nb\r\n"},
        // Pieces of one character until the rest is spared by the quoting tolerance.
        WrapCase{"PrefixWiderThanWidthCutsOneCharacterPastThePrefix", Repeat("q", 75), 4, kTen,
                 Repeat(kTen + "q\r\n", 5) + kTen + Repeat("q", 70) + "\r\n"},
        WrapCase{"LoneCrAndLfAreOrdinaryCharacters", "a\rb\nc", 70, "", "a\rb\nc\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// With the prefix the line has 81 characters, one over the tolerance, so it must break. Blanks
// stand at indexes 4, 9 and so on up to 64, 69 and 74. Width 70 less the prefix leaves 68
// characters of text, so the break falls at 64 and the first piece has 64 characters.
TEST(TextWrap, QuotingBreaksALongLineAtTheLastBlankInItsFirst69Characters) {
  const std::string line = Words(16);  // 79 characters
  auto lines = OutputLines(WrapTextLines(line, 70, "> "));
  ASSERT_EQ(lines.size(), 2u);
  ASSERT_EQ(lines[0].substr(0, 2), "> ");
  const std::string first = lines[0].substr(2);
  EXPECT_LE(first.size(), 68u);
  EXPECT_EQ(line.substr(0, first.size()), first);
  EXPECT_EQ(line[first.size()], ' ');
  // No later blank within reach proves that the break was the last possible one, not merely a
  // valid one.
  for (std::size_t i = first.size() + 1; i <= 68; ++i) EXPECT_NE(line[i], ' ') << i;
  EXPECT_EQ(lines[1], "> " + line.substr(first.size() + 1));
}

TEST(TextWrap, EveryPieceOfAQuotedParagraphKeepsItsLeader) {
  auto lines = OutputLines(WrapTextLines("> > " + Words(40), 40, ""));
  ASSERT_GE(lines.size(), 4u);
  std::string joined;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto& l = lines[i];
    EXPECT_EQ(l.substr(0, 4), "> > ") << l;
    // The last piece is a quoted line of its own, spared up to the tolerance width.
    EXPECT_LE(l.size(), i + 1 < lines.size() ? 40u : 80u) << l;
    // Dropping the four-character leader and putting back one blank for each break must restore
    // the words exactly, which shows that none was lost, doubled or split.
    joined += (joined.empty() ? "" : " ") + l.substr(4);
  }
  EXPECT_EQ(joined, Words(40));
}

TEST(TextWrap, AQuoteRunTooLongForTheWidthIsWrappedAsPlainText) {
  // The run of 60 leader characters leaves no room for text after it at width 30: the
  // continuation gets no leader put in front of it.
  const std::string line = Repeat(">", 60) + " " + Words(8);
  // The line has 100 characters. The first cut takes 30, and the remaining 70 begin with a quote
  // character, so they stay whole under the tolerance although the width is 30.
  EXPECT_EQ(WrapTextLines(line, 30, ""),
            Repeat(">", 30) + "\r\n" + Repeat(">", 30) + " " + Words(8) + "\r\n");
}

// The real failure here would be a hang, so the check on the result is minimal. The longest prefix
// has 16 characters, wider than every width tried.
TEST(TextWrap, SmallWidthsAlwaysEnd) {
  // Leaders, blanks and prefixes at widths around the leader's room never loop.
  for (int width = -2; width <= 14; ++width)
    for (const std::string prefix : {"", "> ", ">>>>>>>>>>>>>>>>"}) {
      std::string out = WrapTextLines("> > > " + kLong + "\r\n  " + kLong + "\r\n", width, prefix);
      EXPECT_FALSE(out.empty());
    }
}

TEST(TextWrap, WidthsCountCharactersAndNeverSplitOne) {
  // Twelve two-byte letters: a byte count would cut the line early and inside a letter.
  const std::string word = Repeat("\xC3\xA9", 12);
  // Each word is 12 characters but 24 bytes. The break uses up the blank between them, so neither
  // output line carries it.
  EXPECT_EQ(WrapTextLines(word + " " + word, 12, ""), word + "\r\n" + word + "\r\n");
  // A hard cut of letters without blanks falls between characters; the prefix counts as one.
  EXPECT_EQ(WrapTextLines(Repeat("\xE2\x82\xAC", 90), 84, "\xC2\xBB"),
            "\xC2\xBB" + Repeat("\xE2\x82\xAC", 83) + "\r\n\xC2\xBB" + Repeat("\xE2\x82\xAC", 7) +
                "\r\n");
  // Bytes that are not UTF-8 count one each and come back as they were.
  EXPECT_EQ(WrapTextLines("ab\xE9\xFF\xC3", 3, ""), "ab\xE9\r\n\xFF\xC3\r\n");
}

TEST(TextWrap, WritesTheFileAndNamesATemporaryOneWhenAskedTo) {
  test::StateFixture fx;
  St().PData[PD::WorkFolder] = fx.dir.path().string();
  std::string error = "old", path;
  // An empty path asks for a temporary file in the work folder, and its name comes back both as
  // the result and through path. Success also clears the old error text.
  std::string written = WrapTextToFile("one\r\ntwo", 70, error, "> ", path);
  EXPECT_EQ(error, "");
  EXPECT_EQ(written, path);
  EXPECT_EQ(fs::path(path).parent_path(), fx.dir.path());
  EXPECT_EQ(fs::path(path).extension(), ".tmj");
  EXPECT_EQ(fx.dir.Read(fs::path(path).filename().string()), "> one\r\n> two\r\n");
  struct stat sb {};
  ASSERT_EQ(::stat(path.c_str(), &sb), 0);
  // Only the owner may read or write the temporary file, since it holds the user's text.
  EXPECT_EQ(sb.st_mode & 0777, 0600u);

  std::string named = (fx.dir / "out.txt").string();
  // The old contents are longer on purpose: if the file were not truncated, their tail would show
  // after the new text.
  fx.dir.Write("out.txt", "old contents that are longer than the new");
  EXPECT_EQ(WrapTextToFile("x", 70, error, "", named), named);
  EXPECT_EQ(fx.dir.Read("out.txt"), "x\r\n");
}

TEST(TextWrap, AFileThatCannotBeWrittenGivesTheErrorAndNoPath) {
  test::StateFixture fx;
  std::string error, path = (fx.dir / "missing" / "out.txt").string();
  EXPECT_EQ(WrapTextToFile("x", 70, error, "", path), "");
  EXPECT_NE(error, "");
  EXPECT_FALSE(fs::exists(path));

  // The empty path now leads to a work folder that does not exist, so the temporary file cannot be
  // made either.
  St().PData[PD::WorkFolder] = (fx.dir / "no-such-folder").string();
  std::string temp;
  EXPECT_EQ(WrapTextToFile("x", 70, error, "", temp), "");
  EXPECT_NE(error, "");
}

struct JoinCase {
  const char* name;
  std::string text;
  bool keepQuotes;
  std::string expected;
};
// A failing row prints as its name.
void PrintTo(const JoinCase& c, std::ostream* os) { *os << c.name; }

class JoinTable : public ::testing::TestWithParam<JoinCase> {};

TEST_P(JoinTable, JoinsAsExpected) {
  const auto& c = GetParam();
  EXPECT_EQ(WrapText(c.text, c.keepQuotes), c.expected);
}

// Without keepQuotes a quoted line can still be joined, but its leader's blanks are not tested
// here. With it, they shrink to one and a bare ">" between paragraphs comes out as "> ". The flag
// also shows at the end of input without a line break: "> b" gains a CR LF with it, while "c"
// stays without one when it is off.
INSTANTIATE_TEST_SUITE_P(
    TextWrap, JoinTable,
    ::testing::Values(
        JoinCase{"JoinKeepsAnEmptyLineBetweenParagraphs", "a\r\nb\r\n\r\nc\r\n", false,
                 "a b\r\n\r\nc\r\n"},
        JoinCase{"JoinEndsAQuotedBlockAtAnUnquotedLine", "> a\r\n> b\r\nc\r\n", false,
                 "> a b\r\nc\r\n"},
        JoinCase{"JoinWithoutLineBreakTrimsTheStart", "   one two", false, "one two"},
        JoinCase{"JoinStartsANewParagraphAtANewQuoteLevel", "> a\r\n>> b\r\n> c\r\n", false,
                 "> a\r\n>> b\r\n> c\r\n"},
        JoinCase{"JoinAddsNoBreakAfterATextEndingInAnEmptyLine", "a\r\n\r\n", false, "a\r\n\r\n"},
        JoinCase{"ReformatQuoteJoinsUnderTheFirstLeader", "> a\r\n> b\r\n", true, "> a b\r\n"},
        JoinCase{"ReformatQuoteCutsTheLeadersBlanksToOne", ">   a\r\n>   b\r\n", true, "> a b\r\n"},
        JoinCase{"ReformatQuoteStartsEveryParagraphWithTheLeader", "> a\r\n>\r\n> b\r\n", true,
                 "> a\r\n> \r\n> b\r\n"},
        JoinCase{"LastLineWithoutBreakLosesItsLeaderToo", "> a\r\n> b", true, "> a b\r\n"},
        JoinCase{"JoinLastUnquotedLineWithoutBreakEndsTheQuote", "> a\r\nc", false, "> a\r\nc"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zvl
