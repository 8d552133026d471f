/*
 * Tests the editor behind the three profile dialogs, which share one table of rows: retrieval from
 * row 0, send from row 15 with the UNIX profile at row 30, and news from row 31. SetUp() picks the
 * kind and fills a working copy, LoadTab() turns a row into a page of control values, and
 * SaveTabToWork() writes a page back to the copy. Apply() stores the page on top, checks the
 * nicknames and then writes the rows of that kind to the program state. SetUp() must therefore
 * come before the other editor calls.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "config/profiles.h"
#include "core/language.h"
#include "core/state.h"
#include "support/state_fixture.h"

namespace zvl {
namespace {

// The language file is loaded for real because captions and messages are compared with its texts.
class ProfilesTest : public ::testing::Test {
 protected:
  ProfilesTest() {
    std::filesystem::copy_file(std::filesystem::path(ZVL_SOURCE_DIR) / "data" / "ZVLL-en.DAT",
                               fx.dir / "ZVLL-en.DAT");
    LoadLanguageFile();
  }
  test::StateFixture fx;
  ProfileEditor ed;
};

TEST_F(ProfilesTest, SetUpByKind) {
  auto& up = St().UserProf;
  // Row 0 is the first retrieval tab. Its nickname is trimmed and the " 1" in column 0 adds the
  // star, which gives "Home *".
  up[0][5] = "  Home ";
  up[0][0] = " 1";
  // Row 16 is send tab 1 (15 + 1), and send profiles keep the nickname in column 1 where retrieval
  // uses column 5.
  up[16][1] = "Work";
  up[30][0] = " 1";
  up[15][7] = " 3";
  up[33][5] = "";
  struct Case {
    ProfileKind kind;
    int tabs;
    std::string caption, section, tab0, tab1, tab2, last;
  };
  const Case cases[] = {
      {ProfileKind::Retrieval, 15, "Configuration - [Retrieval Profiles]", "Retrieval", "Home *",
       "2   ", "3   ", "15   "},
      {ProfileKind::Send, 16, "Configuration - [Send Profiles]", "Send", "1   ", "Work   ", "3   ",
       "UNI&X *"},
      {ProfileKind::News, 15, "Configuration - [News Profiles]", "News", "1   ", "2   ", "3   ",
       "15   "},
  };
  for (const auto& c : cases) {
    // The same editor is set up again for each kind, so nothing of the previous kind may remain in
    // tab count, captions or section.
    ed.SetUp(c.kind);
    EXPECT_EQ(ed.TabCount(), c.tabs);
    EXPECT_EQ(ed.WindowCaption(), c.caption);
    EXPECT_EQ(ed.Section(), c.section);
    EXPECT_EQ(ed.SetUpCaption(0), c.tab0);
    EXPECT_EQ(ed.SetUpCaption(1), c.tab1);
    EXPECT_EQ(ed.SetUpCaption(2), c.tab2);
    EXPECT_EQ(ed.SetUpCaption(c.tabs - 1), c.last);
  }
}

TEST_F(ProfilesTest, DefaultSendTabFromItsCell) {
  // Whole numbers from 0 to 14 are accepted. 15 would be the UNIX tab, which cannot be the
  // default, so it falls back to 0 like negative, fractional, empty and non-numeric cells.
  const std::pair<const char*, int> cases[] = {{" 3", 3}, {"", 0},    {" 14", 14}, {" 15", 0},
                                               {"-1", 0}, {"2.5", 0}, {"abc", 0}};
  for (const auto& [cell, tab] : cases) {
    St().UserProf[15][7] = cell;
    ed.SetUp(ProfileKind::Send);
    EXPECT_EQ(ed.DefaultSendTab(), tab) << cell;
  }
}

TEST_F(ProfilesTest, CaptionRule) {
  // The last argument is the tab number counted from 1, used when the nickname is empty. A profile
  // that is switched off gets three blanks where an active one gets a blank and a star.
  EXPECT_EQ(TabCaption("", 0, 4), "4   ");
  EXPECT_EQ(TabCaption("", 1, 4), "4 *");
  EXPECT_EQ(TabCaption("  ", 1, 4), " *");  // only spaces: an empty label until OK
  EXPECT_EQ(TabCaption(" Anon ", 0, 1), "Anon   ");
  EXPECT_EQ(UnixSetUpCaption(0), "UNI&X   ");
  EXPECT_EQ(UnixClickCaption(false), "UNI&X");
  EXPECT_EQ(UnixClickCaption(true), "UNI&X *");
  // The caption goes into the button text as it stands, with its mark.
  EXPECT_EQ(OkCaption("Work *"), "&OK  [Work *]");
}

TEST_F(ProfilesTest, RetrievalTabReadsAndWritesItsColumns) {
  auto& row = St().UserProf[2];
  // Columns 0 to 2 and 15 feed the check boxes, 3 and 4 the option pair, 5 to 12 and 16 the texts,
  // and 13 and 14 the lists.
  row = {"1",    " 7",     "0",  "True",  "True",   "nick", "pop.example:995",
         "user", "secret", "10", "/mail", "a\r\nb", "spam", " 9",
         " 2",   " 1",     "300"};
  ed.SetUp(ProfileKind::Retrieval);
  ProfilePage p = ed.LoadTab(2);
  EXPECT_EQ(p.chk, (std::array<int, 4>{1, 0, 0, 1}));  // " 7" is no check value
  // Both option columns say "True", but one option of a pair can be set; the second wins.
  EXPECT_FALSE(p.opt[0]);
  EXPECT_TRUE(p.opt[1]);
  EXPECT_EQ(p.txt[3], "secret");
  EXPECT_EQ(p.txt[8], "300");
  EXPECT_EQ(p.cbo, (std::array<int, 2>{0, 2}));  // index 9 is beyond the list
  p.txt[0] = "  nick2 ";
  ed.SaveTabToWork(2, p);
  const auto& w = ed.WorkProfiles[2];
  // Saving writes cleaned values: "1" becomes " 1", the invalid " 7" becomes " 0", and the
  // contradictory option pair becomes False and True.
  EXPECT_EQ(w[0], " 1");
  EXPECT_EQ(w[1], " 0");
  EXPECT_EQ(w[3], "False");
  EXPECT_EQ(w[4], "True");
  EXPECT_EQ(w[5], "nick2");
  // The nickname is trimmed on saving, while the multi-line text below keeps its line break.
  EXPECT_EQ(w[11], "a\r\nb");
  EXPECT_EQ(w[13], " 0");
  EXPECT_EQ(w[14], " 2");
  EXPECT_EQ(w[15], " 1");
}

TEST_F(ProfilesTest, FolderOptionUnlessFileIsExactlyTrue) {
  St().UserProf[31][4] = "true";
  St().UserProf[30][2] = "True";
  ed.SetUp(ProfileKind::News);
  // The cell holds "true" in lower case, which does not count as True, so the folder option is
  // chosen.
  EXPECT_TRUE(ed.LoadTab(0).opt[0]);
  ed.SetUp(ProfileKind::Send);
  ProfilePage unix = ed.LoadTab(kUnixTab);
  EXPECT_TRUE(unix.opt[1]);
  ed.SaveTabToWork(kUnixTab, unix);
  // Both columns of the pair are written, so the empty first cell becomes an explicit "False".
  EXPECT_EQ(ed.WorkProfiles[30][1], "False");
  EXPECT_EQ(ed.WorkProfiles[30][2], "True");
}

// Saving must change just the columns that have controls. Column 7 matters most: in row 15 it
// holds the default send tab.
TEST_F(ProfilesTest, SendTabKeepsColumnsItHasNoControlFor) {
  auto& row = St().UserProf[20];
  row[7] = "x";
  row[10] = "kept";
  ed.SetUp(ProfileKind::Send);
  ProfilePage p = ed.LoadTab(5);
  p.txt[2] = " From: a@b ";
  p.chk[2] = 1;
  ed.SaveTabToWork(5, p);
  EXPECT_EQ(ed.WorkProfiles[20][3], "From: a@b");
  EXPECT_EQ(ed.WorkProfiles[20][9], " 1");
  EXPECT_EQ(ed.WorkProfiles[20][7], "x");
  EXPECT_EQ(ed.WorkProfiles[20][10], "kept");
}

TEST_F(ProfilesTest, EnableRules) {
  ProfilePage p;
  // The first box switches the whole profile and the second the minutes field; the size field
  // stays closed until the fourth box is ticked.
  p.chk = {1, 1, 0, 0};
  p.cbo = {2, 0};
  ProfileEnables e = EnablesOf(kPagePop, p);
  EXPECT_TRUE(e.profile);
  EXPECT_TRUE(e.minutes);
  EXPECT_FALSE(e.size);
  EXPECT_TRUE(e.filterText);
  EXPECT_FALSE(e.secondText);
  p.chk[0] = 0;
  e = EnablesOf(kPagePop, p);
  // With the profile switched off its dependent fields close too, although their own box and list
  // are unchanged.
  EXPECT_FALSE(e.profile || e.minutes || e.filterText);
  p.chk = {1, 0, 0, 1};
  p.cbo = {1, 1};
  e = EnablesOf(kPagePop, p);
  EXPECT_TRUE(e.size && e.secondText);
  EXPECT_FALSE(e.minutes || e.filterText);
  e = EnablesOf(kPageNntp, ProfilePage{{1, 1, 0, 0}, {}, {}, {}});
  EXPECT_TRUE(e.profile && e.minutes);
}

struct DuplicateCase {
  const char* name;
  ProfileKind kind;
  std::vector<std::pair<int, std::string>> nicknames;  // tab (0-based), nickname
  // Counted from 0, the lower tab of the clashing pair, or -1 if the nicknames are unique. The
  // test uses its sign to decide whether Apply() must refuse.
  int duplicate;
};

// GoogleTest finds this overload by argument type and prints the case name in failure messages
// instead of raw bytes.
void PrintTo(const DuplicateCase& c, std::ostream* os) { *os << c.name; }

class DuplicateTest : public ProfilesTest, public ::testing::WithParamInterface<DuplicateCase> {};

TEST_P(DuplicateTest, FoundAmongTheKindsProfiles) {
  const auto& c = GetParam();
  ed.SetUp(c.kind);
  // Nicknames go into the working copy before LoadTab() below. Apply() writes the page on top back
  // over its row, so a page loaded earlier would wipe out the nickname of tab 0.
  for (const auto& [tab, nick] : c.nicknames)
    ed.WorkProfiles[ed.RowOf(tab)][ed.NicknameColumn()] = nick;
  const int onTop = 0;
  const bool ok = ed.Apply(onTop, ed.LoadTab(onTop));
  EXPECT_EQ(ok, c.duplicate < 0);
  if (c.duplicate >= 0) {
    ASSERT_EQ(fx.ui.asked.size(), 1u);
    EXPECT_EQ(fx.ui.asked[0].text, Lang(LangId::ProfileNicknamesNotUnique));
    EXPECT_EQ(fx.ui.asked[0].title, Lang(LangId::ProgramName));
    EXPECT_EQ(fx.ui.asked[0].style, mb::Critical);
  }
}

// An empty nickname counts as its tab number, so "3" on tab 0 clashes with the empty tab 2. Blanks
// around the name, letter case and ampersands are ignored: "&Home" equals "Ho&me". UNIX is taken
// among send profiles alone.
INSTANTIATE_TEST_SUITE_P(
    Nicknames, DuplicateTest,
    ::testing::Values(
        DuplicateCase{"AllEmptyBecomeTheirNumbers", ProfileKind::Retrieval, {}, -1},
        DuplicateCase{"NumberOfAnotherEmptyTab", ProfileKind::Retrieval, {{0, "3"}}, 0},
        DuplicateCase{"NumberWithBlanks", ProfileKind::News, {{4, " 3 "}}, 2},
        DuplicateCase{"LetterCase", ProfileKind::News, {{1, "Anon"}, {7, "ANON"}}, 1},
        DuplicateCase{"Ampersands", ProfileKind::Send, {{0, "&Home"}, {9, "Ho&me"}}, 0},
        DuplicateCase{"DisabledProfilesCount", ProfileKind::Retrieval, {{3, "a"}, {14, "A"}}, 3},
        DuplicateCase{"UnixAmongSendProfiles", ProfileKind::Send, {{2, "uNiX"}}, 2},
        DuplicateCase{"UnixAsRetrievalNickname", ProfileKind::Retrieval, {{2, "UNIX"}}, -1},
        DuplicateCase{"UnixAsNewsNickname", ProfileKind::News, {{2, "Unix"}}, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProfilesTest, UnixTabIsRefusedAsTheDefault) {
  ed.SetUp(ProfileKind::Send);
  EXPECT_TRUE(ed.OkFirstStep(3));
  // OK makes the send tab on top the default profile, so the UNIX tab has to be refused before
  // anything is stored.
  EXPECT_FALSE(ed.OkFirstStep(kUnixTab));
  ASSERT_EQ(fx.ui.asked.size(), 1u);
  EXPECT_EQ(fx.ui.asked[0].text, Lang(LangId::UnixProfileNotDefault));
  EXPECT_EQ(fx.ui.asked[0].style, mb::OKOnly | mb::Critical);
  ed.SetUp(ProfileKind::News);
  // The rule belongs to send profiles; for news the same tab number passes.
  EXPECT_TRUE(ed.OkFirstStep(kUnixTab));
}

TEST_F(ProfilesTest, OkWritesOnlyTheRowsOfItsKind) {
  auto& up = St().UserProf;
  ed.SetUp(ProfileKind::Send);
  ProfilePage p = ed.LoadTab(4);
  p.txt[0] = " Mine ";
  p.chk[0] = 1;
  // Other code changes a retrieval and a news row while the dialog is open.
  up[0][6] = "changed.example";
  // Row 45 is the last news row, so this and row 0 lie on both sides of the send rows 15 to 30.
  up[45][6] = "news.example";
  ASSERT_TRUE(ed.Apply(4, p));
  // Send tab 4 is row 15 + 4 = 19.
  EXPECT_EQ(up[19][1], "Mine");
  EXPECT_EQ(up[19][0], " 1");
  EXPECT_EQ(up[15][7], " 4");  // the tab on top is the default send profile
  EXPECT_EQ(up[15][1], "1");   // empty nicknames are stored as their tab numbers
  EXPECT_EQ(up[29][1], "15");
  EXPECT_EQ(up[0][6], "changed.example");
  EXPECT_EQ(up[45][6], "news.example");
  // The empty retrieval nickname stays empty: numbers are filled in for the kind being saved, not
  // for the whole table.
  EXPECT_EQ(up[0][5], "");
}

// The reset acts on the stored position directly, without waiting for OK, so closing the dialog
// with Cancel afterwards does not bring it back.
TEST_F(ProfilesTest, ResetIndexEmptiesTheNewsPositionsAtOnce) {
  St().PData[PD::NewsPositionFirst + 4] = "alt.test 1234";
  ed.SetUp(ProfileKind::News);
  fx.ui.msgBoxAnswers = {mb::Cancel};
  EXPECT_FALSE(ed.ResetNewsIndex(4));
  // Refusing the question must leave the position untouched.
  EXPECT_EQ(St().PData[PD::NewsPositionFirst + 4], "alt.test 1234");
  fx.ui.msgBoxAnswers = {mb::OK};
  EXPECT_TRUE(ed.ResetNewsIndex(4));
  EXPECT_EQ(St().PData[PD::NewsPositionFirst + 4], "");
  // Entry 0 is the question answered with Cancel, entry 1 the one answered with OK.
  EXPECT_EQ(fx.ui.asked[1].text, Lang(LangId::AskResetNewsIndex));
  EXPECT_EQ(fx.ui.asked[1].title, Lang(LangId::ResetIndex));
  EXPECT_EQ(fx.ui.asked[1].style, mb::OKCancel);
  // The emptied position is also saved to disk at once.
  EXPECT_TRUE(std::filesystem::exists(fx.dir / "ZVLData.DAT"));
}

}  // namespace
}  // namespace zvl
