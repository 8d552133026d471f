// Loading the message list of the folder shown, and its folder index.
#include <filesystem>
#include <unordered_map>
#include <unordered_set>

#include "core/language.h"
#include "core/main_window_log.h"
#include "core/markers.h"
#include "core/message_box.h"
#include "core/state.h"
#include "core/util_date.h"
#include "core/util_file.h"
#include "core/util_text.h"
#include "mailstore/mail_viewer.h"
#include "platform/files.h"

namespace zvl {

namespace fs = std::filesystem;

namespace {

// Upper case and without the dot; a name without a dot gives "".
std::string ExtensionOf(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : Upper(name.substr(dot + 1));
}

// Keeps the case of its argument, so lookups in upper-case sets must pass an upper-case name.
std::string StemOf(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

// Files that are never listed: indexes, books, names beginning with "_" after the last dot
// (replay files), and the file retrieval is writing.
bool Listable(const std::string& folder, const std::string& name) {
  const std::string ext = ExtensionOf(name);
  if (ext == "IDX" || ext == "BK" || (!ext.empty() && ext[0] == '_')) return false;
  return Upper(folder + "/" + name) != Upper(St().FileBeingRetrieved);
}

// The lines of a new-message list that ended with a line break, in upper case.
std::unordered_set<std::string> NewListPaths(const std::string& text) {
  std::unordered_set<std::string> paths;
  std::size_t start = 0;
  // Text after the last line break is ignored: "A\r\nB" yields only "A", so a line still being
  // written is not taken for a path.
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    std::size_t stop = end;
    if (stop > start && text[stop - 1] == '\r') --stop;
    paths.insert(Upper(text.substr(start, stop - start)));
  }
  return paths;
}

// Reads and deletes the folder's new-message list. A line naming the file retrieval is still
// writing is written back, so that file is marked new at a later load.
bool TakeNewMessageList(const std::string& folder, std::string& text, std::string& error) {
  text.clear();
  const std::string name = SafeDir(folder + "/" + NewMessageListName);
  // A folder without a list is a success with empty text, not an error.
  if (name.empty()) return true;
  const fs::path path = fs::path(folder) / name;
  if (!ReadFileBytes(path, text)) {
    error = "cannot read " + path.string();
    return false;
  }
  std::error_code ec;
  // A failed removal is not reported; the list then remains and is read again at the next load.
  fs::remove(path, ec);
  const std::string writing = Upper(St().FileBeingRetrieved);
  if (writing.empty()) return true;
  std::string kept;
  for (const auto& line : NewListPaths(text))
    if (line == writing) kept = St().FileBeingRetrieved + "\r\n";
  if (!kept.empty()) WriteFileAtomic(fs::path(folder) / NewMessageListName, kept);
  return true;
}

// Fills the shown texts and the separate sort keys, so sorting does not depend on the date
// pattern. The row's key, text and slot are the caller's task.
void WriteCells(MailListRow& row, const MailIndexEntry& e, const std::string& pattern,
                const DateNames& names) {
  row.icon = EntryIcon(e);
  row.sender = e.Sender;
  FormatDatePattern(e.SentDate, pattern, names, row.sentText);
  FormatDatePattern(e.ReceivedDate, pattern, names, row.receivedText);
  row.sizeText = SizeCellText(e.Size);
  row.sentKey = DateSortKey(e.SentDate);
  row.receivedKey = DateSortKey(e.ReceivedDate);
  row.sizeKey = SizeSortKey(e.Size);
}

struct LoadFailure {
  std::string what;
};

}  // namespace

// A null host is replaced by the built-in one, so host_ can be called without a test.
MailViewer::MailViewer(ViewerHost* host) : host_(host ? host : &noHost_) {}

std::string MailViewer::EntryIcon(int slot) const {
  if (slot < 0 || slot >= static_cast<int>(MailIndex.size())) return "";
  return zvl::EntryIcon(MailIndex[static_cast<std::size_t>(slot)]);
}

HeaderReadResult MailViewer::ReadMessageHeaders(const std::string& fileName, int slot,
                                                bool display) {
  // The context points to FromAliases rather than copying it, and lives only for this call.
  HeaderReaderContext ctx{CurrentMailFolder(), &FromAliases};
  return zvl::ReadMessageHeaders(ctx, fileName, MailIndex.at(static_cast<std::size_t>(slot)),
                                 display);
}

void MailViewer::ShowListItem(int position) {
  if (position < 1 || position > lstMail.Count()) position = 0;
  lstMail.SelectOnly(position);
  // Set before the host is told, so the host finds the new row when it reads ShownItemIndex.
  ShownItemIndex = position;
  host_->ShowMessage(position);
}

void MailViewer::LoadMessageList(bool fullReload) {
  // A call made while a load runs is only noted, since a nested load would change the table under
  // the outer one. Several such calls merge into one, which is full if one of them asked for that.
  if (loading_) {
    reloadPending_ = true;
    pendingFull_ = pendingFull_ || fullReload;
    return;
  }
  loading_ = true;
  host_->BusyPointer(true);
  LoadOnce(fullReload);
  while (reloadPending_) {
    const bool full = pendingFull_;
    // Cleared before the load, so a request that arrives during it starts another round.
    reloadPending_ = pendingFull_ = false;
    LoadOnce(full);
  }
  host_->BusyPointer(false);
  loading_ = false;
  host_->Refreshed();
}

// One file that cannot be read gets a message box; the others of the same load go to the log.
void MailViewer::ReportReadError(const std::string& fileName, const std::string& error,
                                 bool& shown) {
  const std::string path = CurrentMailFolder() + "/" + fileName;
  if (!shown) {
    // Set before the message box opens, so an error reported while it is up goes to the log.
    shown = true;
    MsgBox(Lang(LangId::MessageFileUnreadable) + " " + path + "\r\r" + error, mb::Critical,
           Lang(LangId::Error));
  } else {
    LogEvent(Lang(LangId::MessageFileUnreadable) + " " + path + ": " + error, 4, false, true);
  }
}

// Brings table and rows in line with the folder: takes over what is known, gives each listed file
// a slot, applies the new-message list and the decrypt queue, frees slots of files that are gone,
// then updates the rows. A full reload starts empty with the folder index as its source; a partial
// one keeps the present entries and rows.
void MailViewer::LoadOnce(bool fullReload) {
  const std::string folder = CurrentMailFolder();
  std::vector<MailIndexEntry> old;
  int keptPosition = 0;
  std::string keptKey;
  try {
    if (fullReload) {
      lstMail.Clear();
      ShownItemIndex = 0;
      MailIndex.clear();
      MailIndex.reserve(21);
      FromAliases = FromAliasLines(St().Cnf[CnfSec::Retrieval][CnfRetrieval::FromAliases]);
      const std::string indexName = SafeDir(folder + "/" + FolderIndexName);
      if (!indexName.empty()) {
        std::string bytes, error;
        if (!ReadFileBytes(fs::path(folder) / indexName, bytes))
          throw LoadFailure{"cannot read " + folder + "/" + indexName};
        const auto r = ReadFolderIndex(bytes, folder, old, error);
        if (r == IndexReadResult::Damaged)
          throw LoadFailure{folder + "/" + indexName + ", " + error};
        // An index of this kind is discarded and the entries are rebuilt from the files, while a
        // damaged one ends the load.
        if (r == IndexReadResult::Foreign) {
          old.clear();
          DeleteFiles(folder + "/" + FolderIndexName);
        }
      }
    } else {
      const int sel = lstMail.Selected();
      // The place is kept only if the selected row is the one shown; otherwise the pane is emptied
      // at the end.
      if (sel != 0 && sel == ShownItemIndex) {
        keptPosition = sel;
        keptKey = lstMail.Row(sel).key;
      } else {
        ShownItemIndex = 0;
      }
    }
    // SaveShownIndex compares this with the current folder, so a table is not written into another
    // folder.
    loadedFolder_ = folder;

    // The folder's files, less those never listed.
    std::vector<std::string> names, uppers;
    for (auto& name : ListFolderFiles(folder))
      if (Listable(folder, name)) names.push_back(std::move(name));
    uppers.reserve(names.size());
    std::unordered_set<std::string> listed(names.size() * 2);
    // Builds the upper-case names in step with names, so both share an index, and puts each into
    // the set.
    for (const auto& n : names) listed.insert(uppers.emplace_back(Upper(n)));
    std::unordered_map<std::string, std::size_t> oldByName(old.size() * 2);
    for (std::size_t i = 0; i < old.size(); ++i) oldByName.emplace(Upper(old[i].FileName), i);
    MailIndex.reserve(names.size());
    lstMail.Reserve(names.size());

    bool readErrorShown = false;
    std::size_t freeCursor = 0;
    std::unordered_set<std::string> seen(names.size() * 2);
    for (std::size_t i = 0; i < names.size(); ++i) {
      const std::string& name = names[i];
      const std::string& upper = uppers[i];
      // Names that differ only in case share a key: the first one is listed.
      if (!seen.insert(upper).second) continue;
      if (ExtensionOf(name) == "ML0" && listed.count(StemOf(upper) + ".ML1")) {
        // Taking it out of the set also makes the clean-up below free an entry the ".ML0" had from
        // an earlier load, for instance when its ".ML1" has since appeared.
        listed.erase(upper);  // the ".ML1" stands for the message
        continue;
      }
      // A file that already has a row keeps its slot and entry; this happens only in a partial
      // reload.
      if (lstMail.Find(upper) != -1) continue;
      while (freeCursor < MailIndex.size() && !MailIndex[freeCursor].FileName.empty()) ++freeCursor;
      // The cursor stops at the first slot without a file name, and the table grows only when
      // there is none. It need not go back, because no slot is freed during this loop.
      if (freeCursor == MailIndex.size()) MailIndex.emplace_back();
      const std::size_t slot = freeCursor;
      MailIndexEntry& e = MailIndex[slot];
      auto found = oldByName.find(upper);
      // The first entry of a name wins; a later one of the same name starts afresh.
      if (found != oldByName.end() && !old[found->second].FileName.empty()) {
        e = std::move(old[found->second]);
        // Marks the old entry as used. A moved-from string has no guaranteed value, so it is
        // emptied explicitly.
        old[found->second].FileName.clear();
      } else {
        e = MailIndexEntry{};
      }
      e.QueuedForDecrypt = false;
      e.FileName = name;
      e.Touched = true;
      // An entry taken from the index with its kind known skips this, so only files not yet read
      // cost a header read.
      if (e.Kind == kind::NotRead) {
        HeaderReadResult r = ReadMessageHeaders(name, static_cast<int>(slot), false);
        if (r.failed) ReportReadError(name, r.error, readErrorShown);
      }
    }

    std::string newList, error;
    if (!TakeNewMessageList(folder, newList, error)) throw LoadFailure{error};
    const auto newPaths = NewListPaths(newList);
    // Collected once in upper case, so each entry below needs a lookup instead of a walk through
    // the queue.
    std::unordered_set<std::string> queued;
    for (int i = 0; i < St().DecryptQueueCount && i < static_cast<int>(St().DecryptQueue.size());
         ++i)
      queued.insert(Upper(St().DecryptQueue[static_cast<std::size_t>(i)]));

    // Entries whose files are gone free their slots; the last slot is given back.
    for (std::size_t k = 0; k < MailIndex.size(); ++k) {
      MailIndexEntry& e = MailIndex[k];
      if (e.FileName.empty() || listed.count(Upper(e.FileName))) continue;
      // The row goes first, while the entry still holds the name it is found by.
      lstMail.Remove(Upper(e.FileName));
      e = MailIndexEntry{};
      // Popping the last slot also ends the loop. Slots in the middle must stay, because rows
      // refer to slots by position.
      if (k + 1 == MailIndex.size()) MailIndex.pop_back();  // other free slots stay for reuse
    }

    const std::string pattern = St().Cnf[CnfSec::Retrieval][CnfRetrieval::MailDateFormat];
    const DateNames dateNames = SystemDateNames();
    const std::string upperFolder = Upper(folder) + "/";
    for (std::size_t k = 0; k < MailIndex.size(); ++k) {
      MailIndexEntry& e = MailIndex[k];
      // A free slot has no file and so gets no row.
      if (e.FileName.empty()) continue;
      const std::string key = Upper(e.FileName);
      e.QueuedForDecrypt = queued.count(upperFolder + key) != 0;
      if (e.QueuedForDecrypt) e.Touched = true;
      if (newPaths.count(upperFolder + key)) e.IsNew = e.Touched = true;
      int pos = lstMail.Find(key);
      if (pos == -1) {
        MailListRow row;
        row.key = key;
        row.text = e.Subject;
        pos = lstMail.Add(std::move(row));
      }
      MailListRow& row = lstMail.Row(pos);
      // Set on each load, so the row names the slot that now holds its file.
      row.slot = static_cast<int>(k);
      // Catches a change that shows only in the icon, such as an entry that has left the decrypt
      // queue.
      if (zvl::EntryIcon(e) != row.icon) e.Touched = true;
      if (e.Touched) {
        WriteCells(row, e, pattern, dateNames);
        // Cleared once the cells are written, so an unchanged entry does not format its dates
        // again at the next partial load.
        e.Touched = false;
      }
    }
    lstMail.Changed();
  } catch (const LoadFailure& f) {
    FailLoad(folder, f.what);
    return;
  } catch (const std::exception& ex) {
    FailLoad(folder, ex.what());
    return;
  }

  // What the pane shows.
  if (keptKey.empty()) {
    ShowListItem(0);
  } else {
    int pos = lstMail.Find(keptKey);
    bool otherName = false;
    if (pos == -1) {
      const std::string ext = ExtensionOf(keptKey);
      if (ext == "ML0" || ext == "ML1") {
        // The kept message may have changed its file, as when "A.ML0" gives way to "A.ML1"; its
        // other name is tried before it counts as gone.
        pos = lstMail.Find(StemOf(keptKey) + (ext == "ML0" ? ".ML1" : ".ML0"));
        otherName = pos != -1;
      }
    }
    if (pos == -1) {
      // Shows the row now at the old place, or the last one: with row 5 of 5 gone, row 4 is shown,
      // and an empty list gives 0.
      ShowListItem(std::min(keptPosition, lstMail.Count()));
    } else if (otherName) {
      ShowListItem(pos);
    } else {
      // The same file may have moved to another position, so only index and selection follow; the
      // host is not called and the pane keeps its content.
      ShownItemIndex = pos;
      lstMail.SelectOnly(pos);
    }
  }
  UpdateFolderSummary();
}

// A load that fails empties the table and its rows with it, so no row names a slot that is
// gone; the index is deleted and the next full reload lists the folder from its files.
void MailViewer::FailLoad(const std::string& folder, const std::string& error) {
  // Table and rows are emptied before the message box opens, so nothing that runs meanwhile meets
  // a half-loaded list.
  MailIndex.clear();
  lstMail.Clear();
  ShownItemIndex = 0;
  DeleteFiles(folder + "/" + FolderIndexName);
  MsgBox(Lang(LangId::MessageListFailed) + "\r\r" + error, mb::Critical, Lang(LangId::Error));
  host_->ShowMessage(0);
  UpdateFolderSummary();
}

bool MailViewer::SaveMailIndex(const std::string& folder) {
  // An empty table is stored as no index at all, so an old one does not remain for the next full
  // reload.
  if (MailIndex.empty()) {
    DeleteFiles(folder + "/" + FolderIndexName);
    return true;
  }
  // An existing index keeps its spelling on disk, so a name differing only in case is replaced
  // rather than joined by a second file.
  std::string name = SafeDir(folder + "/" + FolderIndexName);
  if (name.empty()) name = FolderIndexName;
  std::string error;
  if (WriteFileAtomic(fs::path(folder) / name, FolderIndexText(folder, MailIndex), &error))
    return true;
  MsgBox(Lang(LangId::IndexWriteFailed) + "\r" + error, mb::Critical, Lang(LangId::Error));
  return false;
}

void MailViewer::SaveShownIndex() {
  // Does nothing before the first load or once the current folder has moved on, since the table
  // then describes a different folder.
  if (!loadedFolder_.empty() && loadedFolder_ == CurrentMailFolder()) SaveMailIndex(loadedFolder_);
}

}  // namespace zvl
