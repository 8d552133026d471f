// The folder tree of the viewer: building it, its commands and the summary of the folder shown.
#include <algorithm>
#include <filesystem>
#include <set>

#include "core/document_opener.h"
#include "core/language.h"
#include "core/main_window_log.h"
#include "core/markers.h"
#include "core/message_box.h"
#include "core/prompts.h"
#include "core/state.h"
#include "core/util_file.h"
#include "core/util_text.h"
#include "mailstore/mail_viewer.h"

namespace zvl {

namespace fs = std::filesystem;

namespace {

// Only the first 15 top-level folders, in the order of ListSubfolders, get an item; sorting by
// caption happens among those.
constexpr std::size_t kMoveMenuItems = 15;
constexpr std::size_t kMoveCaptionLength = 30;  // characters of a folder name in the menu

// The first `n` characters of a UTF-8 text.
std::string FirstChars(const std::string& s, std::size_t n) {
  // Each round takes one lead byte and then its continuation bytes (binary 10xxxxxx), so a
  // character is never split: an é stored as C3 A9 counts once and keeps both bytes. A text
  // shorter than `n` comes back whole.
  std::size_t i = 0;
  for (std::size_t count = 0; i < s.size() && count < n; ++count) {
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
  }
  return s.substr(0, i);
}

// Where char is signed, bytes from 0x80 up are negative and would sort before ASCII; the casts put
// them after it.
bool ByCode(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  });
}

}  // namespace

// Returns a reference into the shared state, so assigning to the result switches the current
// folder for every user of that state.
std::string& CurrentMailFolder() { return St().mailstore.CurrentMailFolder; }

// Settles the root, then the current folder, then fills the tree, the Move To menu and the reply
// list, and loads the messages last. `fullReload` is raised whenever the requested root or current
// folder turns out unusable. When no usable folder can be had, or building throws, the viewer is
// closed.
void MailViewer::BuildFolderTree(std::string root, bool fullReload) {
  try {
    trvFolder.Clear();
    moveMenu.clear();
    root = StripTrailingBackslash(root);
    const std::string configured =
        StripTrailingBackslash(St().Cnf[CnfSec::Retrieval][CnfRetrieval::MailFolder]);
    if (!EnsureDirectory(root)) {
      fullReload = true;
      // The configured folder is tried only when it differs from the root that just failed, case
      // ignored.
      if (Lower(root) == Lower(configured) || !EnsureDirectory(configured)) {
        host_->CloseViewer();
        return;
      }
      root = configured;
      CurrentMailFolder() = root + "/Inbox";
    }
    MailRoot = root;
    // When the current folder is gone, the first subfolder in tree order takes its place; with no
    // subfolders at all, the current folder is created, before AddFolderNodes reads the disk.
    if (!IsDirectory(CurrentMailFolder())) {
      fullReload = true;
      const auto subfolders = ListSubfolders(root);
      if (!subfolders.empty()) {
        CurrentMailFolder() = root + "/" + subfolders.front();
      } else if (!EnsureDirectory(CurrentMailFolder())) {
        host_->CloseViewer();
        return;
      }
    }
    // The canonical paths of an earlier build must go, or AddFolderNodes would take the root as
    // already seen and return with an empty tree.
    visited_.clear();
    AddFolderNodes(root, -1, true);
    // Keys are upper-case paths, so the lookup ignores case. The root itself has no node; selected
    // becomes -1 when the current folder is not in the tree.
    trvFolder.selected = trvFolder.Find(Upper(CurrentMailFolder()));
    FillReplyList();
  } catch (const std::exception& e) {
    MsgBox(Lang(LangId::FolderTreeFailed) + "\r" + e.what(), mb::Critical, Lang(LangId::Error));
    host_->CloseViewer();
    return;
  }
  LoadMessageList(fullReload);
}

