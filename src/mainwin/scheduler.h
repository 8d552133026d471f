#pragma once
// The scheduler: the program's only source of background work. A pass (RunScheduler, on every
// tmrSession tick) examines the seven jobs in turn, starting with the requested one:
//   0 queue refresh, 1 send, 2 dummies, 3 statistics refresh, 4 mail, 5 news, 6 decrypt.
// Network jobs are not run inside the pass: it names them in tmrStart's Tag ("SendQue",
// "RefreshStats", "GetMail", "GetNews") and arms that one-shot timer, so the pass returns
// first and the job runs on its own tick (StartScheduledJob). One network job runs at a time.

namespace zvl {

// Names of the scheduler's jobs (the argument of RequestSchedulerJob and the cells of
// JobRequested and KeepDate).
namespace SchedJob {
enum Job : int {
  None = -1,
  QueueRefresh = 0,
  Send = 1,
  Dummies = 2,
  StatsRefresh = 3,
  Mail = 4,
  News = 5,
  Decrypt = 6,
};
}  // namespace SchedJob

// Connects the pass and the job start to the main window's timers. AbortConnections is what the
// program's windows run for F8 and the Abort Connection menu item.
void InstallScheduler();

// The pass: the tmrSession handler.
void RunScheduler();
// Runs the network job named in tmrStart's Tag: the tmrStart handler.
void StartScheduledJob();
// Cancels every transfer and the current pass; leaves the Send switch as it is.
void AbortConnections();

}  // namespace zvl
