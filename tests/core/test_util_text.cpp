/*
 * Checks the text helpers, which answer odd input with a plain value such as 0, -1 or an empty
 * text. SafeVal and SignPosition belong together: one writes a number with a blank in the place of
 * a plus sign, the other skips that blank when reading. SplitLines changes what it is given: it
 * rewrites the text, fills the caller's vector in place and returns the last index used, so
 * callers must go by that index and not by the vector's size.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/util.h"

namespace zvl {
namespace {

struct ValCase {
  const char* name;
  const char* text;
  double value;
};

TEST(SafeVal, ReadsTheLeadingNumber) {
  // Reading stops at the first character that does not fit and keeps the number so far, so "7E"
  // gives 7. Blanks, tabs and line feeds are skipped even between digits, but a carriage return
  // ends the number.
  const ValCase cases[] = {
      {"second_period_ends_number", "2.1.4", 2.1},
      {"blanks_around", " 40 ", 40},
      {"comma_ends_number", "1,000", 1},
      {"empty", "", 0},
      {"sign_position_form", " 8460", 8460},
      {"negative", "-3", -3},
      {"blanks_inside_skipped", "1 2\t3\n4", 1234},
      {"blank_after_sign", "- 5", -5},
      {"text_first", "abc12", 0},
      {"trailing_text", "12abc", 12},
      {"period_start", ".5", 0.5},
      {"period_alone", ".", 0},
      {"exponent", "1E3", 1000},
      {"exponent_lower_signed", "25e-1", 2.5},
      {"exponent_without_digits", "7E", 7},
      {"hex", "&HFF", 255},
      {"hex_lower", "&hff", 255},
      {"octal", "&O17", 15},
      {"hex_bad_digit_ends", "&H1G", 1},
      {"ampersand_other", "&X1", 0},
      {"carriage_return_ends", "40\r\n", 40},
      {"true_text", "True", 0},
      {"overflow_is_zero", "1E999", 0},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(SafeVal(c.text), c.value) << c.name;
}

TEST(LeftOf, TakesTextBeforeSeparator) {
  EXPECT_EQ(LeftOf("Jo Doe <jo@x.org>", " "), "Jo");
  EXPECT_EQ(LeftOf("Jo Doe <jo@x.org>", "<"), "Jo Doe ");
  EXPECT_EQ(LeftOf("Jo Doe", "|"), "Jo Doe");
  // A separator that is not found gives the whole text, an empty one gives nothing.
  EXPECT_EQ(LeftOf("Jo Doe", ""), "");
  EXPECT_EQ(LeftOf("aXbx", "x"), "aXb");  // case-sensitive
}

TEST(ReplaceAll, DoesNotRescanReplacements) {
  // The search goes on behind the inserted text, so a replacement that contains the search text
  // cannot loop for ever.
  EXPECT_EQ(ReplaceAll("aaa", "a", "aa"), "aaaaaa");
  EXPECT_EQ(ReplaceAll("aaa", "aa", "b"), "ba");
  EXPECT_EQ(ReplaceAll("aAa", "a", "x"), "xAx");
  EXPECT_EQ(ReplaceAll("abc", "", "x"), "abc");
  EXPECT_EQ(ReplaceAll("abc", "b", "b"), "abc");
  EXPECT_EQ(ReplaceAll("", "a", "b"), "");
}

TEST(SplitLines, SkipsBlankLinesAndWritesBackTheText) {
  std::string text = "A\r\n  \r\nB";
  std::vector<std::string> lines(3, "old");
  EXPECT_EQ(SplitLines(text, lines, 5, false), 1);
  // The text comes back with a line break at its end, blank line included, although the vector
  // skips that line.
  EXPECT_EQ(text, "A\r\n  \r\nB\r\n");
  EXPECT_EQ(lines[0], "A");
  EXPECT_EQ(lines[1], "B");
  EXPECT_EQ(lines.size(), 6u);  // grown to reach maxIndex
  EXPECT_EQ(lines[2], "old");   // further elements keep their values
}

TEST(SplitLines, StopsAfterMaxIndex) {
  std::string text = "A\r\n\r\nB";
  std::vector<std::string> lines;
  // The result is the last index, so a maxIndex of 0 allows one line.
  EXPECT_EQ(SplitLines(text, lines, 0, false), 0);
  EXPECT_EQ(lines.at(0), "A");
}

TEST(SplitLines, KeepsBlankLinesWhenAsked) {
  std::string text = "A\r\n\r\nB   ";
  std::vector<std::string> lines;
  EXPECT_EQ(SplitLines(text, lines, 10, true), 2);
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], "B");
  EXPECT_EQ(text, "A\r\n\r\nB\r\n");  // trailing blanks cut
}

TEST(SplitLines, BlankTextGivesMinusOneAndEmptiesTheText) {
  std::string text = "    ";
  std::vector<std::string> lines{"keep"};
  EXPECT_EQ(SplitLines(text, lines, 3, false), -1);
  EXPECT_EQ(text, "");
  // With no line found the vector is not touched, nor even grown to reach maxIndex.
  EXPECT_EQ(lines, std::vector<std::string>{"keep"});
}

TEST(SplitLines, SkippedBlankLineMayFollowTheLast) {
  std::string text = "A\r\n \r\n";
  std::vector<std::string> lines(3, "old");
  EXPECT_EQ(SplitLines(text, lines, 2, false), 0);
  // A line is stored before it is judged blank, and only a kept line moves the index on. In the
  // first SplitLines test "B" overwrote the blank one; here nothing follows, so it stays beyond
  // the returned 0.
  EXPECT_EQ(lines[1], " ");  // the skipped blank line, overwritten by no later one
  EXPECT_EQ(lines[2], "old");
}

TEST(SplitOn, GivesThePiecesAsGetlineDoes) {
  using V = std::vector<std::string>;
  EXPECT_EQ(SplitOn("", '\n'), V{});
  // One separator ends one empty piece, while an empty text has no piece at all.
  EXPECT_EQ(SplitOn("\n", '\n'), V{""});
  // The parentheses keep the macro from taking the comma inside the braces as one between its
  // arguments.
  EXPECT_EQ(SplitOn("a\nb", '\n'), (V{"a", "b"}));
  EXPECT_EQ(SplitOn("a\nb\n", '\n'), (V{"a", "b"}));  // no empty piece after the last end
  EXPECT_EQ(SplitOn("a::b:", ':'), (V{"a", "", "b"}));
  EXPECT_EQ(SplitWords(" \t[GNUPG:]  KEY\targ \r"), (V{"[GNUPG:]", "KEY", "arg"}));
  EXPECT_EQ(SplitWords(" \t "), V{});
}

TEST(SignPosition, WritesTheStoredForm) {
  EXPECT_EQ(SignPosition(1), " 1");
  EXPECT_EQ(SignPosition(8460), " 8460");
  EXPECT_EQ(SignPosition(-3), "-3");
  EXPECT_EQ(SignPosition(0), " 0");
  EXPECT_EQ(SignPosition(2.5), " 2.5");
  // Large whole numbers keep every digit.
  EXPECT_EQ(SignPosition(100000), " 100000");
  // A stream's usual six digits would turn this into -2.5e+06.
  EXPECT_EQ(SignPosition(-2500000), "-2500000");
  EXPECT_EQ(SignPosition(123456789012345), " 123456789012345");
}

}  // namespace
}  // namespace zvl
