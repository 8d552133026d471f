/*
 * Checks the timed message box from the request to the answer. PrepareTimedBox settles the
 * captions and the default button, LayoutTimedBox works out the sizes in twips, and TimedBoxModel
 * counts down on the fixture's clock and tells its view when to hide. TimedMsgBox joins these
 * steps for a caller: it passes the prepared request to the UI in the shared state and hands back
 * the button, the check box value and whether the user answered. Without a UI it returns the
 * default button.
 */
#include <gtest/gtest.h>

#include "core/timed_msgbox.h"
#include "support/fake_model_views.h"
#include "support/state_fixture.h"

namespace zvl {
namespace {

TEST(PrepareTimedBox, CaptionsAndDefault) {
  // The code picks the standard captions only when no custom ones are given: code 3 with "A" and
  // "B" shows those two buttons and not Yes, No, Cancel.
  struct Case {
    const char* name;
    int code, def;
    const char *c1, *c2, *c3;
    // A default that names no shown button is lowered to one that is. Default 3 with Yes and No
    // becomes 2; with "A", "", "C" a default of 3 stays, while 2 names the hidden button and goes
    // down to 1.
    int wantDefault;
    const char *w1, *w2, *w3;
  } cases[] = {
      {"ok", 0, 1, "", "", "", 1, "&OK", "", ""},
      {"ok_default_lowered", 0, 3, "", "", "", 1, "&OK", "", ""},
      {"abort_retry_ignore", 2, 3, "", "", "", 3, "&Abort", "&Retry", "&Ignore"},
      {"yes_no_default_3", 4, 3, "", "", "", 2, "&Yes", "&No", ""},
      {"yes_no_cancel", 3, 2, "", "", "", 2, "&Yes", "&No", "&Cancel"},
      {"retry_cancel", 5, 2, "", "", "", 2, "&Retry", "&Cancel", ""},
      {"ok_cancel", 1, 2, "", "", "", 2, "&OK", "&Cancel", ""},
      {"custom_ignores_code", 3, 2, "A", "B", "", 2, "A", "B", ""},
      {"custom_gap_keeps_last", 0, 3, "A", "", "C", 3, "A", "", "C"},
      {"custom_gap_default_on_hidden", 0, 2, "A", "", "C", 1, "A", "", "C"},
  };
  for (const auto& c : cases) {
    TimedBoxRequest r;
    r.buttons = c.code;
    r.defaultButton = c.def;
    r.caption1 = c.c1;
    r.caption2 = c.c2;
    r.caption3 = c.c3;
    TimedBoxRequest p = PrepareTimedBox(r);
    EXPECT_EQ(p.defaultButton, c.wantDefault) << c.name;
    EXPECT_EQ(p.caption1, c.w1) << c.name;
    EXPECT_EQ(p.caption2, c.w2) << c.name;
    EXPECT_EQ(p.caption3, c.w3) << c.name;
  }
}

TEST(CountdownCaption, KeepsTheTextBeforeTheBracket) {
  EXPECT_EQ(CountdownCaption("&OK", 29), "&OK  [29]");
  // The old bracket is cut off and the rest trimmed before the new number is added, so a caption
  // can be fed back on each tick without growing.
  EXPECT_EQ(CountdownCaption("&OK  [29]", 28), "&OK  [28]");
  EXPECT_EQ(CountdownCaption(" Go [now]", 3), "Go  [3]");
}

TEST(TimedBoxLayout, FollowsTheTwipRules) {
  EXPECT_EQ(TimedBoxLabelWidth("short"), twips::NarrowLabel);
  // Fifty characters make the label wide, 49 do not. A line break makes even a short text wide.
  EXPECT_EQ(TimedBoxLabelWidth(std::string(50, 'x')), twips::WideLabel);
  EXPECT_EQ(TimedBoxLabelWidth("a\r\nb"), twips::WideLabel);
  std::string accented;
  for (int i = 0; i < 49; ++i) accented += "\xc3\xa9";  // 49 characters, 98 bytes
  EXPECT_EQ(TimedBoxLabelWidth(accented), twips::NarrowLabel);

  // A small label: the minimum width and height; two buttons 384 twips from the centre line.
  auto l = LayoutTimedBox(600, 200, false, {true, true, false}, 28800, 21600);
  // The label's 600 twips plus 432 for the margins would give 1032, so the minimum of 5712
  // applies.
  EXPECT_EQ(l.width, 5712);
  EXPECT_EQ(l.label.height, 1152);
  EXPECT_EQ(l.height, 1152 + 852);
  EXPECT_EQ(l.label.left, (5712 - 600) / 2);
  EXPECT_EQ(l.buttons[0].left + l.buttons[0].width, 5712 / 2 - 384);
  EXPECT_EQ(l.buttons[1].left, 5712 / 2 + 384);
  EXPECT_EQ(l.buttons[0].top, l.height - 528);
  EXPECT_EQ(l.left, (28800 - 5712) / 2);

  // With the check box the buttons stand higher.
  l = LayoutTimedBox(8000, 2000, true, {true, false, false}, 28800, 21600);
  EXPECT_EQ(l.width, 8432);
  // The check box adds 240 twips: 1092 against 852 below the label, and 768 against 528 for the
  // buttons. The gap between label and buttons therefore stays at 324.
  EXPECT_EQ(l.height, 2000 + 1092);
  EXPECT_EQ(l.buttons[0].top, l.height - 768);
  EXPECT_EQ(l.check.top, l.height - 252);
  EXPECT_EQ(l.buttons[0].left + l.buttons[0].width / 2, 8432 / 2);

  // A tall label on a small screen is cut to fit.
  l = LayoutTimedBox(5892, 30000, false, {true, true, true}, 9600, 7200);
  EXPECT_EQ(l.width, 5892 + 432);
  EXPECT_LE(l.height, 7200 - 750);
  // The label alone gives up the height. With at most 6450 twips for the box, it gets no more than
  // 5598.
  EXPECT_EQ(l.label.height, l.height - 852);
  EXPECT_EQ(l.buttons[2].left - l.buttons[1].left, 1920);
  EXPECT_EQ(l.buttons[1].left - l.buttons[0].left, 1920);
}

TEST(TimedBoxModel, CountsDownOnTheProgramTimers) {
  test::StateFixture f;
  TimedBoxRequest r;
  r.buttons = 4;
  r.defaultButton = 2;
  r.seconds = 2;
  TimedBoxModel m(r, &f.clock);
  test::FakeTimedBoxView view;
  m.SetView(&view);
  m.Start();
  // The 50 ms place each check between two ticks: the full count shows at 50, 1 is left at 1050,
  // and the box has hidden by 2050.
  f.clock.AdvanceMs(50);
  EXPECT_EQ(m.Caption(1), "&No  [2]");
  f.clock.AdvanceMs(1000);
  EXPECT_EQ(m.Caption(1), "&No  [1]");
  f.clock.AdvanceMs(1000);
  EXPECT_EQ(view.hides, 1);
  EXPECT_EQ(m.Answer().button, 2);
  EXPECT_FALSE(m.Answer().answered);
  f.clock.AdvanceMs(5000);
  EXPECT_EQ(view.hides, 1);  // stopped for good
  // Click and Caption count buttons from 0, the answer counts from 1, so this click on Yes would
  // give 1 if it still counted.
  m.Click(0);                // too late: the box is gone
  EXPECT_EQ(m.Answer().button, 2);
}

TEST(TimedMsgBox, AsksTheUiWithTheBoxAsShown) {
  test::StateFixture f;
  int check = 1;
  // Starts as true so that the false after the first call shows that the call wrote it.
  bool answered = true;
  // Unanswered: the scripted count-down picks the lowered default, No.
  EXPECT_EQ(TimedMsgBox("m", 0, "t", 4, 3, 30, "", "", "", "Off", check, answered), 2);
  EXPECT_FALSE(answered);
  EXPECT_EQ(check, 1);
  ASSERT_EQ(f.ui.Count("TimedMsgBox"), 1);
  // Refers into the list of questions, so it is read before the next call adds to that list.
  const TimedBoxRequest& r = f.ui.asked[0].timed;
  EXPECT_EQ(r.caption1, "&Yes");
  EXPECT_EQ(r.caption2, "&No");
  EXPECT_EQ(r.checkText, "Off");
  EXPECT_EQ(r.seconds, 30);
  TimedBoxAnswer clicked;
  clicked.button = 1;
  clicked.answered = true;
  clicked.checkValue = 0;
  f.ui.timedAnswers.push_back(clicked);
  EXPECT_EQ(TimedMsgBox("m", 0, "t", 4, 3, 30, "", "", "", "Off", check, answered), 1);
  EXPECT_TRUE(answered);
  EXPECT_EQ(check, 0);
}

TEST(TimedMsgBox, WithoutAUiGivesTheDefault) {
  ResetState();
  EXPECT_EQ(TimedMsgBox("m", 0, "t", 5, 2, 0), 2);
}

}  // namespace
}  // namespace zvl
