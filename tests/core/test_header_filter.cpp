#include "core/header_filter.h"

#include <gtest/gtest.h>

#include <string>

namespace zvl {
namespace {

struct FilterPatternCase {
  const char* text;
  const char* pattern;
  bool match;
};

TEST(HeaderPatternMatch, Table) {
  const FilterPatternCase cases[] = {
      {"", "", true},
      {"", "*", true},
      {"", "?", false},
      {"abc", "abc", true},
      {"abc", "ab", false},  // the whole text must match
      {"abc", "abcd", false},
      {"abc", "a*", true},
      {"abc", "*c", true},
      {"abc", "a*b*c", true},
      {"abc", "a*b*c*", true},
      {"ac", "a*b*c", false},
      {"abc", "a?c", true},
      {"ac", "a?c", false},
      {"a5c", "a#c", true},
      {"axc", "a#c", false},
      {"a\xd9"
       "c",
       "a#c", false},          // only ASCII digits
      {"[x]", "[[]x]", true},  // "[[]" is a literal bracket
      {"[x]", "[x]", true},    // a lone bracket matches itself
      {"xx]", "[[]x]", false},
      {"a*c", "a[[]c", false},
      {"Abc", "abc", false},  // case-sensitive: callers lower both sides
      {"mississippi", "*sip*", true},
      {"mississippi", "*issip*i", true},
      {"mississippi", "m*i*s*x", false},
      {"x\r\nsubject: win", "*\r\nsubject: win*", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(HeaderPatternMatch(c.text, c.pattern), c.match) << c.text << " / " << c.pattern;
}

TEST(HeaderFilterPattern, BracketsLowerCaseAndLineBreaks) {
  EXPECT_EQ(HeaderFilterPattern("[URGENT]"), "*[[]urgent]*");
  EXPECT_EQ(HeaderFilterPattern("^Subject: Win"), "*\r\nsubject: win*");
  EXPECT_EQ(HeaderFilterPattern("[[]"), "*[[][[]]*");  // stays a literal "[[]"
  EXPECT_TRUE(HeaderFilterMatches("a [[] b", "[[]"));
  EXPECT_FALSE(HeaderFilterMatches("a [ b", "[[]"));
}

// A filter of many stars against a long head that does not match must finish quickly
// (a backtracking matcher takes exponential time here).
TEST(HeaderPatternMatch, ManyStarsNoMatchFinishes) {
  const std::string head(4096, 'a');
  std::string filter;
  for (int i = 0; i < 60; ++i) filter += "a*";
  filter += "b";
  EXPECT_FALSE(HeaderFilterMatches(head, filter));
  EXPECT_TRUE(HeaderFilterMatches(head + "b", filter));
}

}  // namespace
}  // namespace zvl
