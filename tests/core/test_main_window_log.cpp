#include <gtest/gtest.h>

#include "core/main_window_log.h"
#include "core/state.h"
#include "support/fake_main_window_log.h"
#include "support/state_fixture.h"

namespace zvl {
namespace {

// Without a main window the log and the status line keep what the program state holds.
TEST(MainWindowLogTest, WithoutAWindowErrorsAndStatusStayInTheProgramState) {
  test::StateFixture fx;
  St().LangText[LangId::NewMessages] = "new messages";
  LogEvent("lost connection", 0, false, true);
  EXPECT_NE(St().ErrorLog.find("lost connection"), std::string::npos);
  St().NewMessageCount = 3;
  std::string text;
  SetStatus(text, "second");
  EXPECT_EQ(text, "3 new messages.");
  EXPECT_EQ(St().StatusText, "3 new messages.");
  EXPECT_EQ(St().StatusText2, "second");
  RequestSchedulerJob(2);
  EXPECT_EQ(St().CurrentJob, 2);
  EXPECT_EQ(St().JobRequested[2], 1);
}

// An error shows the error picture and repaints the status line; a plain entry only logs, and a
// request for no job wakes the scheduler without marking one.
TEST(MainWindowLogTest, TheWindowGetsTheEntryTheErrorPictureAndTheStatus) {
  test::StateFixture fx;
  test::FakeMainWindowLog window;
  St().StatusText = "idle";
  LogEvent("fetched", 2, false, false);
  EXPECT_NE(window.log.find(" fetched"), std::string::npos);
  EXPECT_TRUE(window.statuses.empty());
  LogEvent("failed", 2, false, true);
  EXPECT_TRUE(window.errorPicture);
  ASSERT_EQ(window.statuses.size(), 1u);
  EXPECT_EQ(window.statuses[0].first, "idle");
  RequestSchedulerJob(-1);
  EXPECT_EQ(window.wakeUps, 1);
  EXPECT_EQ(St().CurrentJob, -1);
  EXPECT_EQ(St().JobRequested[0], 0);
}

}  // namespace
}  // namespace zvl
