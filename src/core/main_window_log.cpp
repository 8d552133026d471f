/*
 * Records log entries, status texts and job requests in the shared program state and passes them
 * to the window behind St().mainLog. An event goes to the log panel first, then perhaps to a
 * pop-up, and to the error log only if it is an error nobody acknowledged. Status texts are stored
 * before they are shown, and a job's request is stored before the scheduler is woken.
 */
#include "core/main_window_log.h"

#include <algorithm>
#include <cstdio>

#include "core/lang_ids.h"
#include "core/language.h"
#include "core/mail_date.h"
#include "core/program_clock.h"
#include "core/state.h"
#include "core/text_basics.h"
#include "core/timed_msgbox.h"
#include "core/util_date.h"

namespace zvl {

namespace {

constexpr std::size_t kErrorLogLimit = 30000;

// The pop-up titles of the log categories 0 to 5.
constexpr LangId::Text kPopUpTitle[6] = {LangId::PopUpQueue,     LangId::PopUpStatsRefresh,
                                         LangId::PopUpRetrieval, LangId::PopUpNews,
                                         LangId::PopUpGeneral,   LangId::PopUpCapabilityUpdate};

std::string HourMinute(double date) {
  DateParts p = SplitDate(date);
  char buf[8];
  // 9:05 gives "09:05 ", six characters and the terminator; the closing space parts the time from
  // the text.
  std::snprintf(buf, sizeof buf, "%02d:%02d ", p.hour, p.minute);
  return buf;
}

}  // namespace

MainWindowLog& NullMainWindowLog() {
  class NullLog final : public MainWindowLog {
   public:
    void Refresh() override {}
    void AppendLog(const std::string&) override {}
    void PopUpSwitchedOff(int) override {}
    void SetErrorPicture(bool) override {}
    bool ErrorPictureShown() override { return false; }
    void ShowStatus(const std::string&, const std::string&) override {}
    void WakeScheduler() override {}
    void SetProgress(long, long, bool) override {}
    void SetViewerStatus(int, const std::string&) override {}
    bool ViewerStatus(std::array<std::string, 2>&) override { return false; }
    void RefreshFileLists() override {}
    void RefreshMainLists(const std::string&) override {}
    void StopDosWait() override {}
    void SetDialOptions(bool, bool) override {}
    bool SendingQueue() override { return false; }
    void StopSendingQueue() override {}
  };
  static NullLog log;
  return log;
}

void LogEvent(const std::string& text, int category, bool popUp, bool isError) {
  auto& st = St();
  auto& window = *st.mainLog;
  // Any other number counts as 4, general, which keeps the kPopUpTitle lookup inside its six
  // entries.
  if (category < 0 || category > 5) category = 4;
  const std::string entry = kCrLf + HourMinute(SafeNow()) + text;
  window.AppendLog(entry);
  bool acknowledged = false;
  // A reference into PData, so "False" assigned below changes the stored switch itself.
  auto& popUpSwitch = st.PData[PD::PopUpFirst + static_cast<std::size_t>(category)];
  if (popUpSwitch != "False" && popUp) {
    int check = 0;
    bool answered = false;
    TimedMsgBox(text, 0, Lang(kPopUpTitle[category]), 0, 1, 30, "", "", "",
                Lang(LangId::DoNotShowPopUpsAgain), check, answered);
    acknowledged = answered;
    if (check == 1) {
      popUpSwitch = "False";
      window.PopUpSwitchedOff(category);
    }
  }
  // An error that showed no box, or whose box was left unanswered, still has to be kept.
  if (isError && !acknowledged) {
    std::string log = st.ErrorLog + entry;
    // The oldest bytes go first: 29990 stored plus an entry of 40 drops the first 30, so the log
    // may begin in the middle of an entry.
    if (log.size() > kErrorLogLimit) log = log.substr(log.size() - kErrorLogLimit);
    st.ErrorLog = log;
    window.SetErrorPicture(true);
  }
  if (window.ErrorPictureShown()) SetStatus(st.StatusText, st.StatusText2);
}

void SetStatus(std::string& text, const std::string& text2) {
  auto& st = St();
  // With 3 new messages an empty text becomes "3 ", the language's words for them and a period,
  // also in the caller's variable.
  if (text.empty() && st.NewMessageCount != 0)
    text = std::to_string(st.NewMessageCount) + " " + Lang(LangId::NewMessages) + ".";
  // Copy first: callers pass StatusText and StatusText2 themselves to repaint.
  const std::string t1 = text, t2 = text2;
  st.StatusText = t1;
  st.StatusText2 = t2;
  st.mainLog->ShowStatus(t1, t2);
}

void SetStatus(const std::string& text, const std::string& text2) {
  // The copy takes the write-back of the first form, so constant and temporary texts can be
  // passed.
  std::string t = text;
  SetStatus(t, text2);
}

void RequestSchedulerJob(int job) {
  auto& st = St();
  // -1 asks for a pass that starts at job 0 without marking any job as requested.
  if (job >= -1 && job < 7) st.CurrentJob = job;
  // -1 must not get here, it would index before the first flag. Numbers outside -1 to 6 set
  // nothing and only wake the scheduler.
  if (job >= 0 && job < 7) st.JobRequested[static_cast<std::size_t>(job)] = 1;
  // A pass that pumps events meanwhile would overwrite the start job: it keeps the request.
  // A queue refresh needs no keeping; its request flag alone runs it.
  auto& kept = st.mainwin.RequestsDuringPass;
  if (st.mainwin.PassRunning && job > 0 && job < 7 &&
      std::find(kept.begin(), kept.end(), job) == kept.end())
    kept.push_back(job);
  st.mainLog->WakeScheduler();
}

}  // namespace zvl
