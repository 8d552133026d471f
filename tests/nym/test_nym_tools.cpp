// Export Subject and its submenu: what reaches the news profile, and what the user is told.
#include <gtest/gtest.h>

#include "core/state.h"
#include "core/user_prof_cells.h"
#include "nym/nym_editor.h"
#include "nym/nym_tools.h"
#include "support/state_fixture.h"

namespace zvl {
namespace {

constexpr int kRow = UserProfRow::NewsFirst + 2;  // item 2

// The tests fill the editor's fields by hand, export to item 2 and read that profile's cells and
// the last message. The installed checker saves nothing; it records each request, so checks tells
// how often a save was asked for.
class ExportSubjectTest : public ::testing::Test {
 protected:
  ExportSubjectTest() {
    St().LangText[LangId::ReplyBlockSubjectAdded] = "Exported";
    St().LangText[LangId::NoSubjectToExport] = "No subject";
    fx.checker.Install([this](const std::string& s, bool noSave, bool) {
      // The suffix makes a call that asks for no saving differ from a normal one when the lists
      // are compared.
      checks.push_back(s + (noSave ? " nosave" : ""));
      return true;
    });
    St().UserProf[kRow][NewsCol::Name] = "Home";
    // Exporting is possible from this tab; on the Account tab CanExportSubject returns false even
    // with a subject.
    e.tabNym = NymTab::ReplyBlocks;
  }
  // The shown block: the nym server, then remailer hops with their directives.
  void Hops(const std::vector<std::string>& directives) {
    e.lstRemailers = {"Nym-Server"};
    e.HopDirectives.fill("");
    for (std::size_t h = 0; h < directives.size(); ++h) {
      e.lstRemailers.push_back("hop" + std::to_string(h));
      // Index 0 belongs to the nym server, so the first remailer's directives go to index 1.
      e.HopDirectives[h + 1] = directives[h];
    }
    // The empty closing line is part of the list, so the last hop is the line before it.
    e.lstRemailers.push_back("");
  }
  std::string& Saves() { return St().UserProf[kRow][NewsCol::SaveList]; }
  std::string& Groups() { return St().UserProf[kRow][NewsCol::Newsgroups]; }
  // Needs at least one message shown before, since back() on an empty vector is undefined.
  const std::string& LastShown() const { return fx.ui.asked.back().text; }

