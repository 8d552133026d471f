// The connection test and the dial-up over a scripted dial-up control, on the manual clock.
#include "mainwin/dial_up.h"

#include <gtest/gtest.h>

#include "core/cnf_cells.h"
#include "core/main_window.h"
#include "core/pdata_cells.h"
#include "core/program_clock.h"
#include "core/state.h"
#include "mainwin/phone_book.h"
#include "support/state_fixture.h"

namespace zvl {
namespace {

// Records the calls; `answer` is what a dial brings: "connect", "timeout" or "" (nothing).
class FakeDialer : public Dialer {
 public:
  void SetEvents(DialerEvents* e) override { events = e; }
  // held and state answer two separate questions, so a test can pose a line that is still held
  // although its state says it is down.
  bool DialerIsConnected() override { return held; }
  int DialerState() override { return state; }
  void DialerSetEntry(const std::string& e, const std::string& u, const std::string& p) override {
    calls.push_back("entry " + e + " " + u + " " + p);
  }
  void DialerDial(int timeout) override {
    calls.push_back("dial " + std::to_string(timeout));
    if (answer == "connect") {
      // Both values change before the event goes out, so a handler that asks the control already
      // sees the line as up. The event arrives inside this call, before the caller goes on.
      held = true;
      state = dial::Connected;
      events->OnDialConnected();
    } else if (answer == "timeout") {
      events->OnDialTimeout();
    } else {
      state = 0;  // dialling: neither up nor down
    }
  }
  // No disconnect event is raised here; a test that needs one calls OnDialDisconnected itself.
  void DialerHangUp() override {
    calls.push_back("hang up");
    held = false;
    state = dial::Disconnected;
  }
  DialerEvents* events = nullptr;
  std::vector<std::string> calls;
  std::string answer = "connect";
  bool held = false;
  int state = dial::Disconnected;
};

using Calls = std::vector<std::string>;

class DialUp : public testing::Test {
 protected:
  void SetUp() override {
    auto& st = St();
    for (int n : {6, 18, 311, 312, 313, 314, 315, 322, 323})
      st.LangText[n] = "L" + std::to_string(n);
    LoadMainWindowModel();
    st.mainwin.phoneBook = &book;
    st.PData[PD::VerifyConnection] = "True";
    Cnf(CnfGlobal::DialEntry) = "Work";
    // Credentials come in groups of three lines: entry, user, password. Looking for Work passes
    // over the home group and takes bob and pw from the one spelled WORK.
    Cnf(CnfGlobal::DialCredentials) = "home\r\nx\r\ny\r\nWORK\r\nbob\r\npw\r\n";
    Cnf(CnfGlobal::DialInterval) = "5";
    InstallDialUp(&dialer);
  }
  // The dialer is a member of the fixture, so it is taken out before it is destroyed.
  void TearDown() override { InstallDialUp(nullptr); }
  std::string& Cnf(std::size_t i) { return St().Cnf[CnfSec::Global][i]; }
  bool Logged(const std::string& t) { return St().main->txtLog.find(t) != std::string::npos; }

