/*
 * Checks that byte offsets in the book text and positions in the edit widget convert into each
 * other. The book holds CR LF and UTF-8 bytes, while the widget counts a line break as one and
 * characters in UTF-16 units. Offsets inside a unit go back to its start.
 */
#include "bookwin/text_positions.h"

#include <gtest/gtest.h>

namespace zvl {
namespace {

TEST(TextPositions, LineBreaksCountTwiceInTheBookAndOnceInTheWidget) {
  const std::string text = "ab\r\ncd\r\n\r\nef";
  // book offset -> widget position
  const std::pair<std::size_t, std::size_t> rows[] = {{0, 0}, {2, 2},  {4, 3}, {6, 5},
                                                      {8, 6}, {10, 7}, {12, 9}};
  for (const auto& [book, widget] : rows) {
    EXPECT_EQ(WidgetPosition(text, book), widget) << book;
    EXPECT_EQ(DocumentPosition(text, widget), book) << widget;
  }
  EXPECT_EQ(WidgetPosition(text, 3), 2u) << "inside a CR LF: before it";
  EXPECT_EQ(WidgetPosition(text, 99), 9u);
  EXPECT_EQ(DocumentPosition(text, 99), text.size());
}

TEST(TextPositions, MultiByteCharactersAreOneWidgetUnitAndAstralOnesTwo) {
  const std::string text = "\xC3\xA9x\r\n\xF0\x9F\x98\x80y";  // é x CRLF 😀 y
  EXPECT_EQ(WidgetPosition(text, 2), 1u);
  EXPECT_EQ(WidgetPosition(text, 1), 0u) << "inside a character: before it";
  // Bytes 0 to 4 hold é, x and CR LF, one unit apiece, so 😀 starts at 3.
  EXPECT_EQ(WidgetPosition(text, 5), 3u);
  EXPECT_EQ(WidgetPosition(text, 9), 5u);
  EXPECT_EQ(DocumentPosition(text, 3), 5u);
  EXPECT_EQ(DocumentPosition(text, 5), 9u);
  EXPECT_EQ(DocumentPosition(text, 4), 5u) << "inside a surrogate pair: before it";
}

}  // namespace
}  // namespace zvl
