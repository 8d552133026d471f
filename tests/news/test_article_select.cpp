/*
 * Checks how articles of a newsgroup are chosen for download, from single patterns up to whole
 * lists. Header scan lines fill an ArticleTable by article number; SelectArticles then tests each
 * row's subject, sender and line count against the save and don't-save lists and sets its selected
 * mark. The tests mostly fill a small table by hand, run the selection and compare the marks as a
 * string of digits, one per row. Patterns match the whole text, and a broken one throws
 * PatternError when it is tested. The encrypted subject test also needs the VESKOR library, found
 * through the shared state's AppDir.
 */
#include <gtest/gtest.h>

#include "core/state.h"
#include "core/veskor.h"
#include "news/article_select.h"

namespace zvl {
namespace {

// One case of the pattern table. The name becomes part of the test's name, so it must be unique
// and made of letters, digits or underscores.
struct LikeRow {
  const char* name;
  const char* pattern;
  const char* text;
  bool match;
};
// googletest finds this by argument type and shows the case by its name; otherwise it would print
// the bytes of the struct.
void PrintTo(const LikeRow& r, std::ostream* os) { *os << r.name; }

class Like : public testing::TestWithParam<LikeRow> {};

TEST_P(Like, WholeTextAgainstWholePattern) {
  const auto& r = GetParam();
  EXPECT_EQ(LikePattern(r.pattern).Matches(r.text), r.match) << r.pattern << " / " << r.text;
}

// The bracket cases are the least obvious. In "[[]x]" the list holds just "[", and "x]" is
// literal, so it matches "[x]". The pattern "[x]" is a list of one character and can't match
// three.
INSTANTIATE_TEST_SUITE_P(Table, Like,
                         testing::Values(LikeRow{"QuestionIsOneCharacter", "h?llo", "hallo", true},
                                         LikeRow{"QuestionNeedsACharacter", "hello?", "hello",
                                                 false},
                                         LikeRow{"StarMatchesNothing", "*hello*", "hello", true},
                                         LikeRow{"StarInTheMiddle", "a*b*c", "axxbyyc", true},
                                         LikeRow{"StarBacktracks", "*ab", "aaab", true},
                                         LikeRow{"WholeFieldOnly", "hello", "hello world", false},
                                         LikeRow{"HashIsADigit", "part ##", "part 07", true},
                                         LikeRow{"HashIsNoLetter", "part #", "part x", false},
                                         LikeRow{"RangeList", "[a-c]x", "bx", true},
                                         LikeRow{"NegatedRange", "[!a-c]x", "bx", false},
                                         LikeRow{"NegatedRangeOther", "[!a-c]x", "dx", true},
                                         LikeRow{"LiteralBracket", "[[]x]", "[x]", true},
                                         LikeRow{"BracketAlwaysOpensAList", "[x]", "[x]", false},
                                         LikeRow{"TrailingBlankIsKept", "hello ", "hello", false},
                                         LikeRow{"HyphenAtTheEndIsLiteral", "[a-]", "-", true},
                                         LikeRow{"EmptyPatternEmptyText", "", "", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Building the pattern does not throw. Valid reports the fault early, and Matches throws once it
// is called.
TEST(Like, UnclosedBracketRaisesWhenTested) {
  LikePattern p("abc[de");
  EXPECT_FALSE(p.Valid());
  EXPECT_THROW(p.Matches("abcd"), PatternError);
}

// The text has no "b", so each way of sharing the 5000 letters among the stars fails. A matcher
// that tried them all would not finish in useful time.
TEST(Like, ManyStarsStayFast) {
  std::string text(5000, 'a');
  EXPECT_FALSE(LikePattern("*a*a*a*a*a*a*a*a*b").Matches(text));
}

// A table of scanned articles: subject, from, lines.
ArticleTable Table(std::initializer_list<std::tuple<const char*, const char*, int>> rows) {
  // Articles are numbered from 100, so five rows span 100 to 104. Fields and marks are reached by
  // the offset k from the first number, not by the number itself.
  ArticleTable t(100, 100 + static_cast<std::int64_t>(rows.size()) - 1);
  std::int64_t k = 0;
  for (const auto& [subject, from, lines] : rows) {
    t.ArticleFields(FieldSubject, k) = subject;
    t.ArticleFields(FieldFrom, k) = from;
    t.ArticleMarks(MarkLines, k) = lines;
    ++k;
  }
  return t;
}

// One digit per row in table order: "10100" means that the first and third are selected.
std::string Marks(const ArticleTable& t) {
  std::string s;
  for (const auto& [k, a] : t.Rows()) s += std::to_string(a.marks[MarkSelected]);
  return s;
}

// Rows have 10, 30, 5, 10 and 0 lines. With the range 5 to 20 the first and third remain, as both
// ends count as inside; the fourth is left out for its empty subject. With "from: *spammer*" in
// the don't-save list the second and fifth lose their marks, whatever the case of the letters.
TEST(SelectArticles, ListsAndLinesRange) {
  struct Row {
    const char* name;
    const char* save;
    const char* dontSave;
    std::int64_t min, max;
    const char* marks;
  } rows[] = {
      {"StarSelectsEveryCandidate", "*", "", 0, 10000000, "11101"},
      {"EmptySaveListSelectsNothing", "", "*", 0, 10000000, "00000"},
      {"DontSaveFromWinsInAnyCase", "*", "from: *spammer*", 0, 10000000, "10100"},
      {"SubjectPrefixMatchesTheWholeSubject", "subject: hello", "", 0, 10000000, "10000"},
      {"LeadingBlanksAreNoPartOfThePattern", "   *WORLD*", "", 0, 10000000, "01001"},
      {"LinesOutsideTheRangeNeverSelected", "*", "", 5, 20, "10100"},
      {"ZeroMaximumLeavesArticlesWithoutLines", "*", "", 0, 0, "00001"},
      {"DontSaveTestsOnlyWhatSaveMarked", "hello", "*", 0, 10000000, "00000"},
  };
  for (const auto& r : rows) {
    // Built anew for each case, since the selection writes its marks into the table.
    auto t = Table({{"Hello", "Alice <a@x>", 10},
                    {"big world", "SPAMMER <s@x>", 30},
                    {"other", "bob <b@x>", 5},
                    {"", "nobody", 10},  // expired: no subject in the scan
                    {"world", "Spammer@x", 0}});
    SelectArticles(t, r.save, r.dontSave, r.min, r.max, false);
    EXPECT_EQ(Marks(t), r.marks) << r.name;
  }
}

TEST(SelectArticles, UnclosedBracketEndsTheSelection) {
  auto t = Table({{"a", "", 1}});
  EXPECT_THROW(SelectArticles(t, "subject: [ab", "", 0, 10, false), PatternError);
}

// The star is the 202nd entry that isn't blank. It would match the article, so a mark of 0 shows
// that it was not read.
TEST(SelectArticles, OnlyTheFirst201EntriesCount) {
  std::string save;
  for (int i = 0; i < 201; ++i) save += "nomatch" + std::to_string(i) + "\r\n\r\n";
  save += "*\r\n";
  auto t = Table({{"x", "", 1}});
  SelectArticles(t, save, "", 0, 10, false);
  EXPECT_EQ(Marks(t), "0");
}

// An entry names the sender when it starts with "from:" in any case, after optional blanks. "from
// *" lacks the colon and "subject: from" has the word in its pattern, so neither calls for the
// extra scan.
TEST(SelectArticles, FromIsScannedOnlyWhenAListNamesIt) {
  EXPECT_TRUE(ListsNeedFrom("x\r\nFROM: *a*", ""));
  EXPECT_TRUE(ListsNeedFrom("", " From:b"));
  EXPECT_FALSE(ListsNeedFrom("from *", "subject: from"));
}

TEST(SelectArticles, EncryptedSubjects) {
  St().AppDir = ZVL_BIN_DIR;
  char esub[256] = {};
  ASSERT_EQ(ksEncryptSubject("meeting", "secret key", esub), 0) << "libVESKOR32 missing";
  std::string token = esub;
  // The length cases below depend on this: dropping the first character leaves 47 and adding "x"
  // makes 49. Neither is taken for an encrypted subject.
  ASSERT_EQ(token.size(), 48u);
  struct Row {
    const char* name;
    std::string subject;
    const char* entry;
    bool available;
    const char* marks;
  } rows[] = {
      {"Matches", token, "Esub: meeting % secret key", true, "1"},
      {"BlanksAroundPercentOptional", " " + token + "  ", "esub:meeting%secret key", true, "1"},
      {"WrongPassphrase", token, "esub: meeting % other key", true, "0"},
      {"NoPercentNeverMatches", token, "esub: meeting secret key", true, "0"},
      {"LibraryMissing", token, "esub: meeting % secret key", false, "0"},
      {"FortySevenCharacters", token.substr(1), "esub: meeting % secret key", true, "0"},
      {"FortyNineCharacters", token + "x", "esub: meeting % secret key", true, "0"},
  };
  for (const auto& r : rows) {
    ArticleTable t(1, 1);
    t.ArticleFields(FieldSubject, 0) = r.subject;
    // The last argument says whether the library can be used. With false the right passphrase
    // doesn't match either, and no error is raised.
    SelectArticles(t, r.entry, "", 0, 10, r.available);
    EXPECT_EQ(Marks(t), r.marks) << r.name;
  }
}

TEST(HeaderScan, LinesAreReadIntoTheRange) {
  // The table covers numbers 10 to 20, so article 12 is found at offset 2. Text after the first
  // blank is the field, and a second line for the same number replaces the first.
  ArticleTable t(10, 20);
  for (const char* line : {"10 first", "12 two  blanks ", "9 before", "21 after", "nonumber", "15",
                           "12 later wins", "x10 y"})
    ReadHeaderScanLine(line, FieldSubject, t);
  EXPECT_EQ(t.ArticleFields(FieldSubject, 0), "first");
  EXPECT_EQ(t.ArticleFields(FieldSubject, 2), "later wins");
  EXPECT_EQ(t.Rows().size(), 2u);  // "15" has no blank: number 0, outside the range
  // Field -1 reads the line count instead of a text. Halves go to the even neighbour (2.5 gives 2,
  // 3.5 gives 4), a word gives 0, and a number too large is held at 2147483647, the highest 32-bit
  // value.
  for (auto [line, lines] :
       std::initializer_list<std::pair<const char*, int>>{{"10 12", 12},
                                                          {"11 2.5", 2},
                                                          {"12 3.5", 4},
                                                          {"13 abc", 0},
                                                          {"14 99999999999", 2147483647}})
    ReadHeaderScanLine(line, -1, t);
  EXPECT_EQ(t.ArticleMarks(MarkLines, 0), 12);
  EXPECT_EQ(t.ArticleMarks(MarkLines, 1), 2);
  EXPECT_EQ(t.ArticleMarks(MarkLines, 2), 4);
  EXPECT_EQ(t.ArticleMarks(MarkLines, 3), 0);
  EXPECT_EQ(t.ArticleMarks(MarkLines, 4), 2147483647);
}

}  // namespace
}  // namespace zvl
