#include <gtest/gtest.h>

#include "core/main_window.h"
#include "core/state.h"
#include "support/state_fixture.h"

namespace zvl {
namespace {

class MainWindowTest : public ::testing::Test {
 protected:
  MainWindowTest() {
    LoadMainWindowModel();
    St().LangText[LangId::NewMessages] = "new messages";
    St().LangText[LangId::QueueTab] = "&Queue";
  }
  MainWindowModel& m() { return *St().main; }
  test::StateFixture fx;
};

TEST_F(MainWindowTest, LogLinesCarryTheTimeAndTheLogIsCutPast30000) {
  LogEvent("hello", 4, false, false);
  ASSERT_EQ(m().txtLog.size(), 2u + 6u + 5u);
  EXPECT_EQ(m().txtLog.substr(0, 2), "\r\n");
  EXPECT_EQ(m().txtLog[4], ':');
  EXPECT_EQ(m().txtLog.substr(7), " hello");

  // 29990 + an entry of 10 characters stays; 11 or more cuts at character 2000.
  const std::string filler(29990, 'x');
  m().txtLog = filler;
  LogEvent("ab", 4, false, false);  // 2 + 6 + 2 = 10
  EXPECT_EQ(m().txtLog.size(), 30000u);
  m().txtLog = filler;
  LogEvent("abc", 4, false, false);  // 11
  EXPECT_EQ(m().txtLog.substr(0, 6), "[...] ");
  EXPECT_EQ(m().txtLog.size(), 6u + (29990u - 1999u) + 11u);
}

TEST_F(MainWindowTest, PopUpsSwitchOffTheirCategoryAndKeepAnsweredErrorsOutOfTheLog) {
  // The check box comes back ticked: category 2 goes off, the others stay on.
  TimedBoxAnswer ticked;
  ticked.button = 1;
  ticked.answered = true;
  ticked.checkValue = 1;
  fx.ui.timedAnswers.push_back(ticked);
  LogEvent("retrieved", 2, true, false);
  EXPECT_EQ(St().PData[PD::PopUpFirst + 2], "False");
  EXPECT_EQ(St().PData[PD::PopUpFirst + 1], "");
  LogEvent("again", 2, true, false);
  EXPECT_EQ(fx.ui.Count("TimedMsgBox"), 1);  // no pop-up once switched off
  EXPECT_EQ(fx.ui.asked[0].timed.seconds, 30);

  // An error answered with OK stays out of the error log.
  TimedBoxAnswer ok;
  ok.answered = true;
  fx.ui.timedAnswers.push_back(ok);
  LogEvent("answered failure", 0, true, true);
  EXPECT_TRUE(St().ErrorLog.empty());
  EXPECT_FALSE(m().PictureErrorVisible);

  // One whose pop-up runs out (the script's default) does, and so does one without a pop-up.
  LogEvent("unanswered failure", 0, true, true);
  LogEvent("silent failure", 4, false, true);
  EXPECT_NE(St().ErrorLog.find("unanswered failure"), std::string::npos);
  EXPECT_NE(St().ErrorLog.find("silent failure"), std::string::npos);
  EXPECT_TRUE(m().PictureErrorVisible);
  EXPECT_EQ(m().icon, "Error");
}

TEST_F(MainWindowTest, StatusShowsNewMessagesAndIconFollowsItsOrder) {
  St().NewMessageCount = 3;
  std::string text;
  SetStatus(text, "second");
  EXPECT_EQ(text, "3 new messages.");
  EXPECT_EQ(m().barStat, "3 new messages.");
  EXPECT_EQ(m().icon, "MainFlag");

  St().NetBusy[0] = 1;
  m().PictureErrorVisible = true;
  St().DecryptRunning = true;
  St().DecryptQueueCount = 2;
  SetStatus(St().StatusText, St().StatusText2);
  EXPECT_EQ(m().icon, "NetFlag");
  St().NetBusy[0] = 0;
  SetStatus(St().StatusText, St().StatusText2);
  EXPECT_EQ(m().icon, "DecFlag");
  St().DecryptQueueCount = 0;
  St().NewMessageCount = 0;
  SetStatus("", "only second");
  EXPECT_EQ(m().icon, "Error");
  EXPECT_EQ(m().barStat, "only second");
}

TEST_F(MainWindowTest, ListsComeFromSettings) {
  RefreshMainLists("");
  ASSERT_EQ(m().cboPatternList[0].size(), 7u);
  EXPECT_EQ(m().cboPatternList[1][6], "All (*.*)");
  EXPECT_EQ(St().PData[PD::ExplorePatterns], kBuiltInPatterns);
  EXPECT_EQ(m().fontSize, 8);

  std::string many;
  for (int i = 0; i < 150; ++i) many += "P" + std::to_string(i) + " (*.x)\r\n";
  St().PData[PD::ExplorePatterns] = many;
  St().PData[PD::FolderRoot] = "/home/u/books";
  St().PData[PD::RecentFolders] = "/a\r\n/home/u/books\r\n/b\r\n";
  St().Cnf[CnfSec::Global][CnfGlobal::FontStep] = "2";
  m().cboPatternText[0] = "typed (*.q)";
  RefreshMainLists("");
  EXPECT_EQ(m().cboPatternList[0].size(), 101u);
  EXPECT_EQ(m().cboPatternText[0], "typed (*.q)");
  EXPECT_EQ(m().cboRecentList, (std::vector<std::string>{"/home/u/books", "/a", "/b"}));
  EXPECT_EQ(m().fontSize, 10);
}

TEST_F(MainWindowTest, EmptySettingsRestoreToDefaults) {
  RestoreMainWindowFirst();
  ASSERT_EQ(m().lstQColumns.size(), 11u);
  for (int k = 0; k < 8; ++k) EXPECT_EQ(m().lstQColumns[k].width, 400);
  EXPECT_EQ(m().lstQColumns[8].width, 0);
  EXPECT_EQ(m().lstQColumns[0].text, "Profile*");
  for (bool on : m().mnuPopUp) EXPECT_TRUE(on);
  EXPECT_EQ(m().Left, 0);
  EXPECT_EQ(m().Width, 0);
  // Restoring the latency box asked for a send pass; before the first activation the
  // request waits and the timer stays off (start-up may still show its boxes).
  EXPECT_EQ(St().JobRequested[1], 1);
  EXPECT_FALSE(m().tmrSession.Enabled());
}

TEST_F(MainWindowTest, HiddenSortColumnsMarkTheirVisibleColumn) {
  struct Case {
    const char* cell;
    const char* marked;
  } cases[] = {{"8", "Created*"}, {"9", "Schedule*"}, {"10", "Size*"}, {"6", "To*"}};
  for (const auto& c : cases) {
    St().PData[PD::QueueSortKey] = c.cell;
    RestoreMainWindowFirst();
    int marks = 0;
    for (const auto& col : m().lstQColumns) marks += col.text.back() == '*';
    EXPECT_EQ(marks, 1) << c.cell;
    bool found = false;
    for (const auto& col : m().lstQColumns) found |= col.text == c.marked;
    EXPECT_TRUE(found) << c.cell;
  }
}

TEST_F(MainWindowTest, SaveAndRestoreRoundTrip) {
  auto& P = St().PData;
  P[1] = " 1200";
  P[2] = " 900";
  P[3] = " 8000";
  P[4] = " 6000";
  P[5] = " 2";
  P[6] = " 1";
  P[8] = "60";
  P[120] = "5";
  P[9] = " 1";
  P[52] = "3";
  RestoreMainWindowFirst();
  RefreshMainLists("");
  RestoreMainWindowSecond();
  EXPECT_EQ(m().WindowState, 2);
  EXPECT_TRUE(m().txtRLatentEnabled[0]);
  EXPECT_EQ(m().tabTags[1], "&Queue*");
  EXPECT_EQ(m().cboPatternText[1], "Messages (*.BK; *.txt)");
  EXPECT_EQ(m().filExplorePattern[1], "*.BK;*.txt");
  // An empty choice keeps the list's pattern and shows it in the combo.
  m().cboPatternText[1] = "  ";
  ClickPattern(1);
  EXPECT_EQ(m().filExplorePattern[1], "*.BK;*.txt");
  EXPECT_EQ(m().cboPatternText[1], "*.BK;*.txt");

  // Closing maximized keeps the last normal placement and stores " 2".
  m().Left = 99999;
  for (int i = 0; i < 40; ++i) m().cboRecentList.push_back("/f" + std::to_string(i));
  SaveMainWindow();
  EXPECT_EQ(P[1], " 1200");
  EXPECT_EQ(P[5], " 2");
  EXPECT_EQ(P[52], "3");
  EXPECT_EQ(P[44], " 400");
  EXPECT_EQ(P[6], " 1");
  EXPECT_EQ(P[120], "5");
  EXPECT_EQ(P[9], " 1");
  int lines = 0;
  for (char c : P[73]) lines += c == '\n';
  EXPECT_EQ(lines, 30);

  m().WindowState = 1;
  SaveMainWindow();
  EXPECT_EQ(P[5], " 1");
  m().WindowState = 0;
  SaveMainWindow();
  EXPECT_EQ(P[1], " 99999");
}

// What a user types in a pattern box filters the list, joins both boxes unless listed in any
// letter case (up to 50 entries), and is still there after a restart.
TEST_F(MainWindowTest, ATypedPatternFiltersAndJoinsBothBoxesUntilExit) {
  RefreshMainLists("");
  struct Step {
    int box;
    const char* typed;
    const char* filter;
    std::size_t entries;
  } steps[] = {{0, "Web pages (*.htm; *.html)", "*.htm;*.html", 8},
               {1, "  web PAGES (*.htm; *.html) ", "*.htm;*.html", 8},
               {1, "*.zz; *.yy", "*.zz;*.yy", 9},  // no "(": the entry is the filter
               {0, "Broken ()", "*.zz;*.yy", 10}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.typed);
    const auto k = static_cast<std::size_t>(step.box);
    if (step.box == 0) m().filExplorePattern[0] = "*.zz;*.yy";
    m().cboPatternText[k] = step.typed;
    ClickPattern(step.box);
    EXPECT_EQ(m().filExplorePattern[k], step.filter);
    EXPECT_EQ(m().cboPatternList[0].size(), step.entries);
    EXPECT_EQ(m().cboPatternList[1], m().cboPatternList[0]);
  }
  EXPECT_EQ(m().cboPatternList[0][8], "*.zz; *.yy");  // as typed

