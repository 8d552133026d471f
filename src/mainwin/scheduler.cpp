/*
 * Runs background work from two timers of the main window: a pass that decides which jobs are due,
 * and a start handler for the network job the pass handed over. NetBusy[0] links the two: HandOver
 * sets it, further network jobs are held off while it is nonzero, and StartScheduledJob clears it
 * when the job returns, then brings the next pass forward. CurrentJob and JobRequested carry
 * requests into a pass, and KeepDate holds the times that waiting periods are counted from.
 */
#include "mainwin/scheduler.h"

#include <exception>
#include <functional>

#include "core/language.h"
#include "core/main_window.h"
#include "core/program_clock.h"
#include "core/state.h"
#include "core/util_text.h"
#include "core/window_commands.h"
#include "core/window_menus.h"
#include "mainwin/dummy_messages.h"
#include "mainwin/queue_list.h"
#include "pgp/busy_checks.h"
#include "platform/files.h"
#include "stats/refresh_seams.h"

namespace zvl {

namespace {

constexpr int kPassInterval = 60000;
constexpr int kAfterNetworkJob = 300;
// Dates count in days, so a wait of 5 minutes compares as 5/1440, about 0.0035.
constexpr double kMinute = 1.0 / 1440;

bool Suspended() {
  auto* m = Main();
  return m && m->mnuSuspendAuto;
}

bool IsConnected() { return St().pgp.connection->IsConnected(); }

// Automatic work keeps away while a decryption pass, a dummy run or a book window works.
bool Busy() {
  const auto& st = St();
  if (st.DecryptRunning || st.NetBusy[1] != 0) return true;
  for (const auto& kind : st.DocumentBusy)
    for (auto slot : kind)
      if (slot != 0) return true;
  return false;
}

// Permission to dial is enough, so a job that asks this may be handed over while still offline.
bool Reachable() { return St().PData[PD::DialWhenNeeded] == "True" || IsConnected(); }

// More than `minutes` have passed since KeepDate(cell).
bool MinutesSince(std::size_t cell, double minutes) {
  return SafeNow() - St().KeepDate[cell] > minutes * kMinute;
}

bool Automatic() { return !Suspended() && !Busy(); }

void HandOver(const char* tag) {
  auto* m = Main();
  // Claimed before the timer fires, so that the rest of this pass cannot hand over a second job
  // and overwrite the Tag.
  St().NetBusy[0] = -1;
  if (!m) return;
  m->tmrStart.Tag = tag;
  m->tmrStart.SetEnabled(true);
}

bool QueueFolderHoldsMail() {
  return !ListMatching(St().Cnf[CnfSec::Global][CnfGlobal::QueueFolder], "*.Q0").empty();
}

void SendJob() {
  auto& st = St();
  auto* m = Main();
  // A requested send skips both the five-minute wait and the Automatic() check; the conditions
  // below still apply to it.
  const bool due = st.CurrentJob == SchedJob::Send || (MinutesSince(1, 5) && Automatic());
  if (!due || !m || m->chkSend != 1 || st.mainwin.Sending || st.NetBusy[0] != 0) return;
  if (!Reachable() || !QueueFolderHoldsMail()) return;
  st.mainwin.Sending = true;
  HandOver("SendQue");
  st.KeepDate[1] = SafeNow();
}

void StatsJob() {
  auto& st = St();
  const auto& stats = st.Cnf[CnfSec::Stats];
  // MinutesSince takes minutes, so the setting counts in hours: 24 waits 1440 minutes.
  if (SafeVal(stats[0]) != 1 || !MinutesSince(3, SafeVal(stats[18]) * 60)) return;
  // Unlike SendJob, this needs a connection that is already open; permission to dial does not
  // start a refresh.
  if (st.WebWindowLoaded || st.NetBusy[0] != 0 || !Automatic() || !IsConnected()) return;
  HandOver("RefreshStats");
}

// Jobs 4 and 5: the first enabled profile that is forced or due starts the retrieval.
struct RetrievalJob {
  int job;
  // Refers to the flag in the shared state, so a request met while the network is busy is still
  // set for a later pass.
  bool& forced;
  int firstProfile;
  // Profile i reads cell firstKeepDate + i: mail uses 20 to 34 and news 35 to 49, so the two never
  // share a cell.
  std::size_t firstKeepDate;  // KeepDate cell of the first profile
  const char* tag;
};

void Retrieval(const RetrievalJob& r) {
  auto& st = St();
  if (st.CurrentJob == r.job) {
    if (Reachable()) {
      r.forced = true;
    } else {
      st.CurrentJob = SchedJob::None;
      SetStatus(Lang(LangId::NotConnectedInternet), st.StatusText2);
    }
  }
  if (st.NetBusy[0] != 0) return;
  const double dialInterval = SafeVal(st.Cnf[CnfSec::Global][CnfGlobal::DialInterval]);
  // Without a forced request, the dial interval since KeepDate[16] must have passed as well as the
  // profile's own interval checked below.
  if (!r.forced && !(Reachable() && MinutesSince(16, dialInterval) && Automatic())) return;
  for (int i = 0; i < 15; ++i) {
    const auto& prof = st.UserProf[static_cast<std::size_t>(r.firstProfile + i)];
    if (SafeVal(prof[RetrievalCol::Enabled]) != 1) continue;
    const bool due = SafeVal(prof[RetrievalCol::Automatic]) == 1 &&
                     MinutesSince(r.firstKeepDate + static_cast<std::size_t>(i),
                                  SafeVal(prof[RetrievalCol::Interval]));
    if (!r.forced && !due) continue;
    HandOver(r.tag);
    st.KeepDate[static_cast<std::size_t>(r.job)] = SafeNow();
    return;
  }
}

void DecryptJob() {
  auto& st = St();
  if (st.DecryptRunning) return;
  const bool requested = st.CurrentJob == SchedJob::Decrypt;
  if (!requested && !(st.DecryptQueueCount != 0 && st.NetBusy[0] == 0 && Automatic())) return;
  // Raised before the call, so a pass that comes meanwhile does not load it twice; it also makes
  // Busy() true, which holds automatic jobs back.
  st.DecryptRunning = true;
  if (st.mainwin.jobs.LoadDecrypt) st.mainwin.jobs.LoadDecrypt();
}

// Examines one job; true when the pass goes back to its restart point.
bool Examine(int job) {
  auto& st = St();
  switch (job) {
    case SchedJob::QueueRefresh:
      if (st.JobRequested[0] != 1) return false;
      RefreshQueue();
      // Naming Send here makes the restarted pass begin with it and treat it as requested, so new
      // mail does not wait out the five minutes.
      st.CurrentJob = Reachable() && Automatic() ? SchedJob::Send : SchedJob::None;
      // Must be cleared before returning true, or the restarted pass would refresh the queue again
      // without end.
      st.JobRequested[0] = 0;
      st.KeepDate[0] = SafeNow();
      return true;
    case SchedJob::Send: SendJob(); return false;
    case SchedJob::Dummies:
      if (!MinutesSince(2, 60) || st.NetBusy[0] != 0 || !Automatic()) return false;
      st.NetBusy[1] = -1;
      MakeDummyMessages(2);
      // The restart begins with a queue refresh, because the new messages must be listed before
      // Send can pick them.
      st.CurrentJob = SchedJob::QueueRefresh;
      st.JobRequested[0] = 1;
      st.JobRequested[2] = 0;
      st.NetBusy[1] = 0;
      return true;
    case SchedJob::StatsRefresh: StatsJob(); return false;
    case SchedJob::Mail:
      Retrieval(
          {SchedJob::Mail, st.mainwin.MailForced, UserProfRow::RetrievalFirst, 20, "GetMail"});
      return false;
    case SchedJob::News:
      Retrieval(
          {SchedJob::News, st.incoming.ForceNewsRetrieval, UserProfRow::NewsFirst, 35, "GetNews"});
      return false;
    case SchedJob::Decrypt: DecryptJob(); return false;
    default: return false;
  }
}

// The first job asked for while the pass ran becomes the start of its next cycle.
bool TakeRequestDuringPass() {
  auto& kept = St().mainwin.RequestsDuringPass;
  if (kept.empty()) return false;
  St().CurrentJob = kept.front();
  kept.erase(kept.begin());
  return true;
}

bool AnyRequest() {
  for (int r : St().JobRequested)
    if (r != 0) return true;
  return false;
}

void HangUpWhenWeDialled() {
  auto& st = St();
  if (st.PData[PD::HangUpAutomatically] != "True" || !st.mainwin.WeDialled) return;
  if (st.SchedulerAbort || !IsConnected()) return;
  if (st.stats.dialer) st.stats.dialer->DialOrHangUp(false);
}

// The pass after its first step. Returns at once when a settings dialog applies its settings
// or the settings check runs: every request then waits for the next tick.
void Pass() {
  auto& st = St();
  for (;;) {
    // An abort raised between passes is still set here and uses up the next pass, which returns
    // without examining a job.
    if (st.SchedulerAbort) {
      st.SchedulerAbort = false;
      return;
    }
    const int start = st.CurrentJob == SchedJob::None ? 0 : st.CurrentJob;
    int job = start;
    bool restart = false;
    do {
      if (IsSettingsBeingApplied() || st.SettingsCheckRunning) return;
      if (Examine(job)) {
        restart = true;
        break;
      }
      // A request is dropped once its job was examined, even if the job declined to run. The cycle
      // wraps around: a start at 4 examines 4, 5, 6, 0, 1, 2, 3.
      st.JobRequested[static_cast<std::size_t>(job)] = 0;
      job = (job + 1) % 7;
    } while (!st.SchedulerAbort && job != start);
    if (restart) continue;
    st.CurrentJob = SchedJob::None;
    // Requests that came while the pass ran: each asked-for job starts a cycle of its own.
    if (TakeRequestDuringPass() || AnyRequest()) continue;
    HangUpWhenWeDialled();
    return;
  }
}

// Runs one step of AbortConnections; a failing step never stops the next.
void Step(const std::function<void()>& step) {
  if (!step) return;
  try {
    step();
  } catch (const std::exception&) {
  }
}

}  // namespace

void InstallScheduler() {
  if (auto* m = Main()) {
    m->tmrSession.OnTick = RunScheduler;
    m->tmrStart.OnTick = StartScheduledJob;
  }
}

void RunScheduler() {
  auto& st = St();
  auto* m = Main();
  if (!m) return;
  // Restores the normal interval after StartScheduledJob shortened it for one tick.
  m->tmrSession.SetInterval(kPassInterval);
  // A tick while a pass pumps events is left to that pass: it runs another cycle for any
  // request that came meanwhile.
  if (st.mainwin.PassRunning) return;
  st.mainwin.PassRunning = true;
  try {
    Pass();
  } catch (...) {
    // Left set, this flag would make every later tick return early and stop the scheduler for
    // good.
    st.mainwin.PassRunning = false;
    throw;
  }
  st.mainwin.PassRunning = false;
}

void StartScheduledJob() {
  auto& st = St();
  auto* m = Main();
  if (!m) return;
  m->tmrStart.SetEnabled(false);
  const std::string tag = m->tmrStart.Tag;
  auto& jobs = st.mainwin.jobs;
  if (tag == "SendQue") {
    if (jobs.SendQueue) jobs.SendQueue();
    st.mainwin.Sending = false;
    // Stamped again after the hand-over, so the five minutes count from the end of the send and
    // not from its start.
    st.KeepDate[1] = SafeNow();
    st.NetBusy[0] = 0;
  } else if (tag == "RefreshStats") {
    RunWebCommand(1, "", "");
    st.KeepDate[3] = SafeNow();
    st.NetBusy[0] = 0;
  } else if (tag == "GetMail") {
    st.RetrievalBusy = true;
    if (jobs.RetrieveMail) jobs.RetrieveMail();
    st.RetrievalBusy = false;
    st.NetBusy[0] = 0;
  } else if (tag == "GetNews") {
    if (jobs.GetNews) jobs.GetNews();
    st.NetBusy[0] = 0;
  }
  SetStatus(st.StatusText, st.StatusText2);
  // Restarts the timer with the short interval, so jobs held back by NetBusy[0] are examined soon
  // instead of up to a minute later.
  m->tmrSession.SetEnabled(false);
  m->tmrSession.SetInterval(kAfterNetworkJob);
  m->tmrSession.SetEnabled(true);
}

void AbortConnections() {
  auto& st = St();
  auto* m = Main();
  // Marked before any transfer is cancelled: the send loop reads it when the transmission fails
  // and gives the entry its old status back instead of the error status.
  if (m) m->cmdAbortTag = "True";
  Step(st.mainwin.jobs.AbortSmtp);
  st.incoming.RetrievalAbort = true;
  Step(st.mainwin.jobs.AbortPop);
  if (st.NewsBusy) Step(st.mainwin.jobs.AbortNntp);
  if (st.WebWindowLoaded) Step([&st] { st.statsBrowser->Abort(); });
  if (m) m->tmrSession.SetEnabled(false);
  st.CurrentJob = SchedJob::None;
  st.mainwin.RequestsDuringPass.clear();
  // Stops a pass that is pumping events at its next check; the requests it had kept were cleared
  // above, so they cannot start a new cycle.
  st.SchedulerAbort = true;
  if (m) {
    m->tmrSession.SetInterval(kPassInterval);
    m->tmrSession.SetEnabled(true);
  }
  SetStatus(Lang(LangId::ConnectionsAborted), st.StatusText2);
}

}  // namespace zvl
