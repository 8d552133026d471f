/*
 * Carries out the main window's menu commands, tab changes and keys. A command typically changes
 * the model from Main(), copies a lasting switch to St().PData as "True" or "False", and calls
 * Changed() so that the window repaints. Mail checks are handed to the scheduler as job requests.
 * Keys end in the same functions as the menus, and many commands do nothing when Main() gives
 * null.
 */
#include "mainwin/main_menus.h"

#include "core/document_opener.h"
#include "core/language.h"
#include "core/main_window.h"
#include "core/message_box.h"
#include "core/state.h"
#include "core/util.h"
#include "core/window_commands.h"
#include "core/window_menus.h"
#include "mainwin/explorer_ops.h"
#include "pgp/key_choice.h"
#include "pgp/key_transfer.h"

namespace zvl {

namespace {

// The model counts tabs from 0 and the kTab constants from 1, hence the + 1 here and the - 1 in
// SelectTab.
int SelectedTab() {
  auto* m = Main();
  return m ? m->selectedTab + 1 : kTabExplore;
}

void SelectTab(int t) {
  auto* m = Main();
  if (!m) return;
  m->selectedTab = t - 1;
  TabChanged(t);
}

// Key codes as the key table names them.
constexpr int kKeyDelete = 46, kKeyF1 = 112, kKeyF5 = 116, kKeyF6 = 117, kKeyF7 = 118;
constexpr int kShiftKey = 1, kCtrlKey = 2;

}  // namespace

void ClickOpenMenu() {
  auto* m = Main();
  if (!m) return;
  std::string preset;
  // The first list whose current file is also selected supplies the suggested name; with none,
  // preset stays empty.
  for (std::size_t k = 0; k < 2 && preset.empty(); ++k)
    if (m->filCurrentSelected[k]) preset = m->filCurrent[k];
  std::string path =
      ShowOpenDialog(m->trvFolderTag + "/", SplitPath(preset, 1), Lang(LangId::OpenDocument), 4100,
                     "All Files (*.*)|*.*|Templates (*.TBK)|*.TBK|Message Books (*.BK)|*.BK|Nym "
                     "Books (*.NBK)|*.NBK",
                     1);
  if (!path.empty()) OpenDocument(path, false);
}

void MenuOpening() {
  if (SelectedTab() != kTabExplore) SelectTab(kTabExplore);
  if (auto* m = Main()) m->Changed();
}

void ClickExSHow(int item) {
  auto* m = Main();
  // The range test protects both the array and the settings, as the three switches lie in a row
  // from ExploreShowFirst.
  if (!m || item < 0 || item > 2) return;
  auto i = static_cast<std::size_t>(item);
  m->mnuExSHow[i] = !m->mnuExSHow[i];
  St().PData[PD::ExploreShowFirst + i] = m->mnuExSHow[i] ? "True" : "False";
  m->Changed();  // the window lays itself out again from the switches
}

void ClickClearLog() {
  auto* m = Main();
  if (!m) return;
  m->txtLog.clear();
  m->Changed();
}

void ClickCheckMail(int item) {
  auto& st = St();
  if (item == 0) RequestSchedulerJob(4);
  if (item == 1) RequestSchedulerJob(5);
  if (item == 2) {
    // Both flags are set before the request, so they are in place whenever the job starts.
    // Otherwise this is the same job as item 0.
    st.mainwin.MailForced = true;
    st.incoming.ForceNewsRetrieval = true;
    RequestSchedulerJob(4);
  }
}

void ClickAbortConnection() { Windows().AbortConnections(); }

void ClickSuspendAuto() {
  auto* m = Main();
  if (!m) return;
  m->mnuSuspendAuto = !m->mnuSuspendAuto;
  St().PData[PD::SuspendAutoFunctions] = m->mnuSuspendAuto ? "True" : "False";
  RequestSchedulerJob(-1);
  // The switch means suspended, so turning it on logs "Disabled".
  LogEvent(Lang(LangId::AutomaticFunctions) + " " +
               Lang(m->mnuSuspendAuto ? LangId::Disabled : LangId::Enabled),
           4, false, false);
  m->Changed();
}

void ClickStats(int item) {
  switch (item) {
    case 0: RunWebCommand(1, "", ""); break;
    case 1: RunWebCommand(0, StatsPagePath(), ""); break;
    case 2: RunWebCommand(2, "", ""); break;
    case 3: RunWebCommand(3, "", ""); break;
    default: break;
  }
}

void ClickClipKey() { ImportKeysFromClipboard(); }

void ClickViewRing(int item) {
  if (item == 0)
    ChooseKey(Lang(LangId::PgpKeyRing), "");  // for looking only: the answer is not used
  if (item == 1) ShowConfigDialog(3, 3);
}

void ClickPrevDumm() {
  auto* m = Main();
  if (!m) return;
  m->mnuPrevDumm = !m->mnuPrevDumm;
  St().PData[PD::PreviewDummies] = m->mnuPrevDumm ? "True" : "False";
  m->Changed();
  if (m->mnuPrevDumm) MsgBox(Lang(LangId::DummyChainsShown), mb::OKOnly, Lang(LangId::ProgramName));
}

void ClickStatusBar() { RequestSchedulerJob(4); }

void TabChanged(int t) {
  auto* m = Main();
  if (!m) return;
  // Only Explore and Queue are remembered. Opening the Log tab leaves the tag alone, which lets
  // LogDoubleClick find the way back.
  if (t == kTabExplore || t == kTabQueue) m->txtLogTag = std::to_string(t);
  m->mnuQueEnabled = t == kTabQueue;
  m->Changed();
}

// Toggles between the log and the tab it was opened from: from Queue it goes to Log, and a second
// double click returns to Queue. A tag that reads as 0 leads to Explore.
void LogDoubleClick() {
  auto* m = Main();
  if (!m) return;
  int back = static_cast<int>(SafeVal(m->txtLogTag));
  if (back == 0) back = kTabExplore;
  int t = SelectedTab();
  if (t == kTabExplore || t == kTabQueue)
    SelectTab(kTabLog);
  else
    SelectTab(back);
}

void MainShiftState(int shift) { St().mainwin.DragShiftState = shift; }

// Tries HandleFunctionKey first; a keyCode of 0 afterwards means the key is used up. The rows
// below compare the whole shift value, so a combination with Alt matches none of them. A matching
// row sets keyCode to 0 for the caller, while an unmatched key keeps its code. Ctrl+C, X and V
// without Shift have no row here.
void MainKeyDown(int& keyCode, int shift) {
  MainShiftState(shift);
  int fnShift = shift & 7;
  HandleFunctionKey(keyCode, fnShift);
  if (keyCode == 0) return;
  const int key = keyCode;
  const int t = SelectedTab();
  auto run = [&keyCode](auto&& action) {
    // Cleared before the action, so the key already counts as used while a dialog opened by the
    // action is up. The rows compare the copy in key.
    keyCode = 0;  // consumed once the row matched
    action();
  };
  switch (shift) {
    case 0:
      if (key == kKeyF1) return run([] { ShowHelp(0, "#Explore", "2"); });
      if (key == kKeyF7) return run([t] { ShowConfigDialog(t == kTabQueue ? 6 : 0, 0); });
      if (key == kKeyDelete)
        return run([t] {
          auto* m = Main();
          // The tab is the one selected when the key came. Delete acts on files in Explore and on
          // the queue in Queue; on the Log tab the key is used up without effect.
          if (t == kTabExplore) ClickSelect(5);
          MainWindowView& view = *St().mainView;
          if (t == kTabQueue && m && view.QueueDeleteEnabled()) view.QueueDelete();
        });
      return;
    case kShiftKey:
      if (key == kKeyDelete) return run([] { ClickSelect(7); });
      return;
    case kCtrlKey:
      switch (key) {
        case kKeyF5: return run([] { ClickSelect(1); });
        case kKeyF6: return run([] { ClickSelect(3); });
        case 'E': return run([] { ClickCheckMail(0); });
        case 'M': return run([] { ClickSelect(0); });
        case 'N': return run([] { ClickCheckMail(1); });
        case 'O': return run([] { ClickSelect(2); });
        case 'R': return run([] { ClickSelect(4); });
        case 'W': return run([] { ClickCheckMail(2); });
        case kKeyDelete: return run([] { ClickSelect(6); });
        default: return;
      }
    case kShiftKey | kCtrlKey:
      switch (key) {
        case 'C': return run([] { ClickSelect(10); });
        case 'X': return run([] { ClickSelect(11); });
        case 'V': return run([] { ClickSelect(12); });
        case kKeyDelete: return run([] { ClickSelect(8); });
        default: return;
      }
    default: return;
  }
}

}  // namespace zvl
