#include <gtest/gtest.h>

#include "core/codecs.h"

namespace zvl {
namespace {

TEST(QuotedPrintable, Decodes) {
  struct Case {
    const char* name;
    std::string in, out;
  } cases[] = {
      {"hex either case", "Caf=E9 =e9", "Caf\xE9 \xE9"},
      {"soft break CRLF", "abc=\r\ndef", "abcdef"},
      {"soft break LF", "abc=\ndef", "abcdef"},
      {"hard breaks kept", "a\r\nb", "a\r\nb"},
      {"bad sequences kept", "=G1 =4", "=G1 =4"},
      {"lone equals at end", "x=", "x="},
      {"encoded equals", "a=3Db", "a=b"},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeQuotedPrintable(c.in), c.out) << c.name;
}

TEST(Latin1ToUtf8, EncodesHighBytes) {
  EXPECT_EQ(Latin1ToUtf8("Caf\xE9"), "Caf\xC3\xA9");
  EXPECT_EQ(Latin1ToUtf8("plain"), "plain");
}

}  // namespace
}  // namespace zvl
