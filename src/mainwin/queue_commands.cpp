/*
 * Carries out the queue list's commands on the rows the user sees, the slots behind them and the
 * pair files on disk. A row's key is one letter and its slot number, which ties row and slot
 * together. Commands that change slots or rows hold QueueLock while they do so. They release it
 * before a message box or a call to RefreshQueue, which takes the lock itself and would wait
 * forever for one still held here.
 */
#include "mainwin/queue_commands.h"

#include <algorithm>
#include <exception>

#include "book/queue_files.h"
#include "core/lang_ids.h"
#include "core/language.h"
#include "core/main_window.h"
#include "core/message_box.h"
#include "core/state.h"
#include "core/util_date.h"
#include "core/util_file.h"
#include "core/util_text.h"
#include "mainwin/queue_list.h"
#include "mainwin/queue_pair.h"
#include "mainwin/scheduler.h"
#include "mainwin/send_loop.h"
#include "platform/files.h"
#include "platform/ui.h"

namespace zvl {

namespace {

constexpr std::size_t kLabelLength = 12;
constexpr char kQueueMarker[] = "ZVL2_QMAIL";

// The slot an item's key names; -1 when it names none.
int SlotOf(const std::string& key) {
  // The first character is skipped unread: "K12" names slot 12, while "K" alone or a number
  // outside the slots gives -1.
  if (key.size() < 2 || Trim(key.substr(1)).empty()) return -1;
  const int n = static_cast<int>(SafeVal(key.substr(1)));
  return n >= 1 && n <= kQueueSlots ? n : -1;
}

// The current item's slot, -1 without one.
int CurrentSlot() {
  auto* m = Main();
  if (!m || m->lstQCurrent.empty()) return -1;
  // The current key is looked up among the rows first, so a key whose row has gone counts as no
  // current item.
  for (const auto& item : m->lstQItems)
    if (item.key == m->lstQCurrent) return SlotOf(item.key);
  return -1;
}

QueueEntry& Entry(int slot) { return St().mainwin.QueueList[static_cast<std::size_t>(slot)]; }

// The control file with its first lines (marker, date, and a "ZVL2_QMAIL" file's label)
// replaced: marker, the entry's creation date, the new label; the rest byte for byte.
bool RewriteLabel(const QueueEntry& e, std::string& error) {
  const std::string path = QueuePairFile(e.FileName, ".Q0");
  std::string bytes;
  if (path.empty() || !ReadFileBytes(path, bytes)) {
    error = e.FileName + ".Q0: the file cannot be read";
    return false;
  }
  std::string first = bytes.substr(0, bytes.find('\n'));
  // A file with CR LF line ends leaves the CR on the line, and the marker would not match with it.
  if (!first.empty() && first.back() == '\r') first.pop_back();
  const int replaced = first == kQueueMarker ? 3 : 2;
  std::size_t rest = 0;
  // Moves rest just past the lines to replace: with two of them, "a\nb\nc" ends at offset 4, the
  // "c". A file with too few line breaks ends at npos, and then only the new lines are written.
  for (int line = 0; line < replaced && rest != std::string::npos; ++line) {
    rest = bytes.find('\n', rest);
    if (rest != std::string::npos) ++rest;
  }
  const std::string text = std::string(kQueueMarker) + "\r\n#" + GeneralDateText(e.Created) +
                           "#\r\n" + e.Profile + "\r\n" +
                           (rest == std::string::npos ? std::string() : bytes.substr(rest));
  return WriteFileAtomic(path, text, &error, 0600);
}

void SortBy(MainWindowModel& m, std::size_t key) {
  // Stable, so rows with equal cells keep their earlier order: sort by recipient, then by profile,
  // and the rows of one profile stay in recipient order.
  std::stable_sort(
      m.lstQItems.begin(), m.lstQItems.end(),
      [key](const QueueItem& a, const QueueItem& b) { return a.cells[key] < b.cells[key]; });
}

}  // namespace

void OpenQueueMenu() {
  auto& st = St();
  auto* m = Main();
  if (!m) return;
  while (st.mainwin.QueueLock) WaitForEvents();
  const int current = CurrentSlot();
  const bool any = current != -1;
  m->mnuChangeProfileEnabled = any && current != st.mainwin.SendingIndex;
  m->mnuViewQueEnabled = m->mnuChangeProfileEnabled;
  // These two stay enabled even if the current item is being sent: they work on the selection, and
  // ClickMultiQue passes over that one slot.
  m->mnuMultiQueEnabled = {any, any};
  m->mnuRefreshQueEnabled = {!st.mainwin.Sending, !st.mainwin.Sending};
  m->Changed();
}

void ClickMultiQue(int index) {
  auto& st = St();
  auto* m = Main();
  if (!m || index < 0 || index > 1) return;
  const bool remove = index == 1;
  if (remove && MsgBox(Lang(LangId::DeleteSelectedQueuedMessages), mb::OKCancel | mb::Question,
                       Lang(LangId::Confirm)) != mb::OK)
    return;
  TakeQueueLock();
  bool metSending = false;
  auto& items = m->lstQItems;
  for (std::size_t pos = 0; pos < items.size();) {
    const int n = items[pos].selected ? SlotOf(items[pos].key) : -1;
    if (n == -1) {
      ++pos;
      continue;
    }
    if (n == st.mainwin.SendingIndex) {
      metSending = true;
      ++pos;
      continue;
    }
    if (remove) {
      DeleteQueuePair(Entry(n).FileName);
      Entry(n).FileName.clear();
      const std::size_t before = items.size();
      UpdateQueueRow(n);
      // If the row is still there the position has to move on, or the loop would meet the same row
      // again without end.
      if (items.size() == before) ++pos;  // the item that moved up is looked at next
    } else {
      Entry(n).Status = Lang(LangId::Priority);
      UpdateQueueRow(n);
      ++pos;
    }
  }
  st.mainwin.QueueLock = false;
  if (remove) {
    if (metSending && MsgBox(Lang(LangId::AskAbortMessageBeingSent), mb::YesNo | mb::Exclamation,
                             Lang(LangId::MessageBeingSent)) == mb::Yes)
      ClickAbort();
    // The deletion has freed slots, so the new scan can list pairs that found the list full
    // before.
    RefreshQueue();
  } else {
    RequestSchedulerJob(SchedJob::Send);
  }
}

bool QueueLabelEdited(const std::string& text) {
  auto& st = St();
  TakeQueueLock();
  // Looked up only once the lock is held, because waiting for it runs events that can change the
  // current item or the slot being sent.
  const int n = CurrentSlot();
  // Trimmed before it is cut to 12 bytes, so outer blanks use up none of them: "  Fast remailers"
  // becomes "Fast remaile".
  const std::string label = Trim(text).substr(0, std::min(Trim(text).size(), kLabelLength));
  if (n == -1 || n == st.mainwin.SendingIndex || label.empty()) {
    st.mainwin.QueueLock = false;
    return false;
  }
  auto& e = Entry(n);
  e.Profile = label;
  if (auto* m = Main()) {
    for (auto& item : m->lstQItems)
      if (item.key == m->lstQCurrent) item.cells[0] = label;
    ++m->lstQRefresh;
    m->Changed();
  }
  std::string error;
  const bool written = RewriteLabel(e, error);
  st.mainwin.QueueLock = false;
  if (!written)
    MsgBox(Lang(LangId::UnexpectedError) + "\r" + error, mb::Critical, Lang(LangId::Error));
  return true;
}

void ClickViewQue() {
  const int n = CurrentSlot();
  if (n == -1) return;
  try {
    const auto& e = Entry(n);
    ViewQueuedMessage(e.FileName, "Q", e.Profile);
  } catch (const std::exception&) {
  }
}

void ClickRefreshQue(int index) {
  auto& st = St();
  auto* m = Main();
  if (!m || index < 0 || index > 1) return;
  // Cancel is the default button here, so a hasty Enter does not empty the queue.
  if (index == 1 &&
      MsgBox(Lang(LangId::AskDeleteWholeQueue), mb::OKCancel | mb::Question | mb::DefaultButton2,
             Lang(LangId::Confirm)) != mb::OK)
    return;
  // Tested after the question, since a send job can start while the box is open.
  if (st.mainwin.Sending) return;
  TakeQueueLock();
  // Refresh empties the slots but leaves the files, so the scan below lists them anew, with status
  // Waiting and newly drawn send times. Clearing deletes each listed pair's files first.
  for (auto& e : st.mainwin.QueueList) {
    if (index == 1 && !e.FileName.empty()) DeleteFiles(e.FileName + ".Q*");
    e = QueueEntry();
  }
  m->lstQItems.clear();
  ++m->lstQRefresh;
  st.mainwin.QueueLock = false;
  RefreshQueue();
}

void ClickQueueColumn(int column) {
  auto* m = Main();
  if (!m || column < 1 || column > 8) return;
  TakeQueueLock();
  for (int c = 1; c <= 8 && c <= static_cast<int>(m->lstQColumns.size()); ++c) {
    auto& col = m->lstQColumns[static_cast<std::size_t>(c - 1)];
    col.text = col.key + (c == column ? "*" : "");
  }
  // Dates and sizes sort by their hidden sort-text columns, so by value.
  const int sortColumn = column >= 4 && column <= 6 ? column + 5 : column;
  // Remembered in the model so that FinishScan puts newly listed rows into the same order.
  m->lstQSortKey = sortColumn - 1;
  SortBy(*m, static_cast<std::size_t>(m->lstQSortKey));
  St().mainwin.QueueLock = false;
  ++m->lstQRefresh;
  m->Changed();
}

}  // namespace zvl
