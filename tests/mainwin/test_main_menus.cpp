/*
 * Drives the main window's keyboard and menu commands and checks what they leave behind in the
 * shared application state: the file clipboard, the selected tab, the stored cells and the dialogs
 * asked for. The fixture puts fake program windows into that state, so a request for a dialog is
 * recorded and no window opens. Tests that need the main view or the PGP windows install further
 * fakes before they issue the command. The last test uses neither fixture nor state and checks the
 * layout arithmetic on plain numbers.
 */
#include "core/window_menus.h"
#include "explorer_fixture.h"
#include "mainwin/main_layout.h"
#include "mainwin/main_menus.h"
#include "pgp/key_choice.h"
#include "pgp/key_chooser.h"
#include "support/fake_key_windows.h"
#include "support/fake_main_window_view.h"
#include "support/fake_pgp_program_runner.h"
#include "support/fake_program_windows.h"

namespace zvl::test {
namespace {

// Bits of one shift state, joined with |: Ctrl+Shift is 3. The literal 4 used below is one more
// bit.
constexpr int kCtrl = 2, kShift = 1;

class MainMenus : public ExplorerTest {
 protected:
  void SetUp() override {
    ExplorerTest::SetUp();
    St().Windows = &windows;
  }
  // The state holds the address of a fixture member, so it is cleared before that member is
  // destroyed.
  void TearDown() override { St().Windows = nullptr; }
  // MainKeyDown changes the code in place: 0 means the key was consumed, the unchanged code means
  // it is passed on.
  int Key(int code, int shift) {
    MainKeyDown(code, shift);
    return code;
  }
  // The dialogs asked for, "form:tab".
  std::vector<std::string> Configs() const {
    std::vector<std::string> shown;
    for (const auto& [form, tab, tag] : windows.configs)
      shown.push_back(form + ":" + std::to_string(tab));
    return shown;
  }
  test::FakeProgramWindows windows;
};

// The clipboard holds the full path with a line end, and the mode alone tells the two commands
// apart: 1 after C, 0 after X.
TEST_F(MainMenus, KeyRowsAreConsumedAndRunTheirCommandOnce) {
  Touch("Top/a.BK");
  Select("Top", {"a.BK"});
  EXPECT_EQ(Key('C', kCtrl | kShift), 0);
  EXPECT_EQ(St().mainwin.FileClipboard, P("Top/a.BK") + "\r\n");
  EXPECT_EQ(St().mainwin.FileClipboardMode, 1);
  EXPECT_EQ(Key('X', kCtrl | kShift), 0);
  EXPECT_EQ(St().mainwin.FileClipboardMode, 0);
  EXPECT_EQ(Key('E', kCtrl), 0);
  EXPECT_EQ(St().JobRequested[4], 1);
  EXPECT_EQ(Key('W', kCtrl), 0);
  EXPECT_TRUE(St().mainwin.MailForced);
  EXPECT_TRUE(St().incoming.ForceNewsRetrieval);

  // Keys outside the table pass on; so does a table letter with another shift state.
  EXPECT_EQ(Key('E', 0), 'E');
  // The shift state must match as a whole. C has a row for state 3, so state 2 leaves the code
  // alone, and 2 | 4 = 6 does the same for M.
  EXPECT_EQ(Key('C', kCtrl), 'C');
  EXPECT_EQ(Key('M', kCtrl | 4), 'M');

  // Shift+Delete asks once to wipe the selection.
  EXPECT_EQ(Key(46, kShift), 0);
  EXPECT_EQ(MsgBoxes(), 1);
  // Texts appear as number tags, so the box shows which ones were joined: L342 here, L341 for the
  // plain Delete in the next test.
  EXPECT_EQ(fx.ui.asked.back().text, "L342 L344");
  EXPECT_EQ(St().mainwin.DragShiftState, kShift);
}

TEST_F(MainMenus, DeleteFollowsTheTabAndIsAlwaysConsumed) {
  Touch("Top/a.BK");
  Select("Top", {"a.BK"});
  test::FakeMainWindowView view;
  St().mainView = &view;

  M().selectedTab = 2;  // Log: nothing at all
  EXPECT_EQ(Key(46, 0), 0);
  EXPECT_EQ(MsgBoxes(), 0);
  M().selectedTab = 1;  // Queue: the queue's Delete while it is enabled
  EXPECT_EQ(Key(46, 0), 0);
  view.queueDeleteEnabled = true;
  EXPECT_EQ(Key(46, 0), 0);
  // Read after both presses, so a total of 1 also proves that the press made while the command was
  // disabled did nothing.
  EXPECT_EQ(view.queueDeletes, 1);
  EXPECT_EQ(MsgBoxes(), 0);
  M().selectedTab = 0;  // Explore: the selected files' Delete
  EXPECT_EQ(Key(46, 0), 0);
  EXPECT_EQ(fx.ui.asked.back().text, "L341 L344");
}

TEST_F(MainMenus, FunctionKeysOpenHelpAndConfiguration) {
  M().selectedTab = 1;
  EXPECT_EQ(Key(118, 0), 0);  // F7 on the Queue tab: send profiles
  M().selectedTab = 0;
  EXPECT_EQ(Key(118, 0), 0);  // elsewhere: global configuration
  EXPECT_EQ(Configs(), (std::vector<std::string>{"frmCfProf:0", "frmCfGlobal:0"}));
  EXPECT_EQ(Key(114, 0), 0);  // F3: the Queue tab
  EXPECT_EQ(M().selectedTab, 1);
  EXPECT_EQ(Key(118, kShift), 118);
}

TEST_F(MainMenus, LogDoubleClickTogglesWithTheTabItCameFrom) {
  M().selectedTab = 0;
  LogDoubleClick();  // before any tab change the way back is Explore
  EXPECT_EQ(M().selectedTab, 2);
  LogDoubleClick();
  EXPECT_EQ(M().selectedTab, 0);
  M().selectedTab = 1;
  // Assigning selectedTab only changes the model. TabChanged does the work that follows a change,
  // such as enabling the Queue menu.
  TabChanged(2);
  EXPECT_TRUE(M().mnuQueEnabled);
  LogDoubleClick();
  EXPECT_EQ(M().selectedTab, 2);
  EXPECT_FALSE(M().mnuQueEnabled);
  LogDoubleClick();
  EXPECT_EQ(M().selectedTab, 1);
  // The tag is the tab's index plus one: "2" for tab 1 here, "1" for tab 0 in the next test.
  EXPECT_EQ(M().txtLogTag, "2");
}

TEST_F(MainMenus, OpeningFileOrViewSelectsExplore) {
  M().selectedTab = 1;
  MenuOpening();
  EXPECT_EQ(M().selectedTab, 0);
  EXPECT_EQ(M().txtLogTag, "1");
}

TEST_F(MainMenus, ListSwitchesAreStoredAndSurviveARestart) {
  RestoreMainWindowFirst();
  ClickExSHow(0);
  ClickExSHow(2);
  EXPECT_EQ(St().PData[PD::ExploreDoubleList], "True");
  EXPECT_EQ(St().PData[PD::ExploreFilesRight], "True");
  // Emptied so that the values checked next can come only from SaveMainWindow, which has to take
  // them from the model's switches.
  St().PData[PD::ExploreDoubleList] = St().PData[PD::ExploreFilesRight] = "";
  SaveMainWindow();
  EXPECT_EQ(St().PData[PD::ExploreDoubleList], "True");
  EXPECT_EQ(St().PData[PD::ExploreWideList], "False");
  EXPECT_EQ(St().PData[PD::ExploreFilesRight], "True");
  LoadMainWindowModel();  // a fresh start from the stored cells
  RestoreMainWindowFirst();
  // Index order is double, wide, right; the middle one was not clicked and stays false.
  EXPECT_EQ(M().mnuExSHow, (std::array<bool, 3>{true, false, true}));
}

TEST_F(MainMenus, ToolsMenuReachesTheKeyWindowsAndTheStatistics) {
  ClickViewRing(1);
  EXPECT_EQ(Configs(), (std::vector<std::string>{"frmCfRmlr:3"}));

  // The PGP program back end: the key chooser, with the key ring caption.
  St().PData[PD::PgpBackEnd] = "0";
  St().PData[PD::WorkFolder] = base.string();
  std::string shown;
  test::FakePgpProgramRunner pgp;
  St().pgp.programRunner = &pgp;
  test::FakeKeyWindows windows;
  // The callback runs in place of the window. Both windows carry the caption L415, so the prefix
  // is what shows which one was opened.
  windows.chooser = [&shown](KeyChooserModel& m) { shown = "chooser:" + m.Caption; };
  St().pgp.keyWindows = &windows;
  ClickViewRing(0);
  EXPECT_EQ(shown, "chooser:L415");

  // The PGP library back end: the key ring window.
  St().PData[PD::PgpBackEnd] = "1";
  fs::create_directory(base / "gnupg");
  // GnuPG complains about a home folder that others can access. The folder and GNUPGHOME must be
  // ready before the click, or the library would use the user's own key ring.
  fs::permissions(base / "gnupg", fs::perms::owner_all);
  ::setenv("GNUPGHOME", (base / "gnupg").c_str(), 1);
  windows.ring = [&shown](KeyRingModel& m) { shown = "ring:" + m.Caption; };
  ClickViewRing(0);
  EXPECT_EQ(shown, "ring:L415");
}

TEST(MainLayout, SwitchesPlaceTheListsAndNothingGoesNegative) {
  const auto plain = LayoutExplorer(9000, 5000, false, false, false);
  EXPECT_EQ(plain.list[0].left, 0);
  EXPECT_EQ(plain.list[0].width, 1572);
  EXPECT_EQ(plain.tree.left, 1572 + 48);
  EXPECT_FALSE(plain.secondListVisible);
  EXPECT_GT(plain.log.top, plain.open.bottom());

  const auto wide = LayoutExplorer(9000, 5000, true, true, false);
  EXPECT_EQ(wide.list[0].width, 2472);
  EXPECT_EQ(wide.list[1].left, 2472 + 48);
  // Two lists and a gap of 48 after each: 2 * 2472 + 2 * 48 = 5040.
  EXPECT_EQ(wide.tree.left, 2 * 2472 + 96);
  EXPECT_EQ(wide.recent.left, wide.list[1].left);
  EXPECT_TRUE(wide.secondListVisible);

  const auto right = LayoutExplorer(9000, 5000, false, false, true);
  EXPECT_EQ(right.tree.left, 0);
  EXPECT_EQ(right.list[0].right(), 9000);

  // A narrow window: the tree keeps a width of 1, nothing is negative.
  for (bool dbl : {false, true})
    for (bool wd : {false, true})
      for (bool rt : {false, true}) {
        // 300 is narrower than even one plain list (1572), so the subtractions would go below zero
        // without a lower bound.
        const auto L = LayoutExplorer(300, 100, dbl, wd, rt);
        for (const TwipRect& r :
             {L.list[0], L.list[1], L.pattern[0], L.tree, L.recent, L.open, L.log}) {
          EXPECT_GE(r.width, 0);
          EXPECT_GE(r.height, 0);
        }
        if (rt) {
          EXPECT_GE(L.tree.width, 1);
        }
      }
  const auto q = LayoutQueue(1000, 500);
  EXPECT_GE(q.log.width, 0);
  EXPECT_GE(q.list.height, 0);
}

}  // namespace
}  // namespace zvl::test
