#include "mainwin/send_loop.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>
#include <vector>

#include "book/queue_entry.h"
#include "core/lang_ids.h"
#include "core/language.h"
#include "core/main_window.h"
#include "core/program_clock.h"
#include "core/state.h"
#include "core/util_text.h"
#include "mainwin/explorer_tree.h"
#include "mainwin/queue_list.h"
#include "mainwin/queue_pair.h"
#include "mainwin/sent_pairs.h"
#include "mainwin/transmit.h"
#include "platform/files.h"
#include "platform/random.h"
#include "stats/refresh_seams.h"

namespace zvl {

namespace {

constexpr int kQueueCategory = 0;
constexpr int kFirstSend = UserProfRow::SendFirst;
constexpr int kUnix = UserProfRow::UnixSend;
constexpr double kRest = 10.0 / 1440;

bool SendOn() {
  auto* m = Main();
  return m && m->chkSend == 1;
}

bool AbortMarked() {
  auto* m = Main();
  return m && !m->cmdAbortTag.empty();
}

bool Online() { return St().pgp.connection->IsConnected(); }

void Status(const std::string& text) { SetStatus(text, St().StatusText2); }

// The events of every SMTP connection the job opens: they hold no state of their own.
class ConnectionEvents : public SmtpEvents {
 public:
  void OnSmtpError(int code, const std::string& text) override { zvl::OnSmtpError(code, text); }
  void OnSmtpProgress() override { zvl::OnSmtpProgress(); }
};

SmtpEvents& Events() {
  static ConnectionEvents events;
  return events;
}

// True when the list of labels, each followed by CR, holds `label` whole, ignoring case: "a"
// is not in "ba".
bool ListsLabel(const std::string& list, const std::string& label) {
  const std::string wanted = Lower(label);
  for (const auto& item : SplitOn(list, '\r'))
    if (Lower(item) == wanted) return true;
  return false;
}

// The Profile texts of the priority entries, each followed by CR, each once (ignoring case).
std::string PriorityProfiles() {
  const std::string priority = Lang(LangId::Priority);
  std::string list;
  for (const auto& e : St().mainwin.QueueList) {
    if (e.FileName.empty() || e.Status != priority) continue;
    if (!ListsLabel(list, e.Profile)) list += e.Profile + "\r";
  }
  return list;
}

// "1 message sent", "2 messages sent".
std::string SentCount(const std::string& count, int n) {
  return count + " " + Lower(Lang(n == 1 ? LangId::MessageSent : LangId::MessagesSent));
}

// The key of a profile in PickNextQueued: "unix", or the nickname lower-cased as stored.
std::string ProfileKey(int p) {
  if (p == kUnix) return "unix";
  const std::string& nick = St().UserProf[static_cast<std::size_t>(p)][SendCol::Name];
  return Trim(nick).empty() ? std::to_string(p - kFirstSend + 1) : Lower(nick);
}

struct ProfileRun {
  int p = 0;
  std::string label;
  std::string server;
  int count = 0;
  bool connected = false;
  bool dropped = false;  // the last step only dropped an entry that can never go out
  std::string err;
};

// Opens the SMTP connection of a profile; err tells why it failed.
void OpenConnection(ProfileRun& run) {
  auto& st = St();
  auto* m = Main();
  if (m) {
    m->chkSendAlert = true;
    m->busyPointer = true;
    m->Changed();
  }
  st.mainwin.LastSmtpError = 0;
  Status(Lang(LangId::Connecting) + " " + run.label + " [" + run.server + "]...");
  const auto colon = run.server.find(':');
  const std::string host = LeftOf(run.server, ":");
  int port =
      colon == std::string::npos ? 0 : static_cast<int>(SafeVal(run.server.substr(colon + 1)));
  if (port == 0) port = 25;
  st.mainwin.LastSmtpErrorText.clear();
  int r = -1;
  try {
    if (st.mainwin.MakeSmtpClient) st.mainwin.smtp = st.mainwin.MakeSmtpClient();
    if (st.mainwin.smtp) {
      st.mainwin.smtp->SetEvents(&Events());
      r = st.mainwin.smtp->SmtpConnect(host, port);
    }
  } catch (const std::exception& e) {
    if (st.mainwin.LastSmtpErrorText.empty()) st.mainwin.LastSmtpErrorText = e.what();
  }
  if (r == 0 && st.mainwin.LastSmtpError == 0) {
    run.connected = true;
    return;
  }
  st.mainwin.smtp.reset();
  run.err = Lang(LangId::UnableToConnect) + " " + run.label + " [" + run.server + "]";
  if (!st.mainwin.LastSmtpErrorText.empty()) run.err += "\r\n      " + st.mainwin.LastSmtpErrorText;
}

void CloseConnection(ProfileRun& run) {
  auto& st = St();
  run.connected = false;
  Status(Lang(LangId::Disconnecting) + " " + run.server + "...");
  if (auto& smtp = st.mainwin.smtp) {
    try {
      if (smtp->SmtpDisconnect() != 0) smtp->SmtpClose();
    } catch (const std::exception&) {
    }
  }
  st.mainwin.smtp.reset();
}

void ReleaseLock() { St().mainwin.QueueLock = false; }

// A sent message whose pair could not be deleted: marked, on the disk, so that the queue scan
// leaves the pair out (and tries the deletion again) in this run and every later one; it is
// never sent twice, and the user is told to remove it.
void KeepSentPair(const ProfileRun& run, const std::string& fileName) {
  MarkSentPairLeft(run.label, fileName);
}

// One entry through TransmitQueuedMessage; its pair goes when it went out.
void SendOne(ProfileRun& run, int index, int& total) {
  auto& st = St();
  auto& e = st.mainwin.QueueList[static_cast<std::size_t>(index)];
  TakeQueueLock();
  std::string old = e.Status;
  if (old != Lang(LangId::Waiting) && old != Lang(LangId::Priority)) old = Lang(LangId::Waiting);
  e.Status = Lang(LangId::SendingMessage) + "...";
  UpdateQueueRow(index);
  ReleaseLock();
  const long long kb =
      static_cast<long long>(std::floor(static_cast<double>(e.BodySize) / 1024 + 0.999));
  Status(run.label + ":" + Lang(LangId::SendingMessage) + SignPosition(run.count + 1) + " [" +
         std::to_string(total + 1) + "]  (" + std::to_string(kb) + "k)");
  if (auto* m = Main()) m->Changed();
  run.err = TransmitQueuedMessage(index, run.p);
  TakeQueueLock();
  if (run.err.empty()) {
    if (!DeleteQueuePair(e.FileName, ExplorerFiles())) KeepSentPair(run, e.FileName);
    e.FileName.clear();
    e.Status = "Sent";
    ++run.count;
    ++total;
  } else {
    e.Status = AbortMarked() ? old : Lang(LangId::Error);
  }
  st.mainwin.SendingIndex = -1;
  UpdateQueueRow(index);
  ReleaseLock();
}

// An entry whose pair is gone can never go out: it leaves the list, uncounted, so no later
// choice picks it again.
void DropVanished(int index) {
  auto& e = St().mainwin.QueueList[static_cast<std::size_t>(index)];
  TakeQueueLock();
  DeleteQueuePair(e.FileName);
  e.FileName.clear();
  UpdateQueueRow(index);
  ReleaseLock();
}

// A control file without a recipient can never go out: its pair leaves the queue, uncounted,
// and the log names it.
bool WithoutRecipient(const ProfileRun& run, const std::string& file) {
  std::string control;
  if (!ReadFileBytes(QueuePairFile(file, ".Q0"), control)) return false;  // fails in transmission
  if (!ReplaceAll(QueuedRecipients(control), ",", "").empty()) return false;
  LogEvent(run.label + ": " + Lang(LangId::IncompleteQueueFileDeleted) + " " + file + ".Q0",
           kQueueCategory, true, true);
  return true;
}

// Step of the message loop for one picked entry; err tells why the profile stops.
void ServeEntry(ProfileRun& run, int index, int& total) {
  auto& st = St();
  st.mainwin.SendingIndex = index;
  const std::string file = st.mainwin.QueueList[static_cast<std::size_t>(index)].FileName;
  if (!QueuePairComplete(file) || WithoutRecipient(run, file)) {
    DropVanished(index);
    run.dropped = true;
    return;
  }
  if (run.p != kUnix && !run.connected) {
    if (!Online() && st.PData[PD::DialWhenNeeded] == "True" && st.stats.dialer)
      st.stats.dialer->DialOrHangUp(true);
    if (Online()) OpenConnection(run);
  }
  if (run.p == kUnix || run.connected) SendOne(run, index, total);
}

bool MayServe(int p, const std::string& priorities) {
  auto& st = St();
  if (!SendOn() || AbortMarked()) return false;
  if (SafeVal(st.UserProf[static_cast<std::size_t>(p)][UserProfCol::Enabled]) != 1) return false;
  if (!(SafeNow() - st.mainwin.LastSendFailure[static_cast<std::size_t>(p - kFirstSend)] > kRest))
    return false;
  if (priorities.empty() || p == kUnix) return true;
  return ListsLabel(priorities, QueueProfileLabel(p - kFirstSend));
}

// An error text on one line, for the status line: its lines trimmed and joined.
std::string OneLine(const std::string& text) {
  std::string out;
  for (const auto& line : SplitOn(ReplaceAll(text, "\r", ""), '\n')) {
    const std::string trimmed = Trim(line);
    if (!trimmed.empty()) out += (out.empty() ? "" : "  ") + trimmed;
  }
  return out;
}

// Serves one profile; returns the status text of its failure, empty when none.
std::string ServeProfile(int p, int& total) {
  auto& st = St();
  std::string failure;
  ProfileRun run;
  run.p = p;
  run.label = QueueProfileLabel(p - kFirstSend);
  run.server = st.UserProf[static_cast<std::size_t>(p)][SendCol::Server];
  if (auto* m = Main()) m->SendProfileInUse = p;
  int index = PickNextQueued(p);
  while (index != -1) {
    run.dropped = false;
    try {
      ServeEntry(run, index, total);
    } catch (const std::exception&) {
      // The lock of a failed step is released; the step's err stands.
      ReleaseLock();
    }
    if (!AbortMarked() && !run.err.empty()) {
      // The status line says it too, instead of the step that failed ("Connecting to ...").
      failure = run.label + ": " + OneLine(run.err);
      Status(failure);
      LogEvent(run.label + ": " + run.err, kQueueCategory, true, true);
      st.mainwin.LastSendFailure[static_cast<std::size_t>(p - kFirstSend)] = SafeNow();
    }
    // An abort ends the profile after the current message, also where no error came back
    // (a message written whole into the mailbox counts as delivered).
    const bool goOn = SendOn() && !AbortMarked() && run.err.empty() &&
                      (p == kUnix || run.dropped || (run.connected && Online()));
    index = goOn ? PickNextQueued(p) : -1;
  }
  st.mainwin.SendingIndex = -1;
  if (run.connected) CloseConnection(run);
  st.mainwin.smtp.reset();
  if (auto* m = Main()) m->SendProfileInUse = -1;
  if (run.count > 0)
    LogEvent(run.label + ":" + SentCount(SignPosition(run.count), run.count), kQueueCategory, false,
             false);
  return failure;
}

// One pass over the profiles; returns the status text of the last failure, empty when none.
std::string Pass(const std::string& priorities, int& total) {
  std::string failure;
  for (int p = kFirstSend; p <= kUnix; ++p) {
    if (!MayServe(p, priorities)) continue;
    const std::string failed = ServeProfile(p, total);
    if (!failed.empty()) failure = failed;
  }
  return failure;
}

// The candidate's time for "earliest": when it was made, unless it waits for its schedule.
double CandidateTime(const QueueEntry& e, bool latency) {
  const bool byCreation = (e.Origin != kDummyOrigin && !latency) || Lower(e.Profile) == "unix";
  return byCreation ? e.Created : e.Schedule;
}

}  // namespace

void SendQueue() {
  auto* m = Main();
  if (!SendOn()) return;
  m->cmdAbortTag.clear();
  std::string priorities = PriorityProfiles();
  int total = 0;
  std::string failure = Pass(priorities, total);
  if (!priorities.empty() && SendOn() && Online()) {
    priorities.clear();
    const std::string again = Pass(priorities, total);
    if (!again.empty()) failure = again;
  }
  m->barProgress.Visible = false;
  m->chkSendAlert = false;
  m->busyPointer = false;
  // Nothing sent: the last failure stays on the status line.
  Status(total != 0 ? SentCount(std::to_string(total), total) : failure);
  if (AbortMarked()) Status(m->barStat + "   " + Lang(LangId::Aborted));
  ++m->filRefresh;
  m->Changed();
}

int PickNextQueued(int profile) {
  auto& st = St();
  auto* m = Main();
  TakeQueueLock();
  const std::string key = ProfileKey(profile);
  const std::string priority = Lang(LangId::Priority);
  const bool latency = m && m->chkRLatent == 1;
  const double now = SafeNow();
  std::vector<int> candidates;
  if (m) {
    for (const auto& row : m->lstQItems) {
      const std::string slotText = row.key.size() > 1 ? row.key.substr(1) : std::string();
      if (Trim(slotText).empty()) continue;
      const int n = static_cast<int>(SafeVal(slotText));
      if (n < 1 || n > kQueueSlots) continue;
      const auto& e = st.mainwin.QueueList[static_cast<std::size_t>(n)];
      if (e.FileName.empty() || Lower(e.Profile) != key) continue;
      if (e.Status == priority) {
        ReleaseLock();
        return n;
      }
      if (e.Schedule <= now || (e.Origin != kDummyOrigin && !latency) || Lower(e.Profile) == "unix")
        candidates.push_back(n);
    }
  }
  int best = -1;
  if (!candidates.empty() && m->chkROrder == 1) {
    const auto at = static_cast<std::size_t>(RandomUnit() * static_cast<double>(candidates.size()));
    best = candidates[std::min(at, candidates.size() - 1)];
  } else {
    double bestTime = 0;
    for (int n : candidates) {
      const double t = CandidateTime(st.mainwin.QueueList[static_cast<std::size_t>(n)], latency);
      if (bestTime == 0 || t < bestTime) {
        bestTime = t;
        best = n;
      }
    }
  }
  ReleaseLock();
  return best;
}

void UpdateQueueRow(int index) {
  auto* m = Main();
  if (!m || index < 1 || index > kQueueSlots) return;
  const std::string key = "K" + std::to_string(index);
  auto& items = m->lstQItems;
  auto row = std::find_if(items.begin(), items.end(),
                          [&key](const QueueItem& item) { return item.key == key; });
  if (row == items.end()) return;
  const auto& e = St().mainwin.QueueList[static_cast<std::size_t>(index)];
  if (!e.FileName.empty())
    row->cells[2] = e.Status;
  else
    items.erase(row);
  ++m->lstQRefresh;
  m->Changed();
}

void AbortSmtp() {
  auto& smtp = St().mainwin.smtp;
  if (!smtp) return;
  // Each step on its own: a failing one never keeps the next from running.
  for (int step = 0; step < 3; ++step) {
    try {
      if (step == 0) smtp->SmtpCancel();
      if (step == 1) smtp->SmtpDisconnect();
      if (step == 2) smtp->SmtpClose();
    } catch (const std::exception&) {
    }
  }
}

void ClickAbort() {
  StopSendingQueue();
  AbortSmtp();
  Status(Lang(LangId::ConnectionsAborted));
  if (auto* m = Main()) {
    m->cmdAbortTag = "True";
    m->Changed();
  }
}

void OnSmtpError(int code, const std::string& text) {
  auto& st = St();
  st.mainwin.LastSmtpError = code;
  st.mainwin.LastSmtpErrorText = text;
}

void OnSmtpProgress() { PumpEvents(); }

}  // namespace zvl
