/*
 * Checks the menu and function-key handlers against fake windows, a fake browser and a fake
 * desktop that record what is asked of them. A key code or menu index goes in; out comes a
 * selected tab, a window brought forward, a page address in the browser's tmrLoad, a message box
 * or a started program. The fixture registers the fakes in the global state and loads the English
 * texts that the expected box texts and titles come from. The clock is not advanced, so a Tag can
 * be read just as the sender left it. The last test leaves the fakes aside and reads the shipped
 * help pages.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "core/language.h"
#include "core/main_window.h"
#include "core/state.h"
#include "core/window_commands.h"
#include "core/window_menus.h"
#include "support/fake_desktop.h"
#include "support/fake_program_windows.h"
#include "support/fake_stats_browser.h"
#include "support/state_fixture.h"

namespace zvl {
namespace {

namespace fs = std::filesystem;

class MenuTest : public ::testing::Test {
 protected:
  // fx is declared before web, so the fixture is already set up when St().timers is read here. The
  // language file has to be copied before LoadLanguageFile looks for it.
  MenuTest() : web(St().timers) {
    fs::copy_file(fs::path(ZVL_SOURCE_DIR) / "data" / "ZVLL-en.DAT", fx.dir / "ZVLL-en.DAT");
    LoadLanguageFile();
    LoadMainWindowModel();
    St().Windows = &w;
    St().desktop = &desktop;
    St().statsBrowser = &web;
  }
  int Tab() const { return St().main->selectedTab; }

  test::StateFixture fx;
  test::FakeProgramWindows w;
  test::FakeStatsBrowser web;
  test::FakeDesktop desktop;
  std::vector<std::vector<std::string>>& started = desktop.started;
};

TEST_F(MenuTest, FunctionKeysReachTheirTargets) {
  // The four counters are running totals over the whole loop, not results of one key: F5 raises
  // viewerShows to 1, and it stays 1 in the rows for F6 and F8.
  struct Case {
    int key, tab, mainShows, viewerShows, browserShows, aborts;
  };
  // F2 to F4 select the main window's tab without bringing it forward.
  const Case cases[] = {{113, 0, 0, 0, 0, 0}, {114, 1, 0, 0, 0, 0}, {115, 2, 0, 0, 0, 0},
                        {116, 2, 0, 1, 0, 0}, {117, 2, 0, 1, 1, 0}, {119, 2, 0, 1, 1, 1}};
  // Starting on tab 1 makes the first row a real change, since F2 has to move the selection to 0.
  St().main->selectedTab = 1;
  for (const auto& c : cases) {
    int key = c.key, shift = 0;
    HandleFunctionKey(key, shift);
    // The handler takes the key by reference and sets it to 0 once it has acted, which tells the
    // caller that the key is used up. That is why each round starts from a fresh copy.
    EXPECT_EQ(key, 0) << c.key;
    EXPECT_EQ(Tab(), c.tab) << c.key;
    EXPECT_EQ(w.Shows(Window::Main), c.mainShows) << c.key;
    EXPECT_EQ(w.Shows(Window::Viewer), c.viewerShows) << c.key;
    EXPECT_EQ(web.shows, c.browserShows) << c.key;
    EXPECT_EQ(w.aborts, c.aborts) << c.key;
  }
}

TEST_F(MenuTest, KeysWithShiftAndOtherKeysAreLeftToTheWindow) {
  // Key 119 is the one that aborts when pressed alone, so an abort count of 0 at the end shows
  // that each of these shift values blocks it.
  for (int shift : {1, 2, 4}) {
    int key = 119, s = shift;
    HandleFunctionKey(key, s);
    EXPECT_EQ(key, 119);
  }
  // These are F1, F7, F9, the letter A and Escape. Their codes must come back unchanged so that
  // the window can still act on them.
  for (int k : {112, 118, 120, 65, 27}) {
    int key = k, shift = 0;
    HandleFunctionKey(key, shift);
    EXPECT_EQ(key, k);
  }
  EXPECT_EQ(w.aborts, 0);
  EXPECT_EQ(w.Shows(Window::Viewer) + web.shows + w.Shows(Window::Main), 0);
  // Qt numbers the function keys in a row from 0x01000030, and the handler counts from 112.
  // 0x01000037 lies 7 further on, giving 112 + 7 = 119. Escape, 0x01000000, has no counterpart
  // here and gives 0.
  EXPECT_EQ(QtKeyToKeyCode(0x01000030), 112);
  EXPECT_EQ(QtKeyToKeyCode(0x01000037), 119);
  EXPECT_EQ(QtKeyToKeyCode(0x01000000), 0);
}

TEST_F(MenuTest, WindowKeyHandlerStopsOnlyAtHandledFunctionKeys) {
  constexpr int kQtF1 = 0x01000030;
  St().main->selectedTab = 1;
  // True means the key was handled and the window should stop there; false lets the window process
  // it.
  EXPECT_TRUE(HandleWindowFunctionKey(kQtF1 + 1, 0));  // F2
  EXPECT_EQ(Tab(), 0);
  EXPECT_FALSE(HandleWindowFunctionKey(kQtF1 + 7, 1));  // Shift+F8 stays with the window
  EXPECT_FALSE(HandleWindowFunctionKey(kQtF1, 0));      // F1: each window's own help
  EXPECT_FALSE(HandleWindowFunctionKey(0x41, 0));       // a letter
  EXPECT_EQ(w.aborts, 0);
}

TEST_F(MenuTest, BroughtForwardAMinimisedViewerIsRestoredAMaximisedOneStays) {
  int key = 116, shift = 0;
  // State 1 is minimised, 0 normal and 2 maximised. Only the minimised state is changed when the
  // window comes forward, so a maximised viewer keeps its size.
  w.State(Window::Viewer) = 1;
  HandleFunctionKey(key, shift);
  EXPECT_EQ(w.State(Window::Viewer), 0);
  w.State(Window::Viewer) = 2;
  // The first call set key to 0, so it needs its code again before the second.
  key = 116;
  HandleFunctionKey(key, shift);
  EXPECT_EQ(w.State(Window::Viewer), 2);
  EXPECT_EQ(w.Shows(Window::Viewer), 2);
}

TEST_F(MenuTest, WindowMenuBringsEachPlaceForward) {
  for (int which : {0, 1, 2}) {
    // The window is minimised again in each round, so each index has to restore it by itself. The
    // F2 to F4 keys, by contrast, select the tab without showing the window.
    w.State(Window::Main) = 1;
    SwitchToWindow(which);
    EXPECT_EQ(Tab(), which);
    EXPECT_EQ(w.State(Window::Main), 0);
  }
  EXPECT_EQ(w.Shows(Window::Main), 3);
  SwitchToWindow(3);
  EXPECT_EQ(w.Shows(Window::Viewer), 1);
  SwitchToWindow(7);
  // Three showings of the main window and one of the viewer make 4; index 7 belongs to no window
  // and adds nothing.
  EXPECT_EQ(w.Shows(Window::Main) + w.Shows(Window::Viewer) + web.shows, 4);
}

TEST_F(MenuTest, StatsBrowserIsAskedForTheStatisticsPageWhenNotLoaded) {
  SwitchToWindow(4);  // no statistics page yet: an empty request
  EXPECT_EQ(web.shows, 1);
  EXPECT_EQ(web.tmrLoad.Tag, "");
  fx.dir.Write("Stats/Stats.htm", "<html></html>");
  // Showing the fake does not set WebWindowLoaded in this fixture, so the second call still takes
  // the path for an unloaded browser and writes the page into the Tag.
  SwitchToWindow(4);
  EXPECT_EQ(web.tmrLoad.Tag, (fx.dir / "Stats" / "Stats.htm").string());
  EXPECT_TRUE(web.tmrLoad.Enabled());
  // A loaded browser is only brought forward.
  St().WebWindowLoaded = true;
  web.tmrLoad.Tag = "kept";
  SwitchToWindow(4);
  EXPECT_EQ(web.shows, 3);
  EXPECT_EQ(web.tmrLoad.Tag, "kept");
}

TEST_F(MenuTest, ConfigurationMenuOpensEachDialog) {
  using C = std::tuple<std::string, int, std::string>;
  // The 3 is a tab number, and just the book and remailer dialogs receive it; the others get 0. Of
  // these twelve indices nine open a configuration dialog and one shows the address window, while
  // the other two leave no trace in either record. The three profile dialogs share one form and
  // differ only in the text passed along.
  for (int which = 0; which <= 11; ++which) ShowConfigDialog(which, 3);
  EXPECT_EQ(w.configs, (std::vector<C>{{"frmCfGlobal", 0, ""},
                                       {"frmCfRet", 0, ""},
                                       {"frmCfBook", 3, ""},
                                       {"frmCfRmlr", 3, ""},
                                       {"frmCfStats", 0, ""},
                                       {"frmCfProf", 0, " 1"},
                                       {"frmCfProf", 0, " 0"},
                                       {"frmCfProf", 0, " 2"},
                                       {"frmCfNym", 0, ""}}));
  EXPECT_EQ(w.Shows(Window::Addresses), 1);
  w.configs.clear();
  ShowConfigDialog(2, 0);  // the books dialog on whatever tab it last had
  EXPECT_EQ(w.configs, (std::vector<C>{{"frmCfBook", 0, ""}}));
  EXPECT_EQ(ConfigMenuCaptions().size(), 13u);
  // Captions share their index with ShowConfigDialog, so inserting one shifts the numbers of those
  // after it.
  EXPECT_EQ(ConfigMenuCaptions()[10], "&Addresses");
}

TEST_F(MenuTest, CheckConfigurationConfirmsOnlyACleanCheck) {
  std::vector<std::tuple<std::string, bool, bool>> checks;
  bool clean = true;
  // The lambda holds clean by reference, so changing the variable later changes the checker's
  // answer. Since the checker is replaced, a box recorded here comes from the menu code itself.
  fx.checker.Install([&](const std::string& s, bool noSave, bool keyCheck) {
    checks.emplace_back(s, noSave, keyCheck);
    return clean;
  });
  ShowConfigDialog(12, 0);
  ASSERT_EQ(fx.ui.asked.size(), 1u);
  EXPECT_EQ(fx.ui.asked[0].text, Lang(LangId::NoProblemsFoundConfiguration));
  EXPECT_EQ(fx.ui.asked[0].title, Lang(LangId::CheckConfiguration));
  EXPECT_EQ(fx.ui.asked[0].style, mb::OKOnly | mb::Information);
  clean = false;
  ShowConfigDialog(12, 0);
  // The count is still 1: after a failed check the menu adds no box of its own.
  EXPECT_EQ(fx.ui.asked.size(), 1u);
  EXPECT_EQ(checks,
            (std::vector<std::tuple<std::string, bool, bool>>{{"", true, true}, {"", true, true}}));
}

TEST_F(MenuTest, ManualOpensInTheBrowserAtItsAnchor) {
  St().PData[PD::LanguageCode] = "de";
  fx.dir.Write("ZVLH2-en.htm", "<html></html>");
  ShowHelp(0, "#CfgRmlrMix", "2");
  // The anchor is appended after the file has been found, so it plays no part in the existence
  // test.
  EXPECT_EQ(web.tmrLoad.Tag, (fx.dir / "ZVLH2-en.htm").string() + "#CfgRmlrMix");
  EXPECT_EQ(web.shows, 1);
  fx.dir.Write("ZVLH2-de.htm", "<html></html>");
  ShowHelp(0, "", "2");
  EXPECT_EQ(web.tmrLoad.Tag, (fx.dir / "ZVLH2-de.htm").string());
  // A manual page that exists in no language is named in a box, and nothing is shown.
  web.tmrLoad.Tag.clear();
  // With an empty last argument the name starts with ZVLH-, and no such page was written; the
  // ZVLH2 pages do not stand in for it. The Tag was cleared first so that an empty one proves
  // nothing was sent.
  ShowHelp(0, "#Book", "");
  EXPECT_EQ(web.tmrLoad.Tag, "");
  ASSERT_EQ(fx.ui.asked.size(), 1u);
  EXPECT_EQ(fx.ui.asked[0].text, (fx.dir / "ZVLH-en.htm").string());
  EXPECT_EQ(fx.ui.asked[0].title, Lang(LangId::FileNotFound));
}

TEST_F(MenuTest, GuidesFallBackToTheEnglishPageEvenWhenItIsMissing) {
  St().PData[PD::LanguageCode] = "de";
  // Indices 1, 2 and 3 lead to the B, T and R guides. Only the page in the chosen language is
  // tested for existence, so a missing English page still reaches the browser and no box appears.
  ShowHelp(1, "", "");
  EXPECT_EQ(web.tmrLoad.Tag, (fx.dir / "ZVLB-en.htm").string());
  fx.dir.Write("ZVLT-de.htm", "<html></html>");
  ShowHelp(2, "", "");
  EXPECT_EQ(web.tmrLoad.Tag, (fx.dir / "ZVLT-de.htm").string());
  ShowHelp(3, "", "");
  EXPECT_EQ(web.tmrLoad.Tag, (fx.dir / "ZVLR-en.htm").string());
  EXPECT_TRUE(fx.ui.asked.empty());
}

TEST_F(MenuTest, OpenDefaultBrowserHandsTheManualPageToTheDesktop) {
  St().PData[PD::LanguageCode] = "en";
  const std::string page = fx.dir.Write("ZVLH-en.htm", "<html></html>").string();
  ShowHelp(8, "#Queue", "");
  ASSERT_EQ(started.size(), 1u);
  // The desktop gets the bare file path: the anchor "#Queue" is dropped on this route, unlike in
  // the program's own browser.
  EXPECT_EQ(started[0], (std::vector<std::string>{"xdg-open", page}));
  EXPECT_TRUE(fx.ui.asked.empty());
  ShowHelp(8, "", "2");
  ASSERT_EQ(fx.ui.asked.size(), 1u);
  EXPECT_EQ(fx.ui.asked[0].text, (fx.dir / "ZVLH2-en.htm").string());
  // The missing page is reported in a box and no second program is started.
  EXPECT_EQ(started.size(), 1u);
}

TEST(ShippedHelp, EveryHelpPageIsShippedWithTheAnchorsItsCallersUse) {
  const fs::path data = fs::path(ZVL_SOURCE_DIR) / "data";
  for (const char* page : {"ZVLB-en.htm", "ZVLT-en.htm", "ZVLR-en.htm"})
    EXPECT_TRUE(fs::exists(data / page)) << page;
  // Names stand here without the "#" that callers put in front: a request for "#Queue" needs
  // id="Queue" in the page. A help call with a new anchor needs an entry here to be covered.
  const char* anchors[] = {"Explore",
                           "Queue",
                           "Log",
                           "Stats",
                           "ViewMail",
                           "Virus",
                           "Book",
                           "BookExtra",
                           "BookFullText",
                           "NymBook",
                           "NymBookRB",
                           "NymBookNotes",
                           "NymBookLog",
                           "UpdateReg",
                           "CfgGlobalDialer",
                           "CfgGlobalPGP",
                           "CfgGlobalProgram",
                           "CfgRetFilters",
                           "CfgRetOptions",
                           "CfgBooksChoice",
                           "CfgBooksOptions",
                           "CfgRmlrAuto",
                           "CfgRmlrMix",
                           "CfgRmlrMixKeys",
                           "CfgRmlrCaps",
                           "CfgStatsOptions",
                           "CfgStatsCPunk",
                           "CfgStatsMix",
                           "CfgStatsBookmarks",
                           "CfgRetProf",
                           "CfgSMTPProf",
                           "CfgUNIXProf",
                           "CfgNewsProf",
                           "CfgNymsPass",
                           "CfgNymsAccounts"};
  // Callers choose between the two manuals by the suffix, empty or "2", so both are held to the
  // same list of anchors.
  for (const char* page : {"ZVLH-en.htm", "ZVLH2-en.htm"}) {
    std::string html;
    ASSERT_TRUE(fs::exists(data / page)) << page;
    std::ifstream in(data / page);
    html.assign(std::istreambuf_iterator<char>(in), {});
    // The closing quote is part of the search text, so id="BookExtra" does not pass for "Book".
    for (const char* a : anchors)
      EXPECT_NE(html.find("id=\"" + std::string(a) + "\""), std::string::npos) << page << " #" << a;
  }
}

}  // namespace
}  // namespace zvl
