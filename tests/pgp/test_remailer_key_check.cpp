// The remailer key check against a real GnuPG home (the PGP library back end).
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/state.h"
#include "core/window_commands.h"
#include "pgp/remailer_key_check.h"
#include "support/fake_connection.h"
#include "support/lang_markers.h"
#include "test_spgp_keys.h"

namespace zvl {
namespace {

// Builds a capability line in the form the directory parser splits, with the address in angle
// brackets and the capabilities after it.
std::string Line(const std::string& name, const std::string& address, const std::string& caps) {
  return "$remailer{\"" + name + "\"} = \"<" + address + "> " + caps + "\";";
}

using test::T;

class KeyCheck : public ::testing::Test {
 protected:
  test::StateFixture fx;
  // The keys must exist before a check runs, since it looks addresses up in that home. Markers are
  // set for a handful of texts, the ones these tests compare or the check may put into its report.
  void SetUp() override {
    test::Keys();  // the user's home with the remailer's key
    St().PData[PD::PgpBackEnd] = "1";
    for (int n : {18, 32, 37, 184, 185, 412, 549, 562, 577, 578, 579}) St().LangText[n] = T(n);
  }
  void List(const std::vector<std::string>& lines) {
    // Fills RString from element 0 and leaves those behind the list untouched. An empty element
    // ends the directory, so lists must have no gaps.
    for (std::size_t i = 0; i < lines.size(); ++i) St().RString[i] = lines[i];
  }
  // A scripted answer to the key box: button 1 is OK, 2 is OK To All and 3 is Get Keys. The tick
  // stands for the check box that silences a warning.
  TimedBoxAnswer Press(int button, bool tick = false) {
    TimedBoxAnswer a;
    a.button = button;
    a.answered = true;
    a.checkValue = tick ? 1 : 0;
    return a;
  }
  std::string Run(bool& warned, bool keyCheck = false) {
    return CheckRemailerKeys(warned, keyCheck);
  }
};

// Four lines, three outcomes: the one without brackets is quoted in the report, the second "alpha"
// is reported as repeated, and "beta", whose key is missing, raises a box. Missing keys never
// enter the returned text, so a caller has to look at the warned flag as well.
TEST_F(KeyCheck, ReportsUnusableAndRepeatedEntriesAndAsksAboutMissingKeys) {
  const std::string broken = "$remailer{\"nobrackets\"} = \"noaddress cpunk pgp\";";
  List({Line("alpha", "remailer@x.org", "cpunk pgp"), broken,
        Line("beta", "missing@x.org", "cpunk pgp"), Line("alpha", "remailer@x.org", "cpunk pgp")});
  bool warned = false;
  std::string result = Run(warned);
  EXPECT_EQ(result, T(37) + ":\r\n      " + broken + "\r\n" + T(412) + " alpha\r\n");
  ASSERT_EQ(fx.ui.Count("TimedMsgBox"), 1);
  const auto& box = fx.ui.asked[0].timed;
  EXPECT_EQ(box.message, T(184) + "\r\rbeta <missing@x.org>");
  EXPECT_EQ(box.title, T(18));
  EXPECT_EQ(box.caption1, "&OK");
  EXPECT_EQ(box.caption2, "OK To &All");
  EXPECT_EQ(box.caption3, "Get &Keys");
  EXPECT_EQ(box.checkText, T(185));
  EXPECT_EQ(box.defaultButton, 1);
  EXPECT_EQ(box.seconds, 0);
  EXPECT_TRUE(warned) << "the box was closed without its check box ticked";
  EXPECT_EQ(St().PData[PD::KeyListCount], " 0");
}

TEST_F(KeyCheck, OnlyPgpCypherpunkRemailersAndNymServersAreChecked) {
  // Two lines drop out: "plain" has no pgp and "mixonly" has no cpunk. A nym server is checked
  // although its line does not mention pgp. The boxes come in list order.
  List({Line("plain", "plain@x.org", "cpunk mix"), Line("nym", "nym@x.org", "newnym"),
        Line("mixonly", "mix@x.org", "mix pgp"), Line("cp", "cp@x.org", "cpunk pgp hash")});
  bool warned = false;
  Run(warned);
  ASSERT_EQ(fx.ui.Count("TimedMsgBox"), 2);
  EXPECT_NE(fx.ui.asked[0].text.find("nym <nym@x.org>"), std::string::npos);
  EXPECT_NE(fx.ui.asked[1].text.find("cp <cp@x.org>"), std::string::npos);
}

TEST_F(KeyCheck, TickingTheBoxSilencesTheAddressForGood) {
  List({Line("beta", "missing@x.org", "cpunk pgp")});
  fx.ui.timedAnswers.push_back(Press(1, true));
  // Starts as true to show that the check resets the flag itself and does not merely leave it
  // alone.
  bool warned = true;
  EXPECT_EQ(Run(warned), "");
  EXPECT_FALSE(warned);
  EXPECT_EQ(St().PData[PD::SilencedKeyWarnings], "missing@x.org\r\n");
  // The count below stays at 1 after this second run, because the address was stored in PData by
  // the first.
  Run(warned);
  EXPECT_EQ(fx.ui.Count("TimedMsgBox"), 1) << "a silenced address is never looked up again";
  EXPECT_FALSE(warned);
}

TEST_F(KeyCheck, OkToAllPassesOverTheRestOfTheScan) {
  List({Line("a", "a@missing.org", "cpunk pgp"), Line("b", "b@missing.org", "cpunk pgp"),
        Line("c", "c@missing.org", "cpunk pgp"), Line("d", "d@missing.org", "cpunk pgp")});
  // One answer for four missing keys: after OK To All the other three raise no box. The tick
  // stores the first address alone, so the others would be asked about in a later scan.
  fx.ui.timedAnswers.push_back(Press(2, true));
  bool warned = false;
  EXPECT_EQ(Run(warned), "");
  EXPECT_EQ(fx.ui.Count("TimedMsgBox"), 1);
  EXPECT_FALSE(warned) << "the ticked box counts; the silenced ones add nothing";
  EXPECT_EQ(St().PData[PD::SilencedKeyWarnings], "a@missing.org\r\n");
}

TEST_F(KeyCheck, GetKeysIsOfferedOnlyWhenKeysCanBeFetched) {
  List({Line("beta", "missing@x.org", "cpunk pgp")});
  // Fetching needs a connection or permission to dial, and it is not offered while an update is
  // already running, even if both hold.
  struct Row {
    const char* name;
    bool connected, dial, updating;
    bool offered;
  } rows[] = {
      {"connected", true, false, false, true},
      {"dial when needed", false, true, false, true},
      {"neither", false, false, false, false},
      {"key update running", true, true, true, false},
  };
  test::FakeConnection line;
  St().pgp.connection = &line;
  for (const auto& r : rows) {
    // Forgets the previous row's box, so that the count is 1 and asked[0] belongs to this row. No
    // answer ticks the check box, so the address is not silenced between rows.
    fx.ui.asked.clear();
    line.connected = r.connected;
    St().PData[PD::DialWhenNeeded] = r.dial ? "True" : "False";
    St().KeyUpdateBusy = r.updating;
    bool warned = false;
    Run(warned);
    ASSERT_EQ(fx.ui.Count("TimedMsgBox"), 1) << r.name;
    EXPECT_EQ(fx.ui.asked[0].timed.caption3.empty(), !r.offered) << r.name;
  }
}

TEST_F(KeyCheck, GetKeysFetchesTheKeysAndChecksAgain) {
  List({Line("beta", "missing@x.org", "cpunk pgp")});
  // Two answers are queued because Get Keys starts the scan again and the key is still missing.
  // The tick in the second answer is what leaves the warned flag false.
  fx.ui.timedAnswers.push_back(Press(3));
  fx.ui.timedAnswers.push_back(Press(1, true));
  bool warned = false;
  Run(warned);
  EXPECT_EQ(St().PendingWebCommand, kUpdateCPunkKeys) << "no browser: the update waits for it";
  EXPECT_EQ(fx.ui.Count("TimedMsgBox"), 2) << "the key is still missing after the update";
  EXPECT_FALSE(warned) << "the restart forgot the first box";
}

TEST_F(KeyCheck, AKeyOnTheRingAsksNothing) {
  // The second address differs in case alone and still finds the key. The names differ, so sharing
  // one address is not reported as a repeated entry.
  List({Line("alpha", "remailer@x.org", "cpunk pgp"),
        Line("alpha2", "REMAILER@X.ORG", "cpunk pgp")});
  bool warned = false;
  EXPECT_EQ(Run(warned), "");
  EXPECT_EQ(fx.ui.Count("TimedMsgBox"), 0);
  EXPECT_FALSE(warned);
}

TEST_F(KeyCheck, AFailureReportsTheKeyListingAndMakesItBeListedAgain) {
  // Throws from inside the box, in the middle of a scan. The check has to catch this itself and
  // turn it into a report line, as the test calls it without a handler.
  struct ThrowingUi : test::ScriptedUi {
    TimedBoxAnswer TimedMsgBox(const TimedBoxRequest&) override {
      throw std::runtime_error("gone");
    }
  } ui;
  St().ui = &ui;
  List({Line("beta", "missing@x.org", "cpunk pgp")});
  // A count from an earlier listing. It must be reset to "0" after the failure, so that the stale
  // listing is not used again.
  St().PData[PD::KeyListCount] = " 5";
  bool warned = false;
  EXPECT_EQ(Run(warned), T(32) + " \r\n") << "the library's listing names no key ring file";
  EXPECT_EQ(St().PData[PD::KeyListRing], "");
  EXPECT_EQ(St().PData[PD::KeyListCount], "0");
}

// Two keys answer to one remailer address: only a check that asks for it reports them.
TEST(KeyCheckReport, SeveralKeysForOneRemailerAreReportedOnRequest) {
  test::StateFixture fx;
  test::GnupgHome home;
  home.MakeKey("Twin One <twin@x.org>");
  home.MakeKey("Twin Two <twin@x.org>");
  St().PData[PD::PgpBackEnd] = "1";
  for (int n : {577, 578, 579}) St().LangText[n] = T(n);
  St().RString[0] = Line("twin", "twin@x.org", "cpunk pgp");
  bool warned = false;
  // The same directory is checked twice and only the second argument changes, so the report can
  // come from nothing else. A key is found both times, hence no box in either run.
  EXPECT_EQ(CheckRemailerKeys(warned, false), "");
  std::string report = CheckRemailerKeys(warned, true);
  EXPECT_NE(report.find("twin@x.org"), std::string::npos) << report;
  EXPECT_EQ(fx.ui.Count("TimedMsgBox"), 0);
}

}  // namespace
}  // namespace zvl