  test::StateFixture fx;
  NymEditor e;
  std::vector<std::string> checks;
};

TEST_F(ExportSubjectTest, LastHopKeyMakesAnEsubEntryAddedOnceAndNeverShown) {
  // The key comes from the last hop and loses its outer blanks, as does the subject: "  sesame "
  // gives "% sesame".
  Hops({"Anon-To: $next\r\n", "Encrypt-Subject:  sesame \r\nAnon-To: x\r\n"});
  e.txtXHeaders = "SUBJECT:  my replies \r\nNewsgroups: alt.anonymous.messages\r\n";
  Saves() = "older";  // a list without its final CR LF gets one first
  ASSERT_TRUE(CanExportSubject(e));
  ExportSubject(e, 2);
  // The second export finds both lines present and adds neither, yet it asks for a save again,
  // which is why checks holds "News" twice.
  ExportSubject(e, 2);
  EXPECT_EQ(Saves(), "older\r\nEsub: my replies % sesame\r\n");
  EXPECT_EQ(Groups(), "alt.anonymous.messages\r\n");
  EXPECT_EQ(
      LastShown(),
      "Exported\r\rHome:\r\r    Esub: my replies % ***Passphrase***\r\ralt.anonymous.messages\r");
  EXPECT_EQ(LastShown().find("sesame"), std::string::npos);
  EXPECT_EQ(fx.ui.asked.back().style, mb::OKOnly | mb::Information);
  EXPECT_EQ(checks, (std::vector<std::string>{"News", "News"}));
}

TEST_F(ExportSubjectTest, NymServerAloneGivesTheBareSubject) {
  Hops({});
  // A key on the nym server's own line does not count, so the subject is exported without the
  // "Esub:" form.
  e.HopDirectives[0] = "Encrypt-Subject: ignored\r\n";
  e.txtXHeaders = "Subject: plain\r\n";
  ExportSubject(e, 2);
  EXPECT_EQ(Saves(), "plain\r\n");
  EXPECT_EQ(Groups(), "");
}

// Lines are compared whole: an entry or group that is only part of a longer line is added.
TEST_F(ExportSubjectTest, GroupsAreSplitTrimmedAndAddedOnceInOrder) {
  Hops({"Anon-To: x\r\n"});
  Saves() = "my plain\r\n";
  // The list has no final CR LF, so one must be added first or the new group would join "xa". From
  // "a,b, ,c" the blank part is dropped and b is already there, which leaves a and c.
  Groups() = "b\r\nxa";
  e.txtXHeaders = "Subject: plain\r\nNewsgroups: a,b, ,c\r\n";
  ExportSubject(e, 2);
  EXPECT_EQ(Saves(), "my plain\r\nplain\r\n");
  EXPECT_EQ(Groups(), "b\r\nxa\r\na\r\nc\r\n");
}

TEST_F(ExportSubjectTest, PostToDestinationStandsInForAMissingNewsgroupsLine) {
  // The destination counts as a newsgroup only under Post-To, in any case, and only if the headers
  // name no group themselves.
  struct Case {
    std::string headers, toHead, groups;
  } cases[] = {
      {"Subject: s\r\n", "Post-To:", "alt.test\r\n"},
      {"Subject: s\r\nNewsgroups: \r\n", "post-to:", "alt.test\r\n"},  // the default empty line
      {"Subject: s\r\n", "Anon-To:", ""},
      {"Subject: s\r\nNewsgroups: alt.own\r\n", "Post-To:", "alt.own\r\n"},
  };
  Hops({"Anon-To: x\r\n"});
  for (const auto& c : cases) {
    // Exporting appends, so groups left by the previous row would spoil the comparison.
    Groups().clear();
    e.txtXHeaders = c.headers;
    e.cboToHead = c.toHead;
    e.cboTo = " alt.test ";
    ExportSubject(e, 2);
    EXPECT_EQ(Groups(), c.groups) << c.headers << c.toHead;
  }
}

TEST_F(ExportSubjectTest, WithoutASubjectNothingChanges) {
  // A subject made of blanks counts as no subject at all.
  for (const char* headers : {"Newsgroups: a\r\n", "Subject:   \r\nNewsgroups: a\r\n"}) {
    e.txtXHeaders = headers;
    EXPECT_FALSE(CanExportSubject(e));
    ExportSubject(e, 2);
    EXPECT_EQ(LastShown(), "No subject");
  }
  EXPECT_EQ(Saves(), "");
  EXPECT_EQ(Groups(), "");
  EXPECT_TRUE(checks.empty());
  // With a valid subject in place, the tab alone must be what turns the command off.
  e.txtXHeaders = "Subject: s\r\n";
  e.tabNym = NymTab::Account;
  EXPECT_FALSE(CanExportSubject(e));
}

TEST_F(ExportSubjectTest, NoSaveWhileTheSettingsCheckRuns) {
  e.txtXHeaders = "Subject: s\r\n";
  St().SettingsCheckRunning = true;
  ExportSubject(e, 2);
  // The entry is still written to the profile; only the save is left out while the check runs.
  EXPECT_EQ(Saves(), "s\r\n");
  EXPECT_TRUE(checks.empty());
}

TEST_F(ExportSubjectTest, SubmenuShowsProfilesWithAServerOrOnlyNone) {
  // Takes back the name set by the constructor. What makes a profile appear is its server, as the
  // nameless one below shows.
  St().UserProf[kRow][NewsCol::Name] = "";
  ExportMenu menu = BuildExportMenu();
  EXPECT_EQ(menu[0].caption, "None");
  EXPECT_TRUE(menu[0].visible);
  EXPECT_FALSE(menu[0].enabled || menu[0].checked);
  for (int k = 1; k < kExportMenuItems; ++k) EXPECT_FALSE(menu[k].visible) << k;

  St().UserProf[kRow][NewsCol::Server] = "news.example:119";
  // The leading blank must not matter: " 1" still reads as ticked.
  St().UserProf[kRow][NewsCol::Enabled] = " 1";
  St().UserProf[UserProfRow::NewsFirst][NewsCol::Server] = "other";
  St().UserProf[UserProfRow::NewsFirst][NewsCol::Name] = "Work";
  menu = BuildExportMenu();
  EXPECT_EQ(menu[0].caption, "Work");
  EXPECT_FALSE(menu[0].checked);
  EXPECT_EQ(menu[2].caption, "NNTP 34");
  EXPECT_TRUE(menu[2].checked && menu[2].visible && menu[2].enabled);
  // Item 1 stays hidden between two visible ones. Items keep their positions, so an item's number
  // still leads to its own profile row.
  EXPECT_FALSE(menu[1].visible);
}

}  // namespace
}  // namespace zvl
