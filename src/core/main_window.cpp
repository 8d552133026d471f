#include "core/main_window.h"

#include <cstdio>

#include "core/first_run.h"
#include "core/lang_ids.h"
#include "core/language.h"
#include "core/mail_date.h"
#include "core/program_clock.h"
#include "core/prompts.h"
#include "core/state.h"
#include "core/text_basics.h"
#include "core/timed_msgbox.h"
#include "core/util.h"

namespace zvl {

namespace {

constexpr std::size_t kLogLimit = 30000;

std::string Digits(double v) { return std::to_string(static_cast<long long>(v)); }

// The main window's side of St().mainLog: every operation reads the model anew, so a model
// unloaded (St().main reset) leaves the log and the status line to the program state alone.
class ModelMainWindowLog final : public MainWindowLog {
 public:
  void Refresh() override {
    if (auto* m = Main()) m->Changed();
  }
  void AppendLog(const std::string& entry) override {
    auto* m = Main();
    if (!m) return;
    if (m->txtLog.size() + entry.size() > kLogLimit)
      m->txtLog = "[...] " + (m->txtLog.size() > 1999 ? m->txtLog.substr(1999) : std::string());
    m->txtLog += entry;
    m->Changed();
  }
  void PopUpSwitchedOff(int category) override {
    if (auto* m = Main(); m && category >= 0 && category < 6)
      m->mnuPopUp[static_cast<std::size_t>(category)] = false;
  }
  void SetErrorPicture(bool visible) override {
    if (auto* m = Main()) m->PictureErrorVisible = visible;
  }
  bool ErrorPictureShown() override {
    auto* m = Main();
    return m && m->PictureErrorVisible;
  }
  void ShowStatus(const std::string& t1, const std::string& t2) override;
  void WakeScheduler() override;
  void SetProgress(long max, long value, bool visible) override {
    auto* m = Main();
    if (!m) return;
    if (max >= 0) m->barProgress.Max = max;
    if (value >= 0) m->barProgress.Value = value;
    m->barProgress.Visible = visible;
    m->Changed();
  }
  void SetViewerStatus(int index, const std::string& text) override {
    if (auto* m = Main(); m && (index == 0 || index == 1))
      m->viewerStat[static_cast<std::size_t>(index)] = text;
  }
  bool ViewerStatus(std::array<std::string, 2>& texts) override {
    auto* m = Main();
    if (m) texts = m->viewerStat;
    return m != nullptr;
  }
  void RefreshFileLists() override {
    auto* m = Main();
    if (!m) return;
    ++m->filRefresh;
    m->Changed();
  }
  void RefreshMainLists(const std::string& which) override { zvl::RefreshMainLists(which); }
  void StopDosWait() override {
    if (auto* m = Main()) m->tmrDOS.SetEnabled(false);
  }
  void SetDialOptions(bool dial, bool hangUp) override {
    auto* m = Main();
    if (!m) return;
    m->mnuDialOpt[1] = dial;
    m->mnuDialOpt[2] = hangUp;
    m->Changed();
  }
  bool SendingQueue() override {
    const auto* m = Main();
    return m && m->SendProfileInUse != -1;
  }
  void StopSendingQueue() override { zvl::StopSendingQueue(); }
};

void ModelMainWindowLog::ShowStatus(const std::string& t1, const std::string& t2) {
  auto& st = St();
  auto* m = Main();
  if (!m) return;
  m->barStat = t1.empty() ? t2 : t1;
  if (st.ViewerLoaded) m->viewerStat = {t1, t2};
  std::string icon;
  if (st.NetBusy[0] != 0 || st.StatsBusy)
    icon = "Net";
  else if (st.DecryptRunning && st.DecryptQueueCount != 0)
    icon = "Dec";
  else if (m->PictureErrorVisible)
    icon = "Error";
  else
    icon = "Main";
  if (st.NewMessageCount != 0) icon += "Flag";
  m->icon = icon;
  m->Changed();
}

void ModelMainWindowLog::WakeScheduler() {
  auto* m = Main();
  if (!m) return;
  m->tmrSession.SetEnabled(false);
  // Before the first activation the request only waits: no pass may run while start-up still
  // shows its boxes; the first activation starts the timer.
  if (m->Tag != "Loaded") return;
  m->tmrSession.SetInterval(100);
  m->tmrSession.SetEnabled(true);
}

}  // namespace

const char* const kBuiltInPatterns =
    "Templates (*.TBK; *.NBK; *.TXT)\r\n"
    "Messages (*.BK; *.txt)\r\n"
    "Mixture (*.TBK; *.BK; *.NBK; *.TXT)\r\n"
    "Nym Books (*.NBK)\r\n"
    "Replay Files (*._*)\r\n"
    "Outgoing Mail (*.Q0; *.Q1)\r\n"
    "All (*.*)\r\n";

MainWindowModel* Main() { return St().main.get(); }

MainWindowModel::MainWindowModel(TimerBackend* timers)
    : tmrSession(timers), tmrStart(timers), tmrDOS(timers) {
  tmrSession.SetInterval(60000);
  tmrStart.SetInterval(50);
  tmrDOS.SetInterval(400);
}

void MainWindowModel::Changed() const { St().mainView->Refresh(); }

void MainWindowModel::FirstActivated() {
  if (!firstActivationDue) return;
  firstActivationDue = false;
  FirstActivation();
}

MainWindowView& NullMainWindowView() {
  class NullView final : public MainWindowView {
   public:
    void Refresh() override {}
    void FillFolderTree(const std::string& root, int) override { RememberFolder(root); }
    void EnableControls(bool) override {}
    void SetBusy(bool) override {}
    bool QueueDeleteEnabled() override { return false; }
    void QueueDelete() override {}
  };
  static NullView view;
  return view;
}

MainWindowModel& LoadMainWindowModel() {
  static ModelMainWindowLog log;
  St().main = std::make_shared<MainWindowModel>(St().timers);
  St().mainLog = &log;
  return *St().main;
}

void ClickRLatent() {
  auto* m = Main();
  if (!m) return;
  bool on = m->chkRLatent == 1;
  m->txtRLatentEnabled = {on, on};
  m->Changed();
  RequestSchedulerJob(1);
}

void ClickSend() {
  auto* m = Main();
  if (!m) return;
  auto& st = St();
  if (m->chkSend == 1) {
    if (!st.pgp.connection->IsConnected())
      SetStatus(Lang(LangId::NotConnectedInternet), st.StatusText2);
    // Switching Send on ends every profile's rest and allows a dial at once.
    st.mainwin.LastSendFailure.fill(0);
    st.KeepDate[16] = 0;
  }
  m->tabTags[1] = Lang(LangId::QueueTab) + (m->chkSend == 1 ? "*" : "");
  m->Changed();
  if (m->chkSend == 1) RequestSchedulerJob(1);
}

void StopSendingQueue() {
  auto* m = Main();
  if (!m || m->chkSend == 0) return;
  m->chkSend = 0;
  ClickSend();
}

namespace {

constexpr std::size_t kMostPatternEntries = 50;

// The filter of a pattern entry: the text between the first "(" and the next ")", or the
// whole entry when it has no "(", with every blank removed. Empty when the parentheses hold
// nothing or are never closed.
std::string PatternFilter(const std::string& entry) {
  std::string filter = entry;
  const auto open = entry.find('(');
  if (open != std::string::npos) {
    const auto close = entry.find(')', open);
    filter = close == std::string::npos ? std::string() : entry.substr(open + 1, close - open - 1);
  }
  return ReplaceAll(filter, " ", "");
}

bool ListsEntry(const std::vector<std::string>& list, const std::string& text) {
  const std::string wanted = Lower(text);
  for (const auto& entry : list)
    if (Lower(entry) == wanted) return true;
  return false;
}

}  // namespace

void ClickPattern(int index) {
  auto* m = Main();
  if (!m || index < 0 || index > 1) return;
  auto i = static_cast<std::size_t>(index);
  const std::string typed = m->cboPatternText[i];
  const std::string text = Trim(typed);
  // An empty choice shows the pattern in force.
  if (text.empty()) {
    m->cboPatternText[i] = m->filExplorePattern[i];
    m->Changed();
    return;
  }
  // A new entry joins both lists; the exit stores the first one's entries.
  if (!ListsEntry(m->cboPatternList[i], text) && m->cboPatternList[i].size() < kMostPatternEntries)
    for (auto& list : m->cboPatternList) list.push_back(typed);
  const std::string filter = PatternFilter(text);
  // Parentheses without a pattern leave the pattern in force.
  if (!filter.empty()) m->filExplorePattern[i] = filter;
  m->Changed();
}

void FillFolderTree(const std::string& root, int flag) {
  auto* m = Main();
  if (!m) return;
  St().mainView->FillFolderTree(root, flag);
}

void RememberFolder(const std::string& root) {
  auto* m = Main();
  if (!m) return;
  m->trvFolderTag = root;
  m->caption = "Zorvel v2 - [" + root + "]";
  m->Changed();
}

void ClickPictureError() {
  auto& st = St();
  std::string shown = st.ErrorLog;
  int asList = 0;
  long height = static_cast<long>(SafeVal(st.PData[PD::ErrorLogHeight]));
  long width = static_cast<long>(SafeVal(st.PData[PD::ErrorLogWidth]));
  // The error log is read, not edited: OK acknowledges every entry in it.
  std::string answer = AskInput(Lang(LangId::ErrorsSinceCleared), Lang(LangId::ErrorLogTitle),
                                shown, asList, height, width);
  st.PData[PD::ErrorLogHeight] = SignPosition(static_cast<double>(height));
  st.PData[PD::ErrorLogWidth] = SignPosition(static_cast<double>(width));
  if (!answer.empty()) {
    st.ErrorLog = Lang(LangId::ErrorLogTitle) + "   " + FormatMailDate(1, SafeNow()) + kCrLf;
    if (auto* m = Main()) m->PictureErrorVisible = false;
  }
  SetStatus(st.StatusText, st.StatusText2);
}

void RightClickPictureError() {
  auto& st = St();
  if (auto* m = Main()) m->PictureErrorVisible = false;
  st.ErrorLog.clear();
  SetStatus(st.StatusText, st.StatusText2);
}

void ClickPopUpMenu(int item) {
  auto* m = Main();
  if (!m || item < 0 || item > 5) return;
  auto i = static_cast<std::size_t>(item);
  m->mnuPopUp[i] = !m->mnuPopUp[i];
  St().PData[PD::PopUpFirst + i] = m->mnuPopUp[i] ? "True" : "False";
  m->Changed();
}

namespace {

void RefreshPatterns(MainWindowModel& m) {
  auto& cell = St().PData[PD::ExplorePatterns];
  const auto remembered = m.cboPatternText;
  if (cell.empty()) cell = kBuiltInPatterns;
  std::vector<std::string> lines(101);
  long last = SplitLines(cell, lines, 100, false);
  for (auto& list : m.cboPatternList) {
    list.clear();
    for (long i = 0; i <= last; ++i) list.push_back(lines[static_cast<std::size_t>(i)]);
  }
  m.cboPatternText = remembered;
}

void RefreshRecent(MainWindowModel& m) {
  auto& st = St();
  m.cboRecentList.clear();
  const std::string root = st.PData[PD::FolderRoot];
  if (!root.empty()) m.cboRecentList.push_back(root);
  std::vector<std::string> lines(101);
  long last = SplitLines(st.PData[PD::RecentFolders], lines, 100, false);
  for (long i = 0; i <= last; ++i)
    if (lines[static_cast<std::size_t>(i)] != root)
      m.cboRecentList.push_back(lines[static_cast<std::size_t>(i)]);
}

}  // namespace

void RefreshMainLists(const std::string& which) {
  auto* m = Main();
  if (!m) return;
  const bool all = which.empty();
  if (all || which == "Patterns") RefreshPatterns(*m);
  if (all || which == "Recent") RefreshRecent(*m);
  if (all || which == "Fonts")
    m->fontSize = static_cast<int>(SafeVal(St().Cnf[CnfSec::Global][CnfGlobal::FontStep])) + 8;
  m->Changed();
}

void RestoreMainWindowFirst() {
  auto& st = St();
  auto* m = Main();
  if (!m) return;
  auto& P = st.PData;
  for (std::size_t i = 0; i < 8; ++i) {
    auto& width = P[PD::QueueColumnWidthFirst + i];
    if (SafeVal(width) <= 0) width = "400";
  }
  static const char* const kColumns[11] = {"Profile",    "Origin",     "Status",    "Created",
                                           "Schedule",   "Size",       "To",        "Filename",
                                           "Priority-C", "Priority-S", "Priority-Z"};
  m->lstQColumns.clear();
  for (std::size_t k = 0; k < 11; ++k) {
    const int width = k < 8 ? static_cast<int>(SafeVal(P[PD::QueueColumnWidthFirst + k])) : 0;
    m->lstQColumns.push_back({kColumns[k], kColumns[k], width});
  }
  m->lstQSortKey = static_cast<int>(SafeVal(P[PD::QueueSortKey]));
  int k = m->lstQSortKey > 7 ? m->lstQSortKey - 5 : m->lstQSortKey;
  if (k >= 0 && k < 11) m->lstQColumns[static_cast<std::size_t>(k)].text += "*";

  m->chkRLatent = static_cast<int>(SafeVal(P[PD::RandomLatency]));
  m->chkROrder = static_cast<int>(SafeVal(P[PD::RandomOrder]));
  m->txtRLatent = {P[PD::LatencyFrom], P[PD::LatencyTo]};
  m->chkSend = static_cast<int>(SafeVal(P[PD::SendQueue]));
  ClickRLatent();
  m->tabTags[1] = Lang(LangId::QueueTab) + (m->chkSend == 1 ? "*" : "");
  m->mnuPrevDumm = P[PD::PreviewDummies] == "True";
  m->fraMainLeft = {60, 60};
  for (std::size_t i = 0; i < 3; ++i) m->mnuExSHow[i] = P[PD::ExploreShowFirst + i] == "True";

  m->Left = static_cast<long>(SafeVal(P[PD::MainLeft]));
  m->Top = static_cast<long>(SafeVal(P[PD::MainTop]));
  long w = static_cast<long>(SafeVal(P[PD::MainWidth]));
  long h = static_cast<long>(SafeVal(P[PD::MainHeight]));
  if (w != 0 && h != 0) {
    m->Width = w;
    m->Height = h;
  }
  if (SafeVal(P[PD::MainWindowState]) == 2) m->WindowState = 2;
  // The menu switches are only ever set here, never cleared.
  for (std::size_t i = 0; i < 3; ++i)
    if (P[PD::VerifyConnection + i] == "True") m->mnuDialOpt[i] = true;
  for (std::size_t i = 0; i < 6; ++i)
    if (P[PD::PopUpFirst + i] != "False") m->mnuPopUp[i] = true;
  if (P[PD::SuspendAutoFunctions] == "True") m->mnuSuspendAuto = true;
  m->Changed();
}

void RestoreMainWindowSecond() {
  auto& st = St();
  auto* m = Main();
  if (!m) return;
  std::string root = st.PData[PD::FolderRoot];
  if (root.empty() || st.DataBrandNew) root = (UserProgramFolder() / "Books").string();
  FillFolderTree(root, 0);
  for (std::size_t k = 0; k < 2; ++k) {
    const auto& text = st.PData[PD::PatternTextFirst + k];
    if (text.empty()) {
      const auto& list = m->cboPatternList[k];
      if (list.size() > k) m->cboPatternText[k] = list[k];
    } else {
      m->cboPatternText[k] = text;
    }
    ClickPattern(static_cast<int>(k));
  }
}

void SaveMainWindow() {
  auto& P = St().PData;
  auto* m = Main();
  if (!m) return;
  if (m->WindowState == 0) {
    P[PD::MainLeft] = SignPosition(m->Left);
    P[PD::MainTop] = SignPosition(m->Top);
    P[PD::MainWidth] = SignPosition(m->Width);
    P[PD::MainHeight] = SignPosition(m->Height);
  }
  P[PD::MainWindowState] = SignPosition(m->WindowState);
  for (std::size_t k = 0; k < 8 && k < m->lstQColumns.size(); ++k)
    P[PD::QueueColumnWidthFirst + k] = SignPosition(m->lstQColumns[k].width);
  P[PD::QueueSortKey] = Digits(m->lstQSortKey);
  for (std::size_t k = 0; k < 2; ++k) P[PD::PatternTextFirst + k] = m->cboPatternText[k];
  std::string patterns;
  for (const auto& e : m->cboPatternList[0]) patterns += e + kCrLf;
  P[PD::ExplorePatterns] = patterns;
  P[PD::FolderRoot] = m->trvFolderTag;
  std::string recent;
  for (std::size_t i = 0; i < m->cboRecentList.size() && i < 30; ++i)
    recent += m->cboRecentList[i] + kCrLf;
  P[PD::RecentFolders] = recent;
  P[PD::RandomLatency] = SignPosition(m->chkRLatent);
  P[PD::RandomOrder] = SignPosition(m->chkROrder);
  P[PD::LatencyFrom] = m->txtRLatent[0];
  P[PD::LatencyTo] = m->txtRLatent[1];
  P[PD::SendQueue] = SignPosition(m->chkSend);
  for (std::size_t i = 0; i < 3; ++i)
    P[PD::ExploreShowFirst + i] = m->mnuExSHow[i] ? "True" : "False";
}

}  // namespace zvl