// The subfolders of `folder` below node `parent`, depth first; every name of one folder is
// collected before any is descended into. A folder reached twice (a link back up the tree) is
// listed once.
void MailViewer::AddFolderNodes(const std::string& folder, int parent, bool topLevel) {
  std::error_code ec;
  // canonical resolves links, so one folder reached by two paths compares equal. The caller has
  // already added the node for `folder`, so returning here leaves that node without children and
  // ends the recursion: a link back to the root is not descended into.
  const fs::path real = fs::canonical(folder, ec);
  if (ec || !visited_.insert(real.string()).second) return;
  const std::string currentKey = Upper(CurrentMailFolder());
  for (const auto& name : ListSubfolders(folder)) {
    const std::string path = folder + "/" + name;
    const bool hasNew = FolderHasNewMessages(path);
    const int node = trvFolder.Add(parent, path, name);
    if (topLevel && moveMenu.size() < kMoveMenuItems) AddMoveMenuItem(name, path);
    // The reference is taken after Add, which may move the vector, and must not be used after the
    // recursive call, which adds more nodes.
    FolderNode& n = trvFolder.nodes[static_cast<std::size_t>(node)];
    n.hasNew = hasNew;
    n.image = FolderImage(n.key == currentKey, hasNew);
    AddFolderNodes(path, node, false);
  }
}

// Move To items stay sorted by caption, compared by character code.
void MailViewer::AddMoveMenuItem(const std::string& name, const std::string& folder) {
  MoveMenuItem item{"&" + FirstChars(name, kMoveCaptionLength), folder};
  // upper_bound places an equal caption after those already there, so long names that share their
  // first 30 characters keep the order they came in.
  const auto at = std::upper_bound(
      moveMenu.begin(), moveMenu.end(), item,
      [](const MoveMenuItem& a, const MoveMenuItem& b) { return ByCode(a.caption, b.caption); });
  moveMenu.insert(at, std::move(item));
}

// Offers the books folder's files ending in .tbk, in upper or lower case. The cancel entry is
// appended after the sort so that it stays last, and it is the sole entry when no folder is set.
void MailViewer::FillReplyList() {
  cboReply.clear();
  const std::string folder =
      StripTrailingBackslash(St().Cnf[CnfSec::Retrieval][CnfRetrieval::BooksFolder]);
  if (!folder.empty()) {
    for (const auto& name : ListFolderFiles(folder)) {
      const std::size_t dot = name.rfind('.');
      if (dot != std::string::npos && Upper(name.substr(dot)) == ".TBK") cboReply.push_back(name);
    }
  }
  std::sort(cboReply.begin(), cboReply.end(),
            [](const std::string& a, const std::string& b) { return Lower(a) < Lower(b); });
  cboReply.push_back("-- Cancel --");
}

// Derives the open or closed image from `selected`, so it has to run after a change of selection;
// the new-mail flags stay as they are.
void MailViewer::SetNodeImages() {
  for (std::size_t i = 0; i < trvFolder.nodes.size(); ++i) {
    FolderNode& n = trvFolder.nodes[i];
    n.image = FolderImage(static_cast<int>(i) == trvFolder.selected, n.hasNew);
  }
}

void MailViewer::ClickNode(int node) {
  if (node < 0 || node >= static_cast<int>(trvFolder.nodes.size())) return;
  // Comes first, while CurrentMailFolder() still names the folder being left.
  SaveShownIndex();
  const std::string path = trvFolder.nodes[static_cast<std::size_t>(node)].path;
  if (!IsDirectory(path)) {  // removed meanwhile
    // The current folder has not been switched yet, so the rebuild stays on it if it still exists.
    BuildFolderTree(MailRoot, true);
    return;
  }
  CurrentMailFolder() = path;
  trvFolder.selected = node;
  SetNodeImages();
  LoadMessageList(true);
}

// Inbox need not exist: BuildFolderTree falls back to the first subfolder, or creates Inbox when
// there is none.
void MailViewer::DefaultInbox() {
  SaveShownIndex();
  MailRoot = StripTrailingBackslash(St().Cnf[CnfSec::Retrieval][CnfRetrieval::MailFolder]);
  CurrentMailFolder() = MailRoot + "/Inbox";
  BuildFolderTree(MailRoot, true);
}

void MailViewer::OpenMailFolder() {
  std::string current = MailRoot;
  // The dialog gets a local copy, so cancelling leaves the stored history untouched.
  std::string history = St().PData[PD::MailFolderHistory];
  const std::string chosen = ChooseFolder(current, Lang(LangId::OpenMailFolder), history, "");
  if (chosen.empty()) return;
  St().PData[PD::MailFolderHistory] = history;
  // A folder that can't be made available leaves the tree and the current folder as they were.
  if (!EnsureDirectory(chosen)) return;
  SaveShownIndex();
  MailRoot = StripTrailingBackslash(chosen);
  CurrentMailFolder() = MailRoot + "/Inbox";
  BuildFolderTree(MailRoot, true);
}

