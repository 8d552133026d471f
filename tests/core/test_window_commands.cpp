/*
 * Drives the letter broadcast to book windows and the requests to the statistics browser, using a
 * clock that moves only when a test advances it. A sender writes its request into the Tag of a
 * window's timer and enables it; a later tick hands the Tag on, or keeps it while the receiver is
 * busy. Browser commands take another path: they wait in PendingWebCommand for the browser to load
 * or activate, while page addresses go through tmrLoad. Senders and receivers meet in the global
 * state behind St(), so each test builds its fixture before it fills any slot.
 */
#include <gtest/gtest.h>

#include <memory>

#include "core/state.h"
#include "core/window_commands.h"
#include "support/fake_stats_browser.h"
#include "support/state_fixture.h"

namespace zvl {
namespace {

TEST(BroadcastBookCommand, AppendsToEveryOpenWindowInOrder) {
  test::StateFixture fx;
  auto& st = St();
  // The last two arguments are the window's kind and slot: 0 goes with BookWindows and 1 with
  // NymBookWindows, the same pair that indexes DocumentBusy in the next test.
  DocumentInbox book0(&fx.clock, 0, 0), book3(&fx.clock, 0, 3), nym3(&fx.clock, 1, 3);
  DocumentInbox closed(&fx.clock, 0, 5);
  st.BookWindows[0] = &book0;
  st.BookPaths[0] = "/books/a.BK";
  st.BookWindows[3] = &book3;
  st.BookPaths[3] = "/books/b.BK";
  st.NymBookWindows[3] = &nym3;
  st.NymBookPaths[3] = "/nyms/n.NBK";
  st.BookWindows[5] = &closed;      // its path is empty: the slot is free
  st.BookPaths[7] = "/books/c.BK";  // a window that is not there is skipped

  // The clock stands still from here on, so no tick empties the Tags and the letters pile up: "RK"
  // followed by "F" reads "RKF". Overwriting the Tag would lose the first request.
  BroadcastBookCommand("RK");
  BroadcastBookCommand("F");
  for (DocumentInbox* open : {&book0, &book3, &nym3}) {
    EXPECT_EQ(open->tmrReload.Tag, "RKF");
    EXPECT_TRUE(open->tmrReload.Enabled());
  }
  EXPECT_EQ(closed.tmrReload.Tag, "");
  EXPECT_FALSE(closed.tmrReload.Enabled());
}

TEST(DocumentInbox, ABusyWindowKeepsItsLettersUntilItIsFree) {
  test::StateFixture fx;
  DocumentInbox inbox(&fx.clock, 1, 4);
  std::vector<std::string> handled;
  inbox.OnCommand = [&](const std::string& letters) { handled.push_back(letters); };
  St().NymBookWindows[4] = &inbox;
  St().NymBookPaths[4] = "/nyms/n.NBK";

  // While the busy flag is nonzero, the letters outlive the timer: after the advance it is off,
  // yet the Tag still holds "HR". Nothing retries by itself, so delivery depends on a later
  // broadcast.
  St().DocumentBusy[1][4] = -1;
  BroadcastBookCommand("HR");
  fx.clock.AdvanceMs(1000);
  EXPECT_FALSE(inbox.tmrReload.Enabled());
  EXPECT_EQ(inbox.tmrReload.Tag, "HR");
  EXPECT_TRUE(handled.empty());

  St().DocumentBusy[1][4] = 0;
  // This broadcast appends to the kept letters and arms the timer again, so the handler gets one
  // call with "HRX", not one for each broadcast.
  BroadcastBookCommand("X");
  fx.clock.AdvanceMs(1000);
  EXPECT_EQ(handled, std::vector<std::string>{"HRX"});
  EXPECT_EQ(inbox.tmrReload.Tag, "");
  EXPECT_FALSE(inbox.tmrReload.Enabled());

  // An empty command changes nothing.
  BroadcastBookCommand("");
  fx.clock.AdvanceMs(1000);
  EXPECT_EQ(handled.size(), 1u);
}

// A stand-in for the statistics browser that records what the senders ask of it.
class WebCommandTest : public ::testing::Test {
 protected:
  WebCommandTest() : web(&fx.clock) {
    St().statsBrowser = &web;
    St().PData[PD::LanguageCode] = "de";
    St().LangText[LangId::FileNotFound] = "File Not Found";
    // These callbacks keep WebWindowLoaded in step with the fake, because RunWebCommand picks its
    // path by that flag.
    web.onShow = [this] {
      if (!St().WebWindowLoaded) web.Load();
    };
    web.onLoad = [this] {
      St().WebWindowLoaded = true;
      ranCommand = St().PendingWebCommand;  // the load runs the pending command
      St().PendingWebCommand.clear();
    };
    web.onUnload = [] { St().WebWindowLoaded = false; };
  }

