/*
 * Runs short statistics pages through ScanStatsPage with a CapabilityPage attached and checks the
 * remailer lines stored in St().RString, the notices put to the user, and the flags and names
 * gathered in the CapabilityRun. Answers are queued in fx.ui.timedAnswers before Read, and
 * fx.ui.asked records the boxes in order. The run outlives a page, so a second Read sees what the
 * first one took or was told. A test that needs a new refresh assigns a fresh CapabilityRun, which
 * leaves stored lines and dates as they were.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "core/main_window.h"
#include "core/state.h"
#include "core/util.h"
#include "stats/capability_update.h"
#include "stats/stats_table.h"
#include "support/state_fixture.h"

namespace zvl {
namespace {

using test::StateFixture;

using test::Click;
// The second field is false, which separates an expired box from a real click on the same button.
// The address change test depends on this difference.
TimedBoxAnswer TimeOut(int button) { return {button, false, 0, false}; }

std::string Line(const std::string& name, const std::string& address, const std::string& caps) {
  return CapabilityLine(name, address, caps);
}

class CapabilityFixture : public testing::Test {
 protected:
  CapabilityFixture() {
    auto& st = St();
    st.Cnf[CnfSec::Stats][CnfStats::RefreshCapabilities] = "1";
    for (int n : {292, 373, 374, 375, 376, 377}) st.LangText[n] = "L" + std::to_string(n);
    st.KeepDate[17] = SafeNow();  // no removal pass unless a test asks for one
  }
  // Reads `page` as source 0 of its list and ends it as the refresh does.
  PageScan Read(const std::string& page, bool authenticated = true, int kind = 0) {
    std::istringstream in(page);
    StreamPageLines lines(in);
    CapabilityPage caps(run, authenticated);
    PageScan s = ScanStatsPage(lines, kind, &caps);
    caps.AfterPage();
    return s;
  }
  // Counts the boxes since the test began; a fresh run does not reset it, so later expectations
  // are running totals.
  int Notices() const { return fx.ui.Count("TimedMsgBox"); }
  StateFixture fx;
  CapabilityRun run;
};

TEST_F(CapabilityFixture, NewAndChangedRemailers) {
  auto& st = St();
  st.RString[0] = "$remailer{\"old\"} = <old@x.example> \"cpunk pgp\";";
  st.RString[1] = "$remailer{\"same\"}= \"<same@x.example> cpunk\";";  // quotes placed
                                                                       // elsewhere
  fx.ui.timedAnswers = {Click(1), Click(1), Click(1), Click(1)};
  // HTML entities are decoded and letters lowered, but the double space survives the first store,
  // so the last line counts as a change. "same" matches its stored line despite the other quoting
  // and brings no notice.
  Read(
      "$remailer{&quot;Fresh&quot;} = &lt;fresh@x.example&gt; CPUNK  pgp;\n"
      "$remailer{\"old\"} = <old@x.example> \"pgp cpunk\";\n"  // order change
      "$remailer{\"same\"} = <same@x.example> \"cpunk\";\n"
      "$remailer{\"noaddr\"} = <nowhere> cpunk;\n"
      "$remailer{\"fresh\"} = <fresh@x.example> cpunk pgp;\n");  // twice:
                                                                 // spacing
                                                                 // change
  EXPECT_EQ(st.RString[0], Line("old", "old@x.example", "pgp cpunk"));
  EXPECT_EQ(st.RString[1], "$remailer{\"same\"}= \"<same@x.example> cpunk\";");
  EXPECT_EQ(st.RString[2], Line("fresh", "fresh@x.example", "cpunk pgp"));
  EXPECT_EQ(st.RString[3], "");
  ASSERT_EQ(Notices(), 3);  // new fresh, changed old, changed fresh
  EXPECT_EQ(fx.ui.asked[0].text, "L373 L376:\r\r" + Line("fresh", "fresh@x.example", "cpunk  pgp"));
  EXPECT_EQ(
      fx.ui.asked[1].text,
      "L373:\r\r$remailer{\"old\"} = <old@x.example> \"cpunk pgp\";\rL374:\r" + st.RString[0]);
  EXPECT_EQ(fx.ui.asked[0].timed.caption2, "OK To &All");
  EXPECT_EQ(fx.ui.asked[0].timed.seconds, 30);
  // Names have a line break on both sides, so a search for "\r\nbob\r\n" cannot hit jimbob. A name
  // met twice is listed twice, and noaddr is left out.
  EXPECT_EQ(run.seenNames, "\r\nfresh\r\nold\r\nsame\r\nfresh\r\n");
  EXPECT_TRUE(run.cpunkKeyOffer);
  EXPECT_FALSE(run.mixKeyOffer);
}

// "pgponly" must not pass for the "pgp" that sets cpunkKeyOffer in the test above.
TEST_F(CapabilityFixture, KeyOfferNeedsTheWholeWord) {
  Read(
      "$remailer{\"a\"} = <a@x.example> cpunk pgponly;\n$remailer{\"b\"} = "
      "<b@x.example> mix;\n");
  EXPECT_FALSE(run.cpunkKeyOffer);
  EXPECT_TRUE(run.mixKeyOffer);
}

TEST_F(CapabilityFixture, OkToAllAndSwitchedOffNoticesStillStore) {
  fx.ui.timedAnswers = {Click(2)};
  Read(
      "$remailer{\"a\"} = <a@x.example> cpunk;\n$remailer{\"b\"} = "
      "<b@x.example> cpunk;\n");
  EXPECT_EQ(Notices(), 1);
  EXPECT_NE(St().RString[1], "");

  CapabilityRun second;
  // The fresh run forgets "OK To All", but slots 0 and 1 stay filled, so c and d land in slots 2
  // and 3.
  run = second;
  LoadMainWindowModel().mnuPopUp[5] = true;
  fx.ui.timedAnswers = {Click(1, 1)};  // the box ticked: no notices until switched on again
  Read(
      "$remailer{\"c\"} = <c@x.example> cpunk;\n$remailer{\"d\"} = "
      "<d@x.example> cpunk;\n");
  EXPECT_EQ(Notices(), 2);
  EXPECT_EQ(St().PData[PD::PopUpCapabilityUpdate], "False");
  EXPECT_FALSE(St().main->mnuPopUp[5]);
  EXPECT_NE(St().RString[3], "");
}

TEST_F(CapabilityFixture, FullListTakesNoNewRemailerButUpdates) {
  auto& st = St();
  // No slot is left for "new", and the shared address means that r300 can be told apart only by
  // its name.
  for (std::size_t i = 0; i < st.RString.size(); ++i)
    st.RString[i] = Line("r" + std::to_string(i), "r@x.example", "cpunk");
  Read(
      "$remailer{\"new\"} = <n@x.example> cpunk;\n$remailer{\"r300\"} = "
      "<r@x.example> mix;\n");
  EXPECT_EQ(st.RString[300], Line("r300", "r@x.example", "mix"));
  EXPECT_EQ(st.RString[0], Line("r0", "r@x.example", "cpunk"));
  EXPECT_NE(run.seenNames.find("\r\nnew\r\n"),
            std::string::npos);  // seen all the same
}

// An address change from a page nobody vouches for needs the user's "&OK".
TEST_F(CapabilityFixture, AddressChangeOverPlainHttpNeedsConfirmation) {
  auto& st = St();
  const std::string old = Line("a", "a@x.example", "cpunk");
  const std::string moved = "$remailer{\"a\"} = <a@evil.example> cpunk pgp;\n";
  // The capabilities are updated in all five rows; only the address is held back. It moves on an
  // authenticated page or after a real click on button 1. With notices off no box appears, so the
  // queued click confirms nothing.
  struct {
    const char* name;
    bool authenticated;
    TimedBoxAnswer answer;
    std::string pdata35;
    std::string expected;
  } rows[] = {
      {"TimedOut", false, TimeOut(1), "", Line("a", "a@x.example", "cpunk pgp")},
      {"OkToAll", false, Click(2), "", Line("a", "a@x.example", "cpunk pgp")},
      {"NoticesOff", false, Click(1), "False", Line("a", "a@x.example", "cpunk pgp")},
      {"Confirmed", false, Click(1), "", Line("a", "a@evil.example", "cpunk pgp")},
      {"Https", true, TimeOut(1), "", Line("a", "a@evil.example", "cpunk pgp")},
  };
  for (const auto& r : rows) {
    st.RString[0] = old;
    st.PData[PD::PopUpCapabilityUpdate] = r.pdata35;
    // Without this, the OkToAll answer would carry over and the Confirmed row would get no box to
    // click.
    run = CapabilityRun{};
    fx.ui.timedAnswers = {r.answer};
    Read(moved, r.authenticated);
    EXPECT_EQ(st.RString[0], r.expected) << r.name;
  }
}

TEST_F(CapabilityFixture, RemovalPassAfterTwentyOneDays) {
  auto& st = St();
  const char* names[] = {"jimbob", "stale1", "stale2", "bob", "kept", "gone"};
  // Only jimbob is on the page, which leaves five stale lines. The answers remove stale1, stale2
  // and gone; bob stays by a click on button 2, kept by a timeout on that default. The three
  // survivors close up into slots 0 to 2.
  for (std::size_t i = 0; i < 6; ++i) st.RString[i] = Line(names[i], "x@x.example", "cpunk");
  st.KeepDate[17] = SafeNow() - 21.5;
  // stale1 and stale2 follow each other; bob is stale though jimbob was seen.
  fx.ui.timedAnswers = {Click(1), Click(1), Click(2), TimeOut(2), Click(1)};
  Read("$remailer{\"jimbob\"} = <x@x.example> cpunk;\n");
  ASSERT_EQ(Notices(), 5);
  EXPECT_EQ(fx.ui.asked[0].text, "L377\r\r" + Line("stale1", "x@x.example", "cpunk"));
  EXPECT_EQ(fx.ui.asked[0].timed.caption3, "No To &All");
  EXPECT_EQ(fx.ui.asked[0].timed.defaultButton, 2);
  // The prefix "L377\r\r" is six characters long. Asking about stale2 right after stale1 shows
  // that a removal does not make the pass skip the next entry.
  EXPECT_EQ(fx.ui.asked[1].text.substr(6), Line("stale2", "x@x.example", "cpunk"));
  EXPECT_EQ(fx.ui.asked[2].text.substr(6), Line("bob", "x@x.example", "cpunk"));
  EXPECT_EQ(st.RString[0], Line("jimbob", "x@x.example", "cpunk"));
  EXPECT_EQ(st.RString[1], Line("bob", "x@x.example", "cpunk"));
  EXPECT_EQ(st.RString[2], Line("kept", "x@x.example", "cpunk"));
  EXPECT_EQ(st.RString[3], "");
  EXPECT_NEAR(st.KeepDate[17], SafeNow(), 1e-6);

  // Within 21 days nothing is asked; "No To &All" ends the questions.
  run = CapabilityRun{};
  Read("$remailer{\"jimbob\"} = <x@x.example> cpunk;\n");
  EXPECT_EQ(Notices(), 5);
  // A date of 0 makes the pass due again. Button 3 on the question about bob spares "kept" its
  // own, so the total is 5 + 1 = 6.
  st.KeepDate[17] = 0;
  fx.ui.timedAnswers = {Click(3)};
  Read("$remailer{\"jimbob\"} = <x@x.example> cpunk;\n");
  EXPECT_EQ(Notices(), 6);
  EXPECT_EQ(st.RString[2], Line("kept", "x@x.example", "cpunk"));
}

TEST_F(CapabilityFixture, GroupTextAndCapabilitySwitches) {
  auto& st = St();
  const std::string page =
      "Groups of remailers sharing a machine or operator:\n"
      "  (a b)  \n"
      "Broken type-II remailer chains:\n"
      "(a b)\n"
      "$remailer{\"a\"} = <a@x.example> cpunk;\n";
  st.Cnf[CnfSec::Stats][CnfStats::RefreshCapabilities] = "0";
  Read(page, true, 1);
  // Group lines are trimmed and joined with CR LF, a blank line closes each group, and the
  // $remailer line ends the text without entering it.
  EXPECT_EQ(st.PData[PD::BrokenChains],
            "Groups of remailers sharing a machine or operator:\r\n(a b)\r\n\r\n"
            "Broken type-II remailer chains:\r\n(a b)\r\n\r\n");
  EXPECT_EQ(st.RString[0], "");  // capability refresh switched off
  EXPECT_TRUE(run.groupsTaken);

  st.Cnf[CnfSec::Stats][CnfStats::RefreshCapabilities] = "1";
  Read("Broken type-I remailer chains:\n(z y)\n", true, 0);
  EXPECT_NE(st.PData[PD::BrokenChains].find("type-II"),
            std::string::npos);  // only the first page's groups
  Read(page, true, 1);
  EXPECT_NE(st.RString[0], "");
  EXPECT_TRUE(run.capsTaken);
  st.RString[0].clear();
  Read(page, true,
       1);  // the Mixmaster pass reads none once capabilities were taken
  EXPECT_EQ(st.RString[0], "");
}

TEST_F(CapabilityFixture, GroupHeaderAtTheEndOfThePage) {
  // A header followed at once by another, and one that ends the input without a line break, both
  // give an empty group with its closing blank line.
  Read(
      "Groups of remailers sharing a machine or operator:\n"
      "Groups of remailers sharing a machine or operator:");
  EXPECT_EQ(St().PData[PD::BrokenChains],
            "Groups of remailers sharing a machine or operator:\r\n\r\n"
            "Groups of remailers sharing a machine or operator:\r\n\r\n");
}

}  // namespace
}  // namespace zvl
