// The scheduler on the manual clock: passes, requests, the rules that hold automatic work
// back, the hand-over of network jobs to the start timer, and AbortConnections.
#include "mainwin/scheduler.h"

#include <stdexcept>

#include "core/main_window.h"
#include "core/window_commands.h"
#include "mainwin/main_menus.h"
#include "platform/scripted_random.h"
#include "scheduler_fixture.h"
#include "support/fake_stats_browser.h"

namespace zvl::test {
namespace {

using Starts = std::vector<std::string>;

class Scheduler : public SchedulerTest {};

TEST_F(Scheduler, AMinusOneRequestRunsAPassFromJobZeroWithinAHundredMs) {
  Main().chkSend = 1;
  QueueFile("ABCD0001.Q0");
  MakeDue(1);
  RequestSchedulerJob(-1);
  EXPECT_EQ(St().JobRequested, (std::array<int, 7>{}));
  Advance(99);
  EXPECT_EQ(Main().tmrSession.Interval(), 100);  // no pass yet
  Advance(1);
  EXPECT_EQ(Main().tmrSession.Interval(), 60000);
  EXPECT_EQ(Main().tmrStart.Tag, "SendQue");
  EXPECT_EQ(St().CurrentJob, -1);
  Advance(50);
  EXPECT_EQ(starts, (Starts{"send@150"}));
  EXPECT_FALSE(St().mainwin.Sending);
  EXPECT_EQ(St().NetBusy[0], 0);
  // A new pass follows 300 ms after every network job, then the minute rhythm again.
  EXPECT_EQ(Main().tmrSession.Interval(), 300);
  Advance(300);
  EXPECT_EQ(Main().tmrSession.Interval(), 60000);
  EXPECT_EQ(starts.size(), 1u);  // sent just now: not due again
}

// With Disable Auto Functions on and every job due by its schedule, nothing starts by itself;
// the jobs a user asks for still do.
struct SuspendedRow {
  const char* name;
  int request;  // -1: none
  Starts expected;
};
void PrintTo(const SuspendedRow& r, std::ostream* os) { *os << r.name; }

class Suspended : public SchedulerTest, public ::testing::WithParamInterface<SuspendedRow> {};

TEST_P(Suspended, OnlyRequestedJobsStart) {
  auto& st = St();
  Main().mnuSuspendAuto = true;
  Main().chkSend = 1;
  QueueFile("ABCD0001.Q0");
  AutoProfile(0);
  AutoProfile(31);
  st.Cnf[CnfSec::Stats][0] = "1";
  st.Cnf[CnfSec::Stats][18] = "1";
  st.DecryptQueueCount = 3;
  st.KeepDate.fill(0);
  RequestSchedulerJob(GetParam().request);
  Advance(100 + 50 + 300 + 50 + 300);
  EXPECT_EQ(starts, GetParam().expected);
  EXPECT_EQ(st.PendingWebCommand, "");  // no statistics refresh
  EXPECT_EQ(st.KeepDate[2], 0);         // no dummies
}

INSTANTIATE_TEST_SUITE_P(Scheduler, Suspended,
                         ::testing::Values(SuspendedRow{"NothingByItsSchedule", -1, {}},
                                           SuspendedRow{"CheckEmailStartsMail", 4, {"mail@150"}},
                                           SuspendedRow{"GetNewsStartsNews", 5, {"news@150"}},
                                           SuspendedRow{"ASendRequestSends", 1, {"send@150"}},
                                           SuspendedRow{
                                               "ADecryptRequestDecrypts", 6, {"decrypt@100"}},
                                           // The refresh runs but does not chain into a send.
                                           SuspendedRow{"ARequestedRefreshDoesNotSend", 0, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Scheduler, ARequestedRefreshListsTheQueueAndChainsIntoASend) {
  Main().chkSend = 1;
  QueueFile("ABCD0001.Q0");  // not a queued message: deleted by the refresh
  QueueFile("ABCD0002.Q0");
  std::ofstream(queue / "EFGH0001.Q0")
      << "ZVL2_QMAIL\r\n#2020-01-01 10:00:00#\r\n1\r\nbook\r\nTo: a@b\r\n";
  RequestSchedulerJob(0);
  Advance(100);
  EXPECT_EQ(Main().lstQItems.size(), 1u);
  EXPECT_EQ(St().KeepDate[0], SafeNow());
  EXPECT_EQ(Main().tmrStart.Tag, "SendQue");  // job 1 came next, as requested
  Advance(50);
  EXPECT_EQ(starts, (Starts{"send@150"}));
}

TEST_F(Scheduler, RequestedDummiesAndStatisticsStillWaitTheirInterval) {
  auto& st = St();
  st.Cnf[CnfSec::Stats][0] = "1";
  st.Cnf[CnfSec::Stats][18] = "2";
  st.KeepDate[2] = SafeNow() - 30.0 / 1440;
  st.KeepDate[3] = SafeNow() - 1.0 / 24;
  const auto before = st.KeepDate;
  RequestSchedulerJob(2);
  Advance(100);
  RequestSchedulerJob(3);
  Advance(200);
  EXPECT_EQ(st.KeepDate[2], before[2]);
  EXPECT_EQ(Main().tmrStart.Tag, "");
  // Once the interval has passed the statistics refresh is handed to the browser.
  st.KeepDate[3] = SafeNow() - 2.01 / 24;
  RequestSchedulerJob(-1);
  Advance(150);
  EXPECT_EQ(Main().tmrStart.Tag, "RefreshStats");
  EXPECT_NE(st.PendingWebCommand, "");
}

TEST_F(Scheduler, MailAskedWithTheLineDownOnlySaysSo) {
  connected = false;
  AutoProfile(0);
  ClickCheckMail(0);
  Advance(500);
  EXPECT_EQ(starts, Starts{});
  EXPECT_EQ(St().StatusText, "L294");
  EXPECT_EQ(St().CurrentJob, -1);
  EXPECT_FALSE(St().mainwin.MailForced);
  // Dial When Needed makes the mail reachable.
  St().PData[PD::DialWhenNeeded] = "True";
  ClickCheckMail(0);
  Advance(150);
  EXPECT_EQ(starts, Starts{"mail@650"});
}

TEST_F(Scheduler, TheDialIntervalHoldsScheduledMailButNotForcedMail) {
  auto& st = St();
  st.Cnf[CnfSec::Global][CnfGlobal::DialInterval] = "30";
  st.KeepDate[16] = SafeNow() - 10.0 / 1440;
  AutoProfile(0);
  MakeDue(20);
  RequestSchedulerJob(-1);
  Advance(500);
  EXPECT_EQ(starts, Starts{});
  ClickCheckMail(0);
  Advance(150);
  EXPECT_EQ(starts, Starts{"mail@650"});
  EXPECT_NEAR(st.KeepDate[4], SafeNow() - 50.0 / 86400000, 1e-9);  // at the hand-over
}

TEST_F(Scheduler, CheckEmailAndNewsRunsNewsThreeHundredMsAfterMail) {
  St().UserProf[0][0] = "1";  // enabled, never checked automatically
  St().UserProf[31][0] = "1";
  St().mainwin.jobs.RetrieveMail = [this] {
    starts.push_back(Stamp("mail"));
    Advance(1000);  // the retrieval takes a second; timers keep ticking
    St().mainwin.MailForced = false;
  };
  ClickCheckMail(2);
  Advance(3000);
  EXPECT_EQ(starts, (Starts{"mail@150", "news@1500"}));
  EXPECT_FALSE(St().incoming.ForceNewsRetrieval);
}

TEST_F(Scheduler, AnEmptyQueueFolderNeverStartsASend) {
  Main().chkSend = 1;
  MakeDue(1);
  RequestSchedulerJob(1);
  Advance(500);
  EXPECT_EQ(starts, Starts{});
  QueueFile("ABCD0001.q0");  // found without regard to case
  RequestSchedulerJob(1);
  Advance(150);
  EXPECT_EQ(starts, Starts{"send@650"});
}

TEST_F(Scheduler, ARequestDuringAPassRunsAnotherCycleFromJobZero) {
  auto& st = St();
  st.DecryptQueueCount = 1;
  st.mainwin.jobs.LoadDecrypt = [this] {
    starts.push_back(Stamp("decrypt"));
    St().DecryptRunning = false;
    St().DecryptQueueCount = 0;
    // Meanwhile the queueing of a book adds a pair and asks for a refresh, after the pass
    // has examined job 0.
    std::ofstream(queue / "EFGH0001.Q0")
        << "ZVL2_QMAIL\r\n#2020-01-01 10:00:00#\r\n1\r\nbook\r\nTo: a@b\r\n";
    RequestSchedulerJob(0);
  };
  RequestSchedulerJob(-1);
  Advance(100);
  // Listed by the same pass, before the new request's own tick.
  EXPECT_EQ(starts, Starts{"decrypt@100"});
  EXPECT_EQ(Main().lstQItems.size(), 1u);
  EXPECT_EQ(st.JobRequested, (std::array<int, 7>{}));
  EXPECT_EQ(st.CurrentJob, -1);
}

// Check Email pressed while the hourly dummy run pumps events: the request's own tick finds
// the pass busy, and the pass goes on from the queue refresh the dummies ask for; the mail job
// still starts, forced, before the pass ends.
TEST_F(Scheduler, CheckEmailPressedWhileAPassPumpsEventsStartsTheMailJob) {
  auto& st = St();
  ScriptedRandom random;
  random.units = {0.99};  // two dummies of the first chain type
  ScopedRandomSource useRandom(random);
  st.UserProf[UserProfRow::SendFirst][0] = "1";  // a send profile with Cypherpunk dummies
  st.UserProf[UserProfRow::SendFirst][8] = "1";
  st.PData[PD::PopUpFirst + 4] = "False";
  st.UserProf[0][0] = "1";  // a mail profile, not due by its schedule
  MakeDue(2);
  bool pressed = false;
  fx.pump.onPump = [&] {
    if (pressed) return;
    pressed = true;
    ClickCheckMail(0);
    RunScheduler();  // the request's tick, while the dummy run still works
  };
  RequestSchedulerJob(-1);
  Advance(100);
  ASSERT_TRUE(pressed);
  EXPECT_TRUE(st.mainwin.MailForced);
  EXPECT_EQ(Main().tmrStart.Tag, "GetMail");
  Advance(50);
  EXPECT_EQ(starts, Starts{"mail@150"});
  EXPECT_TRUE(st.mainwin.RequestsDuringPass.empty());
  EXPECT_EQ(st.JobRequested, (std::array<int, 7>{}));
}

TEST_F(Scheduler, OneNetworkJobAtATime) {
  auto& st = St();
  Main().chkSend = 1;
  QueueFile("ABCD0001.Q0");
  MakeDue(1);
  AutoProfile(0);
  MakeDue(20);
  st.Cnf[CnfSec::Stats][0] = "1";
  st.Cnf[CnfSec::Stats][18] = "1";
  MakeDue(3);
  RequestSchedulerJob(-1);
  Advance(100);
  EXPECT_EQ(Main().tmrStart.Tag, "SendQue");  // mail and statistics wait for it
  Advance(50 + 300 + 50);
  EXPECT_EQ(starts, (Starts{"send@150"}));
  EXPECT_EQ(Main().tmrStart.Tag, "RefreshStats");  // the next job in turn; mail still waits
  Advance(300 + 50);
  EXPECT_EQ(starts, (Starts{"send@150", "mail@850"}));
}

TEST_F(Scheduler, APassHangsUpOnlyAConnectionItDialled) {
  auto& st = St();
  st.PData[PD::HangUpAutomatically] = "True";
  RequestSchedulerJob(-1);
  Advance(100);
  EXPECT_EQ(dialer.calls, Starts{});
  st.mainwin.WeDialled = true;
  RequestSchedulerJob(-1);
  Advance(100);
  EXPECT_EQ(dialer.calls, Starts{"hang up"});
}

TEST_F(Scheduler, AnAbortDuringAPassEndsItWithoutHangingUpAndTheNextTickOnlyClearsTheFlag) {
  auto& st = St();
  st.PData[PD::HangUpAutomatically] = "True";
  st.mainwin.WeDialled = true;
  st.mainwin.jobs.LoadDecrypt = [this] {
    starts.push_back(Stamp("decrypt"));
    AbortConnections();
  };
  RequestSchedulerJob(6);
  Advance(100);
  EXPECT_EQ(dialer.calls, Starts{});
  EXPECT_TRUE(st.SchedulerAbort);
  EXPECT_EQ(Main().tmrSession.Interval(), 60000);
  // A send now due waits a tick: the next tick clears the flag and does nothing else.
  st.DecryptRunning = false;
  Main().chkSend = 1;
  QueueFile("ABCD0001.Q0");
  MakeDue(1);
  Advance(60000);
  EXPECT_FALSE(st.SchedulerAbort);
  EXPECT_EQ(Main().tmrStart.Tag, "");
  Advance(60000 + 50);
  EXPECT_EQ(starts, (Starts{"decrypt@100", "send@120150"}));
  EXPECT_EQ(dialer.calls, Starts{"hang up"});
}

TEST_F(Scheduler, SettingsBeingAppliedKeepEveryRequestForTheNextTick) {
  auto& st = St();
  st.SettingsApplying[2] = true;
  ClickCheckMail(0);
  Advance(100);
  EXPECT_EQ(st.JobRequested[4], 1);
  EXPECT_EQ(st.CurrentJob, 4);
  st.SettingsApplying[2] = false;
  st.UserProf[0][0] = "1";
  Advance(60000 + 50);
  EXPECT_EQ(starts, Starts{"mail@60150"});
}

TEST_F(Scheduler, F8ReachesEveryAbortHookEvenWhenOneFails) {
  auto& st = St();
  Starts aborted;
  st.mainwin.jobs.AbortSmtp = [&] {
    aborted.push_back("smtp");
    throw std::runtime_error("not connected");
  };
  st.mainwin.jobs.AbortPop = [&] { aborted.push_back("pop"); };
  st.mainwin.jobs.AbortNntp = [&] { aborted.push_back("nntp"); };
  test::FakeStatsBrowser web(&fx.clock);
  web.onAbort = [&] { aborted.push_back("web"); };
  st.statsBrowser = &web;
  st.NewsBusy = true;
  st.WebWindowLoaded = true;
  Main().chkSend = 1;
  st.CurrentJob = 4;
  int key = 119, shift = 0;  // F8
  HandleFunctionKey(key, shift);
  EXPECT_EQ(aborted, (Starts{"smtp", "pop", "nntp", "web"}));
  EXPECT_EQ(Main().cmdAbortTag, "True");
  EXPECT_TRUE(st.incoming.RetrievalAbort);
  EXPECT_TRUE(st.SchedulerAbort);
  EXPECT_EQ(st.CurrentJob, -1);
  EXPECT_EQ(st.StatusText, "L301");
  EXPECT_EQ(Main().chkSend, 1);  // sending stays switched on
  EXPECT_TRUE(Main().tmrSession.Enabled());

  // Without news or a browser window only the SMTP and POP3 layers are cancelled.
  aborted.clear();
  st.NewsBusy = false;
  st.WebWindowLoaded = false;
  ClickAbortConnection();
  EXPECT_EQ(aborted, (Starts{"smtp", "pop"}));
}

}  // namespace
}  // namespace zvl::test