  test::StateFixture fx;
  FixedPhoneBook book{{"home", "Work"}};
  FakeDialer dialer;
};

TEST_F(DialUp, ADialThatComesUpIsOursStampedAndLogged) {
  EXPECT_FALSE(IsConnected());
  EXPECT_FALSE(St().pgp.connection->IsConnected()) << "the jobs ask the installed dial-up";
  EXPECT_TRUE(DialOrHangUp(true));
  // Phone-book entries match exactly, credential lines without regard to case.
  EXPECT_EQ(dialer.calls, (Calls{"entry Work bob pw", "dial 180"}));
  EXPECT_TRUE(St().mainwin.WeDialled);
  EXPECT_TRUE(IsConnected());
  EXPECT_TRUE(St().pgp.connection->IsConnected());
  EXPECT_TRUE(Logged("L313: Work"));
  // KeepDate[16] holds the time of the last dial, which the least interval is measured from.
  EXPECT_EQ(St().KeepDate[16], SafeNow());
  EXPECT_TRUE(St().main->tmrSession.Enabled());
  EXPECT_EQ(dialer.Tag, "");
  // Within the least interval nothing touches the control.
  dialer.calls.clear();
  // The line is dropped first, so the refusal below comes from the interval and not from a live
  // connection.
  dialer.held = false;
  EXPECT_FALSE(DialOrHangUp(true));
  EXPECT_TRUE(dialer.calls.empty());
}

struct NoDialRow {
  const char* name;
  std::string entry, credentials;
  std::string entryAfter;  // Cnf(0,10) afterwards
};
// Lets GoogleTest name the row in a failure message instead of dumping its bytes.
void PrintTo(const NoDialRow& r, std::ostream* os) { *os << r.name; }
class NoDial : public DialUp, public testing::WithParamInterface<NoDialRow> {};
// Each row overwrites the entry and credentials from SetUp, and must be turned down before the
// control is touched.
TEST_P(NoDial, NothingIsDialled) {
  Cnf(CnfGlobal::DialEntry) = GetParam().entry;
  Cnf(CnfGlobal::DialCredentials) = GetParam().credentials;
  EXPECT_FALSE(DialOrHangUp(true));
  EXPECT_TRUE(dialer.calls.empty());
  // An entry that the phone book lacks is cleared, while one that only lacks credentials stays
  // configured.
  EXPECT_EQ(Cnf(CnfGlobal::DialEntry), GetParam().entryAfter);
  EXPECT_FALSE(St().mainwin.WeDialled);
}
// In x, Work, bob the entry is the second of three lines, so one line follows it where user and
// password need two. The phone book holds Work, so work in lower case is not found there.
INSTANTIATE_TEST_SUITE_P(
    Rows, NoDial,
    testing::Values(NoDialRow{"EntryNotInThePhoneBookInThatCase", "work", "work\r\na\r\nb", ""},
                    NoDialRow{"NoEntryConfigured", "", "Work\r\na\r\nb", ""},
                    NoDialRow{"EntryAmongTheLastTwoLines", "Work", "x\r\nWork\r\nbob", "Work"},
                    NoDialRow{"NoCredentials", "Work", "", "Work"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DialUp, NoAnswerWithin200SecondsIsAFailedDialThatHangsUp) {
  // The control stays neither up nor down and raises no event, so only the clock can end the wait.
  dialer.answer = "";
  const double start = SafeNow();
  EXPECT_FALSE(DialOrHangUp(true));
  // SafeNow counts in days, hence the factor 86400; the bound just under 200 leaves room for
  // rounding.
  EXPECT_GE((SafeNow() - start) * 86400.0, 199.9);
  EXPECT_EQ(dialer.calls.back(), "hang up");
  EXPECT_TRUE(Logged("L314: Work"));
  EXPECT_FALSE(St().mainwin.WeDialled);
  EXPECT_TRUE(St().main->tmrSession.Enabled());
}

// Dead means held while the state is Disconnected. The hang-up has to come first, before the entry
// is set and dialled.
TEST_F(DialUp, ADeadHeldConnectionIsHungUpBeforeDialling) {
  dialer.held = true;
  dialer.state = dial::Disconnected;
  EXPECT_TRUE(DialOrHangUp(true));
  EXPECT_EQ(dialer.calls, (Calls{"hang up", "entry Work bob pw", "dial 180"}));
  // A live connection is left alone.
  St().KeepDate[16] = 0;
  dialer.calls.clear();
  // The stamp was cleared above, so it is the live line and not the least interval that prevents a
  // dial.
  EXPECT_FALSE(DialOrHangUp(true));
  EXPECT_TRUE(dialer.calls.empty());
}

TEST_F(DialUp, ASystemMadeConnectionRaisesAPassAndIsNotOurs) {
  // The event comes without a DialOrHangUp before it, which is what tells a connection made by the
  // system from one of ours.
  dialer.events->OnDialConnected();
  EXPECT_EQ(St().main->tmrSession.Interval(), 1500);
  EXPECT_FALSE(St().mainwin.WeDialled);
  // Set by hand so that the disconnect has something to clear.
  St().mainwin.WeDialled = true;
  dialer.events->OnDialDisconnected();
  EXPECT_FALSE(St().mainwin.WeDialled);
  EXPECT_EQ(St().StatusText, "L311");
}

TEST_F(DialUp, VerifyConnectionOff) {
  auto& m = *St().main;
  // The first mark goes with VerifyConnection and the second with DialWhenNeeded.
  m.mnuDialOpt = {true, true, false};
  St().PData[PD::DialWhenNeeded] = "True";
  ClickDialOpt(0);  // refused while Dial When Needed is on
  EXPECT_TRUE(m.mnuDialOpt[0]);
  EXPECT_EQ(St().PData[PD::VerifyConnection], "True");
  // An ASSERT, because reading asked[0] from an empty list would be undefined.
  ASSERT_EQ(fx.ui.asked.size(), 1u);
  EXPECT_EQ(fx.ui.asked[0].text, "L322");

  m.mnuDialOpt[1] = false;
  St().PData[PD::DialWhenNeeded] = "False";
  // Cancel leaves both the mark and the setting on; only OK switches them off.
  fx.ui.msgBoxAnswers = {mb::Cancel};
  ClickDialOpt(0);
  EXPECT_EQ(fx.ui.asked.back().text, "L323");
  EXPECT_TRUE(m.mnuDialOpt[0]);
  fx.ui.msgBoxAnswers = {mb::OK};
  ClickDialOpt(0);
  EXPECT_FALSE(m.mnuDialOpt[0]);
  EXPECT_EQ(St().PData[PD::VerifyConnection], "False");
  // dialer.held is still false here, so the answer no longer comes from the control.
  EXPECT_TRUE(IsConnected()) << "whatever the control says";
  EXPECT_EQ(m.tmrSession.Interval(), 200);
}

// The menu is stricter than DialOrHangUp, which accepts WORK for the entry Work: here the names
// must agree in case, or a box is shown and nothing is dialled.
TEST_F(DialUp, DialMenuNeedsCredentialsOfTheEntry) {
  Cnf(CnfGlobal::DialCredentials) = "WORK\r\nbob\r\npw\r\n";  // the menu looks case-sensitively
  ClickDial(0);
  ASSERT_EQ(fx.ui.asked.size(), 1u);
  EXPECT_EQ(fx.ui.asked[0].text, "L315");
  EXPECT_TRUE(dialer.calls.empty());
  Cnf(CnfGlobal::DialCredentials) = "Work\r\nbob\r\npw\r\n";
  St().KeepDate[16] = SafeNow();  // the menu dials at once all the same
  ClickDial(0);
  EXPECT_EQ(dialer.calls, (Calls{"entry Work bob pw", "dial 180"}));
  // Index 1 hangs up, where index 0 dials.
  ClickDial(1);
  EXPECT_EQ(dialer.calls.back(), "hang up");
  EXPECT_EQ(St().main->tmrSession.Interval(), 200);
}

}  // namespace
}  // namespace zvl
