/*
 * Checks the text format in which tables of strings are saved. EscapeSectionValue turns a value
 * into one line; WriteSection appends a heading, a bound line for a two-dimensional table, the
 * values and an end marker to a string, and returns an error text or "". ReadSection takes the
 * lines back from a LineReader that must already stand behind the heading, which is why the tests
 * read that line first. The two numbers passed to both are the highest row and the highest column,
 * with -1 as the column for a one-dimensional table.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core/section_format.h"
#include "core/state.h"

namespace zvl {
namespace {

// The marker line and the empty line that WriteSection puts after it; ReadSection consumes the
// marker alone.
const std::string kEnd = "=====_End_Part_=====\r\n\r\n";

std::vector<std::string> Lines(std::string bytes) {
  LineReader in(std::move(bytes));
  std::vector<std::string> out;
  std::string l;
  while (in.ReadLine(l)) out.push_back(l);
  return out;
}

// A line end at the very end of the text adds no further empty line, and a last line without one
// still counts. LF followed by CR is two line ends, unlike CR LF.
TEST(LineReader, AcceptsCrLfLfAndCrLineEnds) {
  EXPECT_EQ(Lines("a\r\nb\nc\rd"), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(Lines("a\r\n\r\nb\r\n"), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(Lines("\n\r"), (std::vector<std::string>{"", ""}));
  EXPECT_TRUE(Lines("").empty());
}

// The stored line and the value read back are given apart because a lone CR or LF returns as CR
// LF.
struct EscapeCase {
  const char* name;
  std::string value;
  std::string line;      // as stored
  std::string readBack;  // what the reader gives
};

TEST(SectionEscape, StoresAndReadsBackEveryValueTheFormatCanCarry) {
  // A pair of ampersands becomes the AMPAMP text and a line break becomes "&&". In an odd run
  // before a break the single ampersand goes first: stored as "a===AMPAMP===&&&b", the value
  // "a&&&", break, "b" would read back with one ampersand behind the break.
  const EscapeCase cases[] = {
      {"plain", "hello world", "hello world", "hello world"},
      {"empty", "", "", ""},
      {"double ampersand", "a&&b", "a===AMPAMP===b", "a&&b"},
      {"two lines", "x\r\ny", "x&&y", "x\r\ny"},
      {"triple ampersand", "&&&", "===AMPAMP===&", "&&&"},
      {"ampersand after a break", "x\r\n&y", "x&&&y", "x\r\n&y"},
      {"odd run before a break keeps its place", "a&&&\r\nb", "a&===AMPAMP===&&b", "a&&&\r\nb"},
      {"odd run between breaks", "\r\n&&&\r\n", "&&&===AMPAMP===&&", "\r\n&&&\r\n"},
      {"lone CR stored as a line break", "a\rb", "a&&b", "a\r\nb"},
      {"lone LF stored as a line break", "a\nb", "a&&b", "a\r\nb"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string line, err;
    ASSERT_TRUE(EscapeSectionValue(c.value, line, &err)) << err;
    EXPECT_EQ(line, c.line);
    EXPECT_EQ(UnescapeSectionLine(line), c.readBack);
  }
}

TEST(SectionEscape, ValuesTheAmpersandEscapeCannotCarryAreStoredRaw) {
  // The usual escape would change these values. "a&", break, "b" would become "a&&&b" and read
  // back as "a", break, "&b"; the escape built from a pair would begin with a false AMPAMP text.
  // The end marker stored as it is would close the section early.
  const std::pair<const char*, std::string> cases[] = {
      {"the end marker itself", "=====_End_Part_====="},
      {"the escape text itself", "x===AMPAMP===y"},
      {"single ampersand before a break", "a&\r\nb"},
      {"escape built from a pair", "===AMPAMP&&==="},
      {"the raw prefix as text", "===RAWVALUE===%41"},
      {"percent signs, breaks and an odd ampersand", "100%&\r\n%0D"},
  };
  for (const auto& [name, value] : cases) {
    SCOPED_TRACE(name);
    std::string line;
    ASSERT_TRUE(EscapeSectionValue(value, line));
    EXPECT_EQ(line.rfind("===RAWVALUE===", 0), 0u) << line;
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos);
    EXPECT_NE(line, "=====_End_Part_=====");
    EXPECT_EQ(UnescapeSectionLine(line), value);
    // The same value also goes through a whole section, behind an ordinary row, to show that it
    // neither ends the section nor shifts the rows.
    std::array<std::string, 2> table{"before", value};
    std::string out;
    ASSERT_EQ(WriteSection(out, table, "T", 1, -1, false), "");
    LineReader in(out);
    std::string heading;
    in.ReadLine(heading);
    std::array<std::string, 2> back{};
    ASSERT_TRUE(ReadSection(in, back, 1, -1).ok());
    EXPECT_EQ(back, table);
  }
}

TEST(Section, OneDimensionalStopAtEmptyWritesOnlyTheFirstRun) {
  std::array<std::string, 3> table{"X", "", "Z"};
  std::string out;
  // Stopping at the first empty value leaves "Z" out, although row 2 lies within the bound.
  ASSERT_EQ(WriteSection(out, table, "T", 2, -1, true), "");
  EXPECT_EQ(out, "-=-T\r\nX\r\n" + kEnd);

  std::array<std::string, 3> back{"", "old1", "old2"};
  LineReader in(out);
  std::string heading;
  in.ReadLine(heading);
  SectionResult r = ReadSection(in, back, 2, -1);
  ASSERT_TRUE(r.ok());
  // lastRow is the index of the last row read, not a count. Rows that the file does not hold keep
  // their old text.
  EXPECT_EQ(r.lastRow, 0);
  EXPECT_EQ(back, (std::array<std::string, 3>{"X", "old1", "old2"}));
  std::string rest;
  EXPECT_TRUE(in.ReadLine(rest));
  EXPECT_EQ(rest, "") << "the empty line after the end marker is left to the caller";
}

TEST(Section, TwoDimensionalRoundTripWithBoundLine) {
  std::array<std::array<std::string, 3>, 2> table{{{"a", "b&&c", "d\r\ne"}, {"f", "", "g"}}};
  std::string out;
  ASSERT_EQ(WriteSection(out, table, "Grid", 1, 2, false), "");
  // The bound line holds the highest column index, so 2 means three values to a row. The number of
  // rows is not stored: six values make two rows, and the marker ends them.
  EXPECT_EQ(out, "-=-Grid\r\n 2 \r\na\r\nb===AMPAMP===c\r\nd&&e\r\nf\r\n\r\ng\r\n" + kEnd);

  std::array<std::array<std::string, 3>, 2> back{};
  LineReader in(out);
  std::string heading;
  in.ReadLine(heading);
  SectionResult r = ReadSection(in, back, 1, 2);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.lastRow, 1);
  EXPECT_EQ(back, table);
}

TEST(Section, TwoDimensionalStopAtEmptyEndsAtEmptyColumnZero) {
  // Column 0 alone decides where the table ends, so "hidden" and the full row after it are not
  // written.
  std::array<std::array<std::string, 2>, 3> table{{{"a", "b"}, {"", "hidden"}, {"c", "d"}}};
  std::string out;
  ASSERT_EQ(WriteSection(out, table, "G", 2, 1, true), "");
  EXPECT_EQ(out, "-=-G\r\n 1 \r\na\r\nb\r\n" + kEnd);
}

// A caller cannot tell from lastRow whether a section was empty or held one row; both give 0, and
// an empty section leaves the table as it was.
TEST(Section, EmptySectionAndOneRowBothGiveZero) {
  std::array<std::string, 2> t{"keep", "keep"};
  LineReader empty("=====_End_Part_=====\r\n\r\n");
  SectionResult r = ReadSection(empty, t, 1, -1);
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.lastRow, 0);
  EXPECT_EQ(t[0], "keep");

  std::array<std::array<std::string, 2>, 2> g{};
  LineReader empty2(" 1 \r\n=====_End_Part_=====\r\n");
  EXPECT_EQ(ReadSection(empty2, g, 1, 1).lastRow, 0);
  LineReader one(" 1 \r\nx\r\ny\r\n=====_End_Part_=====\r\n");
  EXPECT_EQ(ReadSection(one, g, 1, 1).lastRow, 0);
  EXPECT_EQ(g[0][1], "y");
}

TEST(Section, FileBoundDecidesTheRowLength) {
  // Three columns in the file, two in the table: the third of each row is dropped.
  std::array<std::array<std::string, 2>, 2> g{};
  // Rows are counted off by the three values the file announces. Counting by the table's two
  // columns would put the first "DROP" into column 0 of the second row.
  LineReader wider(" 2 \r\na\r\nb\r\nDROP\r\nc\r\nd\r\nDROP\r\n=====_End_Part_=====\r\n");
  ASSERT_TRUE(ReadSection(wider, g, 1, 1).ok());
  EXPECT_EQ(g, (std::array<std::array<std::string, 2>, 2>{{{"a", "b"}, {"c", "d"}}}));

  // One column in the file: only column 0 of each row is filled.
  std::array<std::array<std::string, 2>, 2> h{{{"", "k0"}, {"", "k1"}}};
  LineReader narrower(" 0 \r\nx\r\ny\r\n=====_End_Part_=====\r\n");
  ASSERT_TRUE(ReadSection(narrower, h, 1, 1).ok());
  EXPECT_EQ(h, (std::array<std::array<std::string, 2>, 2>{{{"x", "k0"}, {"y", "k1"}}}));
}

TEST(Section, RowsBeyondTheCallersBoundAreDropped) {
  std::array<std::string, 2> t{};
  LineReader in("a\r\nb\r\nc\r\nd\r\n=====_End_Part_=====\r\nafter\r\n");
  // The reader goes on to the end marker after the table is full, so "c" and "d" are passed over
  // and the next line read is the one behind the section.
  SectionResult r = ReadSection(in, t, 1, -1);
  EXPECT_EQ(r.lastRow, 1);
  EXPECT_EQ(t, (std::array<std::string, 2>{"a", "b"}));
  std::string next;
  in.ReadLine(next);
  EXPECT_EQ(next, "after");
}

TEST(Section, AFileCutBeforeTheEndMarkerIsAnError) {
  std::array<std::array<std::string, 2>, 3> g{};
  // Without its end marker a section was cut off, even after a complete row.
  LineReader complete(" 1 \r\na\r\nb\r\nc\r\nd\r\n");
  SectionResult r = ReadSection(complete, g, 2, 1);
  EXPECT_FALSE(r.ok());
  LineReader ended(" 1 \r\na\r\nb\r\nc\r\nd\r\n=====_End_Part_=====\r\n");
  r = ReadSection(ended, g, 2, 1);
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.lastRow, 1);
  // The caller has taken the heading by now, so empty input stands for a file that ends right
  // after it.
  LineReader headingOnly("");
  std::array<std::string, 2> one{};
  EXPECT_FALSE(ReadSection(headingOnly, one, 1, -1).ok());

  // Here the second row also lacks its last column.
  LineReader cut(" 1 \r\na\r\nb\r\nc\r\n");
  r = ReadSection(cut, g, 2, 1);
  EXPECT_FALSE(r.ok());

  LineReader noBound("");
  EXPECT_FALSE(ReadSection(noBound, g, 2, 1).ok());
  LineReader negative(" -3 \r\na\r\n");
  EXPECT_FALSE(ReadSection(negative, g, 2, 1).ok()) << "a negative bound would never end a row";
}

TEST(Section, ReadsLfOnlyAndCrOnlyFiles) {
  // The line ends of the file do not affect the values: "&&" reads back as CR LF in both.
  for (std::string eol : {"\n", "\r"}) {
    std::array<std::array<std::string, 2>, 2> g{};
    std::string text = " 1 " + eol + "a&&b" + eol + "c" + eol + "d" + eol + "e" + eol +
                       "=====_End_Part_=====" + eol + eol;
    LineReader in(text);
    SectionResult r = ReadSection(in, g, 1, 1);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.lastRow, 1);
    EXPECT_EQ(g[0][0], "a\r\nb");
    EXPECT_EQ(g[1][1], "e");
  }
}

TEST(Section, VectorTablesAndBoundsOutsideTheTable) {
  std::vector<std::string> v{"a", "b"};
  std::string out;
  // The bound is checked before anything is appended, so the output stays empty on failure.
  EXPECT_NE(WriteSection(out, v, "V", 2, -1, false), "") << "row 2 is not in the table";
  EXPECT_EQ(out, "");
  ASSERT_EQ(WriteSection(out, v, "V", -1, -1, false), "");
  EXPECT_EQ(out, "-=-V\r\n" + kEnd) << "an upper bound of -1 writes no values";

  std::vector<std::string> small(1);
  // The table has row 0 alone while the caller asks for rows 0 to 1; the vector is not grown to
  // fit, and the read fails.
  LineReader in("x\r\ny\r\n=====_End_Part_=====\r\n");
  EXPECT_FALSE(ReadSection(in, small, 1, -1).ok()) << "the caller's bound exceeds its table";
}

}  // namespace
}  // namespace zvl