  SaveMainWindow();
  RefreshMainLists("");
  ASSERT_EQ(m().cboPatternList[0].size(), 10u);
  EXPECT_EQ(m().cboPatternList[1][7], "Web pages (*.htm; *.html)");

  while (m().cboPatternList[0].size() < 50) m().cboPatternList[0].push_back("x (*.x)");
  m().cboPatternText[0] = "Full (*.full)";
  ClickPattern(0);
  EXPECT_EQ(m().cboPatternList[0].size(), 50u);
  EXPECT_EQ(m().filExplorePattern[0], "*.full");
}

TEST_F(MainWindowTest, SchedulerRequestStartsAPassWithin100ms) {
  int passes = 0;
  m().tmrSession.OnTick = [&] {
    ++passes;
    m().tmrSession.SetEnabled(false);
  };
  m().Tag = "Loaded";
  RequestSchedulerJob(4);
  EXPECT_EQ(St().CurrentJob, 4);
  EXPECT_EQ(St().JobRequested[4], 1);
  fx.clock.AdvanceMs(99);
  EXPECT_EQ(passes, 0);
  fx.clock.AdvanceMs(1);
  EXPECT_EQ(passes, 1);

  // -1 (Disable Auto Functions) makes the next pass start at job 0 and requests nothing.
  St().JobRequested = {};
  RequestSchedulerJob(-1);
  EXPECT_EQ(St().CurrentJob, -1);
  EXPECT_EQ(St().JobRequested, decltype(St().JobRequested){});
  fx.clock.AdvanceMs(100);
  EXPECT_EQ(passes, 2);
}

}  // namespace
}  // namespace zvl
