/*
 * Tests the part of a settings dialog that has no widgets: the sequence behind OK, the wait for
 * busy work, closing, stored positions and help keys. A fake window side records the calls it gets
 * and can refuse either step, while a fake clock moves the waiting forward. On OK the frame asks
 * for the first step, waits if its section is busy, shows the applying look, applies the controls,
 * runs the settings check and then closes or returns to editing.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "config/config_frame.h"
#include "core/state.h"
#include "core/window_commands.h"
#include "core/window_menus.h"
#include "support/fake_program_windows.h"
#include "support/fake_stats_browser.h"
#include "support/state_fixture.h"

namespace zvl {
namespace {

// The window side of a dialog, recording what the frame asked of it. Closing unloads the frame
// at a fixed place, as the window's close does.
struct FakeSide : ConfigDialogSide {
  // Set by Make() after the frame exists, because the frame needs the side for its construction
  // and the side needs the frame for closing.
  ConfigFrame* frame = nullptr;
  bool refuseFirst = false, refuseApply = false;
  int applied = 0, closed = 0, failedChecks = 0;
  std::vector<bool> looks;  // ShowApplying calls
  bool OkFirstStep() override { return !refuseFirst; }
  void ShowApplying(bool on) override { looks.push_back(on); }
  bool ApplyControls() override {
    ++applied;
    // Leaves a mark in a settings cell, as a real dialog would when it stores its controls; a
    // refused apply writes nothing.
    if (!refuseApply) St().Cnf[CnfSec::Retrieval][CnfRetrieval::MailDateFormat] = "applied";
    return !refuseApply;
  }
  void AfterFailedCheck() override { ++failedChecks; }
  void CloseDialog() override {
    ++closed;
    frame->Unload(1200, 600);
  }
};

class FrameTest : public ::testing::Test {
 protected:
  FrameTest() {
    // Replaces the settings check with one that records its arguments and returns checkAnswer, so
    // a test can decide the outcome without valid settings.
    fx.checker.Install([this](const std::string& s, bool noSave, bool keyCheck) {
      checks.emplace_back(s, noSave, keyCheck);
      return checkAnswer;
    });
  }
  std::unique_ptr<ConfigFrame> Make(const std::string& form) {
    auto f = std::make_unique<ConfigFrame>(*FindConfigDialogSpec(form), side, &fx.clock);
    side.frame = f.get();
    return f;
  }
  test::StateFixture fx;
  FakeSide side;
  bool checkAnswer = true;
  std::vector<std::tuple<std::string, bool, bool>> checks;
};

TEST_F(FrameTest, OkAppliesChecksAndCloses) {
  auto f = Make("frmCfRet");
  // An open frame is registered under its form name from construction until destruction; closing
  // it is not what the last line of this test relies on.
  EXPECT_EQ(St().config.OpenDialogs.at("frmCfRet"), f.get());
  f->Ok();
  EXPECT_EQ(side.applied, 1);
  EXPECT_EQ(checks, (std::vector<std::tuple<std::string, bool, bool>>{{"Ret", false, false}}));
  EXPECT_EQ(side.closed, 1);
  // The applying look is switched on once and off once, also when the dialog closes afterwards.
  EXPECT_EQ(side.looks, (std::vector<bool>{true, false}));
  EXPECT_FALSE(St().SettingsApplying[6]);
  // The position comes from the Unload(1200, 600) in the fake's CloseDialog.
  EXPECT_EQ(St().PData[PD::ConfigRetrievalLeft], " 1200");
  EXPECT_EQ(St().PData[PD::ConfigRetrievalTop], " 600");
  f.reset();
  EXPECT_TRUE(St().config.OpenDialogs.empty());
}

TEST_F(FrameTest, BusySectionIsWaitedForAndAppliedWithinOneTickOfFreeing) {
  St().RetrievalBusy = true;
  auto f = Make("frmCfProf");
  // The profiles form serves several kinds, so the section to wait for is set separately from the
  // form.
  f->SetSection("Retrieval");
  f->Ok();
  EXPECT_EQ(f->State(), ConfigFrame::Phase::Waiting);
  EXPECT_TRUE(St().SettingsApplying[3]);
  EXPECT_EQ(f->busy.Section(), "Retrieval");
  EXPECT_EQ(side.looks, (std::vector<bool>{true}));
  // Five seconds pass with the section still busy; neither the controls nor the check may be
  // touched.
  fx.clock.AdvanceMs(5000);
  EXPECT_EQ(side.applied, 0);
  EXPECT_TRUE(checks.empty());
  St().RetrievalBusy = false;
  // The two steps add up to one full second, the longest the frame may take to notice that the
  // section is free.
  fx.clock.AdvanceMs(999);
  fx.clock.AdvanceMs(1);
  EXPECT_EQ(side.applied, 1);
  EXPECT_EQ(side.closed, 1);
  EXPECT_FALSE(f->busy.Waiting());
}

TEST_F(FrameTest, CancelWhileWaitingClearsTheFlagAndAppliesNothing) {
  St().SettingsCheckRunning = true;  // another dialog's check: "Books" waits for it too
  auto f = Make("frmCfBook");
  f->Ok();
  ASSERT_TRUE(f->busy.Waiting());
  EXPECT_TRUE(St().SettingsApplying[0]);
  // Unloading during the wait has to end it as well. Otherwise the clock would later apply
  // settings of a dialog that is already gone.
  f->Unload(0, 0);
  EXPECT_FALSE(St().SettingsApplying[0]);
  St().SettingsCheckRunning = false;
  fx.clock.AdvanceMs(3000);
  EXPECT_EQ(side.applied, 0);
  EXPECT_TRUE(checks.empty());
  EXPECT_EQ(St().PData[PD::ConfigBooksLeft], " 0");
}

TEST_F(FrameTest, FailedCheckClosesOrStaysOpenByDialog) {
  checkAnswer = false;
  // Each row holds the form, its cell in SettingsApplying and whether a failed check keeps it
  // open.
  const std::tuple<const char*, int, bool> cases[] = {
      {"frmCfGlobal", 1, true}, {"frmCfRet", 6, false},  {"frmCfBook", 0, false},
      {"frmCfRmlr", 4, true},   {"frmCfStats", 5, true}, {"frmCfProf", 3, true}};
  for (const auto& [form, cell, staysOpen] : cases) {
    // Resets the counters and also the frame pointer, so it has to come before Make(), which sets
    // that pointer again.
    side = FakeSide{};
    auto f = Make(form);
    f->Ok();
    EXPECT_EQ(side.closed, staysOpen ? 0 : 1) << form;
    EXPECT_EQ(side.failedChecks, staysOpen ? 1 : 0) << form;
    EXPECT_FALSE(St().SettingsApplying[cell]) << form;
    EXPECT_EQ(side.looks, (std::vector<bool>{true, false})) << form;
    EXPECT_EQ(f->State(), staysOpen ? ConfigFrame::Phase::Editing : ConfigFrame::Phase::Closed)
        << form;
  }
}

TEST_F(FrameTest, RefusalsLeaveTheDialogEditableWithNothingChecked) {
  auto f = Make("frmCfProf");
  side.refuseFirst = true;
  f->Ok();
  // The first step is asked before the look changes, so its refusal leaves no trace.
  EXPECT_TRUE(side.looks.empty());
  side.refuseFirst = false;
  side.refuseApply = true;
  f->Ok();
  // Here the first step passed and the look was already on; the refused apply must switch it off
  // and clear the flag.
  EXPECT_EQ(side.looks, (std::vector<bool>{true, false}));
  EXPECT_FALSE(St().SettingsApplying[3]);
  EXPECT_TRUE(checks.empty());
  EXPECT_EQ(f->State(), ConfigFrame::Phase::Editing);
  // A refusal of the first step after a wait (the UNIX tab brought up meanwhile) also ends it.
  St().DocumentBusy[0][2] = 1;
  side.refuseApply = false;
  f->Ok();
  ASSERT_EQ(f->State(), ConfigFrame::Phase::Waiting);
  side.refuseFirst = true;
  St().DocumentBusy[0][2] = 0;
  // When the document is free again the first step is asked a second time, since the user may have
  // changed tabs during the wait.
  fx.clock.AdvanceMs(1000);
  EXPECT_EQ(f->State(), ConfigFrame::Phase::Editing);
  EXPECT_FALSE(St().SettingsApplying[3]);
  EXPECT_EQ(side.looks.back(), false);
}

TEST_F(FrameTest, PositionCellsEmptyOrNumbers) {
  auto f = Make("frmCfStats");
  // An empty cell counts as position 0.
  EXPECT_EQ(f->StoredLeft(), 0);
  St().PData[PD::ConfigStatsLeft] = " 1200";
  St().PData[PD::ConfigStatsTop] = "-300";
  EXPECT_EQ(f->StoredLeft(), 1200);
  EXPECT_EQ(f->StoredTop(), -300);
  f->Unload(45, -15);
  // Positive numbers are stored with a leading blank and negative ones with their minus sign;
  // reading accepts both.
  EXPECT_EQ(St().PData[PD::ConfigStatsLeft], " 45");
  EXPECT_EQ(St().PData[PD::ConfigStatsTop], "-15");
}

TEST_F(FrameTest, F1OpensHelpAtTheTabsAnchorOnlyWithoutModifiers) {
  test::FakeStatsBrowser web(&fx.clock);
  St().statsBrowser = &web;
  test::FakeProgramWindows windows;
  St().Windows = &windows;
  fx.dir.Write("ZVLH2-en.htm", "<html></html>");
  St().PData[PD::LanguageCode] = "en";
  auto f = Make("frmCfRet");
  // The key is passed by reference: a handled key is set to 0, and an unhandled one keeps its
  // value, here 112.
  int key = 112, shift = 1;
  EXPECT_FALSE(f->KeyDown(key, shift, 1));
  EXPECT_EQ(key, 112);
  EXPECT_EQ(web.tmrLoad.Tag, "");
  shift = 0;
  EXPECT_TRUE(f->KeyDown(key, shift, 1));
  EXPECT_EQ(key, 0);
  // The help page is picked by language code, and tab 1 adds its anchor to the path.
  EXPECT_EQ(web.tmrLoad.Tag, (fx.dir / "ZVLH2-en.htm").string() + "#CfgRetFilters");
  key = 119;  // F8, a program-wide key, goes to its own handler first
  EXPECT_TRUE(f->KeyDown(key, shift, 0));
  EXPECT_EQ(windows.aborts, 1);
  // The fake is a local variable, so the global pointer to it is cleared before it goes out of
  // scope.
  St().Windows = nullptr;
}

TEST_F(FrameTest, HelpAnchorsFollowTheTabOnTop) {
  auto f = Make("frmCfStats");
  EXPECT_EQ(f->HelpAnchor(0), "#CfgStatsOptions");
  EXPECT_EQ(f->HelpAnchor(3), "#CfgStatsBookmarks");
  // A tab number beyond the list falls back to the first anchor.
  EXPECT_EQ(f->HelpAnchor(9), "#CfgStatsOptions");
}

}  // namespace
}  // namespace zvl
