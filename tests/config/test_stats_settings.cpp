// The statistics settings: the cache-size box and the bookmark list being edited.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/stats_settings.h"
#include "core/state.h"
#include "support/state_fixture.h"

namespace zvl {
namespace {

// Only the whole numbers 1 to 4 select their own entry, with or without a leading blank. Anything
// else gives entry 0, and 2.5 is not rounded to a neighbour.
TEST(StatsSettings, TheCacheBoxShowsTheSizeTheBrowserUses) {
  struct Case {
    const char* cell;
    int index;
  } cases[] = {{"", 0},   {"7", 0}, {"-1", 0}, {"2.5", 0}, {" 0", 0},
               {" 1", 1}, {"2", 2}, {" 3", 3}, {" 4", 4}};
  for (const auto& c : cases) EXPECT_EQ(CacheBoxIndex(c.cell), c.index) << "\"" << c.cell << "\"";

  test::StateFixture fx;
  St().Cnf[CnfSec::Stats][CnfStats::CacheSize] = "";
  StatsSettings s = LoadStatsSettings();
  StoreStatsSettings(s);
  EXPECT_EQ(St().Cnf[CnfSec::Stats][CnfStats::CacheSize],
            " 0");  // OK keeps the size the browser used
  // rfind with position 0 can match only at the start, so this is a prefix test.
  for (const auto& p : ProxyPresets()) EXPECT_EQ(p.rfind("http://127.0.0.1:", 0), 0u) << p;
}

// A list of titles "a", "b", ... with the addresses "u" + title.
BookmarkEditor Titles(const std::string& titles) {
  // The fixture lasts only until this function returns. The editor has loaded the list by then and
  // is returned by value, so callers can edit it without any program state and set up a fixture of
  // their own later.
  test::StateFixture fx;
  for (std::size_t i = 0; i < titles.size(); ++i) {
    St().Bookmarks[i][0] = std::string(1, titles[i]);
    St().Bookmarks[i][1] = "u" + std::string(1, titles[i]);
  }
  BookmarkEditor e;
  e.Load();
  return e;
}

// Writes the list as "a=ua b=ub", so that one comparison covers the order and the pairing of
// titles with addresses.
std::string Shown(const BookmarkEditor& e) {
  std::string out;
  for (std::size_t i = 0; i < e.titles.size(); ++i)
    out += e.titles[i] + "=" + e.urls[i] + (i + 1 < e.titles.size() ? " " : "");
  return out;
}

struct BookmarkCase {
  const char* name;
  std::string titles;
  int select;              // clicked first (-1: none)
  std::string title, url;  // typed into the boxes afterwards
  char command;            // N new, D delete, U up, W down, S select 0
  std::string list;        // titles and addresses afterwards
  int selected;
  std::string boxTitle, boxUrl;
};
void PrintTo(const BookmarkCase& c, std::ostream* os) { *os << c.name; }

class BookmarkCommands : public ::testing::TestWithParam<BookmarkCase> {};

TEST_P(BookmarkCommands, EditTheList) {
  const auto& c = GetParam();
  BookmarkEditor e = Titles(c.titles);
  e.Select(c.select);
  // When both texts of a case are empty the boxes keep what Select put there. As soon as one is
  // given both are set, which is how a case can blank the address alone.
  if (!c.title.empty() || !c.url.empty()) {
    e.title = c.title;
    e.url = c.url;
  }
  switch (c.command) {
    // New also returns true when a blank address makes it add nothing. False is kept for a full
    // list, as the capacity test shows.
    case 'N': EXPECT_TRUE(e.New()); break;
    case 'D': e.Delete(); break;
    case 'U': e.Up(); break;
    case 'W': e.Down(); break;
    default: e.Select(0); break;
  }
  EXPECT_EQ(Shown(e), c.list);
  EXPECT_EQ(e.selected, c.selected);
  EXPECT_EQ(e.title, c.boxTitle);
  EXPECT_EQ(e.url, c.boxUrl);
}

// New inserts before the selected bookmark and selects the new one, so the index stays 1 in the
// first case. It takes the typed text untrimmed and does not write it into the bookmark selected
// before. Up does write the boxes back, trimmed, before it moves: " C " at index 2 becomes C at
// index 1. An edit whose address is blank is dropped whole, so the title B2 is lost as well.
INSTANTIATE_TEST_SUITE_P(
    Cases, BookmarkCommands,
    ::testing::Values(
        BookmarkCase{"NewBeforeTheSelected", "ab", 1, "n", "un", 'N', "a=ua n=un b=ub", 1, "n",
                     "un"},
        BookmarkCase{"NewAppendedWithoutSelection", "ab", -1, "n", "un", 'N', "a=ua b=ub n=un", 2,
                     "n", "un"},
        BookmarkCase{"NewKeepsTheSelectedBookmarkUnchanged", "ab", 0, " n ", "un", 'N',
                     " n =un a=ua b=ub", 0, " n ", "un"},
        BookmarkCase{"NewWithoutAddressAddsNothing", "ab", -1, "n", " ", 'N', "a=ua b=ub", -1, "n",
                     " "},
        BookmarkCase{"DeleteSelectsTheNext", "abc", 1, "", "", 'D', "a=ua c=uc", 1, "c", "uc"},
        BookmarkCase{"DeleteTheLastLeavesNothingSelected", "ab", 1, "", "", 'D', "a=ua", -1, "",
                     ""},
        BookmarkCase{"UpCommitsAndMoves", "abc", 2, " C ", " uC ", 'U', "a=ua C=uC b=ub", 1, "C",
                     "uC"},
        BookmarkCase{"UpOnTheFirstChangesNothing", "abc", 0, "", "", 'U', "a=ua b=ub c=uc", 0, "a",
                     "ua"},
        BookmarkCase{"DownOnTheLastChangesNothing", "abc", 2, "", "", 'W', "a=ua b=ub c=uc", 2, "c",
                     "uc"},
        BookmarkCase{"DownMoves", "abc", 0, "", "", 'W', "b=ub a=ua c=uc", 1, "a", "ua"},
        BookmarkCase{"ClickingElsewhereKeepsAnEditedTitle", "ab", 1, "B2", "ub", 'S', "a=ua B2=ub",
                     0, "a", "ua"},
        BookmarkCase{"ABlankedAddressIsDropped", "ab", 1, "B2", "", 'S', "a=ua b=ub", 0, "a",
                     "ua"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Bookmarks, The201stCanBeAddedAndThe202ndIsRefused) {
  test::StateFixture fx;
  BookmarkEditor e;
  e.Load();
  for (int i = 0; i < BookmarkEditor::kCapacity; ++i) {
    // Clearing the selection makes New append. The bookmark just added is selected, so without
    // this line the next would go in front of it and t200 would not end up in row 200.
    e.Select(-1);
    e.title = "t" + std::to_string(i);
    e.url = "u";
    ASSERT_TRUE(e.New());
  }
  EXPECT_EQ(e.titles.size(), 201u);
  // The boxes still hold the last title and address, so the refusal comes from the full list and
  // not from a missing address.
  EXPECT_FALSE(e.New());
  EXPECT_EQ(e.titles.size(), 201u);
  e.Store();
  EXPECT_EQ(St().Bookmarks[200][0], "t200");
}

TEST(Bookmarks, StoringAnEmptyListEmptiesEveryRow) {
  BookmarkEditor e = Titles("abc");
  while (!e.titles.empty()) {
    // Deleting the last row leaves nothing selected, so the first row is selected again before
    // each Delete.
    e.Select(0);
    e.Delete();
  }
  test::StateFixture fx;
  St().Bookmarks[0] = {"a", "ua"};
  // Rows 0 and 2 are filled with a gap between them. A store that stopped at the first empty row
  // would leave row 2 behind.
  St().Bookmarks[2] = {"c", "uc"};
  e.Store();
  for (const auto& row : St().Bookmarks) EXPECT_EQ(row[0] + row[1], "");
}

}  // namespace
}  // namespace zvl