  // Members are built in this order: web takes the address of fx.clock, and the references below
  // bind to fields of web, so fx must stay first and web second.
  test::StateFixture fx;
  test::FakeStatsBrowser web;
  std::string& calls = web.calls;
  std::string ranCommand;
  int& state = web.state;
  int& reloads = web.reloads;
  std::vector<std::string>& shown = web.shown;
};

TEST_F(WebCommandTest, ACommandToAnUnloadedBrowserRunsInsideAHiddenLoad) {
  // The sender leaves the command pending, loads the browser and unloads it again. "Show;" is
  // missing from the calls, which is what makes the load a hidden one.
  RunWebCommand(1, "", "");
  EXPECT_EQ(calls, "Load;Unload;");
  EXPECT_EQ(ranCommand, ":::RefreshStats:::");
  EXPECT_EQ(St().PendingWebCommand, "");
  EXPECT_FALSE(St().WebWindowLoaded);

  // A loaded browser is brought forward and runs the command on activation.
  St().WebWindowLoaded = true;
  calls.clear();
  state = 1;  // minimised comes back
  // No load happens on this path, so onLoad does not collect the command and it stays in
  // PendingWebCommand.
  RunWebCommand(4, "", "");
  EXPECT_EQ(calls, "Show;State0;");
  EXPECT_EQ(St().PendingWebCommand, ":::UpdateBothKeys:::");
  RunWebCommand(3, "", "");  // a second request replaces the first
  EXPECT_EQ(St().PendingWebCommand, ":::UpdateMixKeys:::");
  RunWebCommand(2, "", "");
  EXPECT_EQ(St().PendingWebCommand, ":::UpdateCPunkKeys:::");
  calls.clear();
  // Number 9 stands for no request, so the browser is not even shown and both texts are ignored.
  RunWebCommand(9, "x", "y");
  EXPECT_EQ(calls, "");
}

TEST_F(WebCommandTest, APageRequestReplacesTheInboxAndAMaximisedWindowStays) {
  St().WebWindowLoaded = true;
  state = 2;
  RunWebCommand(0, "", "");  // no statistics page yet: an empty request
  EXPECT_EQ(calls, "Show;");
  EXPECT_EQ(web.tmrLoad.Tag, "");
  EXPECT_TRUE(web.tmrLoad.Enabled());
  fx.dir.Write("Stats/Stats.htm", "<html>");
  // No time passes between these requests, so each overwrites the Tag, unlike the book windows,
  // where letters are appended. After 50 ms only the last address is shown.
  RunWebCommand(0, "", "");
  EXPECT_EQ(web.tmrLoad.Tag, (fx.dir.path() / "Stats" / "Stats.htm").string());
  // A given address wins over the statistics page, although that file exists by now.
  RunWebCommand(0, "http://127.0.0.1/stats", "");
  EXPECT_EQ(web.tmrLoad.Tag, "http://127.0.0.1/stats");
  fx.clock.AdvanceMs(50);
  EXPECT_EQ(shown, std::vector<std::string>{"http://127.0.0.1/stats"});
  EXPECT_FALSE(web.tmrLoad.Enabled());
}

TEST_F(WebCommandTest, TheManualPageFallsBackToEnglishOrIsReportedMissing) {
  // The "2" becomes part of the file name, so ZVLH2-de.htm is tried before ZVLH2-en.htm. With
  // neither on disk the box names the English one, without the anchor.
  RunWebCommand(5, "#Queue", "2");
  ASSERT_EQ(fx.ui.Count("MsgBox"), 1);
  EXPECT_EQ(fx.ui.asked[0].text, (fx.dir.path() / "ZVLH2-en.htm").string());
  EXPECT_EQ(fx.ui.asked[0].title, "File Not Found");
  EXPECT_EQ(calls, "");

  fx.dir.Write("ZVLH2-en.htm", "");
  RunWebCommand(5, "#Queue", "2");
  EXPECT_EQ(web.tmrLoad.Tag, (fx.dir.path() / "ZVLH2-en.htm").string() + "#Queue");
  fx.dir.Write("zvlh2-DE.HTM", "");  // looked up without regard to case
  RunWebCommand(5, "", "2");
  EXPECT_EQ(web.tmrLoad.Tag, (fx.dir.path() / "zvlh2-DE.HTM").string());  // as it is on disk
  fx.dir.Write("ZVLH-en.htm", "");
  RunWebCommand(5, "#Book", "");
  EXPECT_EQ(web.tmrLoad.Tag, (fx.dir.path() / "ZVLH-en.htm").string() + "#Book");

  // The guides take the "-en" page untested.
  EXPECT_EQ(GuidePagePath('B'), (fx.dir.path() / "ZVLB-en.htm").string());
  fx.dir.Write("ZVLT-de.htm", "");
  EXPECT_EQ(GuidePagePath('T'), (fx.dir.path() / "ZVLT-de.htm").string());
}

TEST_F(WebCommandTest, TheBrowserInboxWaitsWhileStatisticsAreBusy) {
  // A busy tick keeps the Tag, leaves the timer running and stretches its interval from 50 to 700
  // ms. The browser therefore retries by itself, and the tick that succeeds sets the interval back
  // to 50.
  St().StatsBusy = true;
  web.tmrLoad.Tag = ":::Reload:::";
  web.tmrLoad.SetEnabled(true);
  fx.clock.AdvanceMs(50);
  EXPECT_TRUE(web.tmrLoad.Enabled());
  EXPECT_EQ(web.tmrLoad.Interval(), 700);
  St().StatsBusy = false;
  fx.clock.AdvanceMs(700);
  EXPECT_EQ(reloads, 1);
  EXPECT_EQ(web.tmrLoad.Tag, "");
  EXPECT_EQ(web.tmrLoad.Interval(), 50);
  EXPECT_FALSE(web.tmrLoad.Enabled());
  EXPECT_TRUE(shown.empty());

  web.tmrLoad.Tag = "   ";  // a blank request is ignored
  web.tmrLoad.SetEnabled(true);
  fx.clock.AdvanceMs(50);
  EXPECT_TRUE(shown.empty());
}

TEST(RunWebCommand, WithoutABrowserACommandWaitsForItsFirstLoad) {
  test::StateFixture fx;
  // No browser is registered in this fixture, so the command cannot start a load and is left
  // pending.
  RunWebCommand(1, "", "");
  EXPECT_EQ(St().PendingWebCommand, ":::RefreshStats:::");
  RunWebCommand(0, "http://127.0.0.1/", "");  // nothing to show it in: nothing happens
  EXPECT_TRUE(fx.ui.asked.empty());
}

}  // namespace
}  // namespace zvl