// Passes false, yet BuildFolderTree still forces a full reload if it has to switch folders.
void MailViewer::Refresh() { BuildFolderTree(MailRoot, false); }

// Deletes index files in the current folder only, then reloads in full.
void MailViewer::RebuildIndex() {
  DeleteFiles(CurrentMailFolder() + "/ZVL2*.IDX");
  BuildFolderTree(MailRoot, true);
}

void MailViewer::Explore() {
  try {
    HandToDesktop({"xdg-open", CurrentMailFolder()});
  } catch (...) {
  }
}

// Recomputes the trash state, the marks of the trash and shown folders, the caption and the
// position label from the rows now in the list and the files on disk.
void MailViewer::UpdateFolderSummary() {
  try {
    bool full = false;
    for (const char* sub : {"Trash", "Trash/Multi", "Trash/Spam"}) {
      // The folder's own index file does not count, so a trash folder holding nothing else is
      // empty.
      for (const auto& f : ListFolderFiles(MailRoot + "/" + sub))
        if (Upper(f) != Upper(FolderIndexName)) full = true;
      if (full) break;
    }
    trashFull = full;
    if (!full) {
      for (const char* sub : {"Trash", "Trash/Multi"}) {
        const int node = trvFolder.Find(Upper(MailRoot + "/" + sub));
        if (node < 0) continue;
        trvFolder.nodes[static_cast<std::size_t>(node)].hasNew = false;
        trvFolder.nodes[static_cast<std::size_t>(node)].image = "FoldClosed";
      }
    }
    const int rows = lstMail.Count();
    long newRows = 0;
    // List positions start at 1, while `slot` is a zero-based index into MailIndex; a row whose
    // slot is out of range is not counted as new.
    for (int pos = 1; pos <= rows; ++pos) {
      const int slot = lstMail.Row(pos).slot;
      if (slot >= 0 && slot < static_cast<int>(MailIndex.size()) &&
          MailIndex[static_cast<std::size_t>(slot)].IsNew)
        ++newRows;
    }
    // The shown folder's mark follows the loaded rows, replacing what FolderHasNewMessages found
    // when the tree was built.
    const int shown = trvFolder.Find(Upper(CurrentMailFolder()));
    if (shown >= 0) {
      trvFolder.nodes[static_cast<std::size_t>(shown)].hasNew = newRows > 0;
      trvFolder.nodes[static_cast<std::size_t>(shown)].image = FolderImage(true, newRows > 0);
    }
    const std::string nodeText =
        trvFolder.selected >= 0 ? trvFolder.nodes[static_cast<std::size_t>(trvFolder.selected)].text
                                : "";
    caption = Lang(LangId::ViewerTitle) + " - [" + nodeText + " " + std::to_string(rows) + " " +
              Lang(rows == 1 ? LangId::MessageWord : LangId::Messages) + "," +
              std::to_string(newRows) + " " + Lang(LangId::New) + "]";
    // An index of 0 means no message is shown; item 4 of 12 rows gives 4/12.
    if (ShownItemIndex != 0)
      positionLabel = std::to_string(ShownItemIndex) + "/" + std::to_string(rows);
    else
      positionLabel = textPaneTag == "Text" ? "Text" : "";
    SetStatus(St().StatusText, St().StatusText2);
  } catch (...) {
  }
  // Stands outside the try, so the host is told even when the summary broke off halfway.
  host_->Refreshed();
}

void MailViewer::TreeMousePressed() {
  auto& st = St();
  if (st.NewMessageCount == 0) return;
  st.NewMessageCount = 0;
  const std::string notice = Lang(LangId::NewMessages);
  // An empty notice has to be excluded, because find would match it in any text and wipe an
  // unrelated status.
  if (!notice.empty() && st.StatusText.find(notice) != std::string::npos) st.StatusText.clear();
  SetStatus(st.StatusText, st.StatusText2);
}

void MailViewer::Drop(int node, bool fromMessageList, int dragShift) {
  if (node < 0 || node >= static_cast<int>(trvFolder.nodes.size()) || !fromMessageList) return;
  try {
    host_->MoveSelectedMessages(trvFolder.nodes[static_cast<std::size_t>(node)].path,
                                dragShift != 0 ? 1 : 2);
  } catch (...) {
  }
  // Clears the highlight even when the move threw.
  trvFolder.dropTarget = -1;
}

}  // namespace zvl
