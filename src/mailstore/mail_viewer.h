#pragma once
// The mail store side of the viewer window frmViewer: the table of the folder shown
// (MailIndex) with its list rows, the folder index, and the folder tree with its commands.
// Plain logic; the window shows this state and forwards its events here.
#include <set>
#include <string>
#include <vector>

#include "mailstore/folder_tree.h"
#include "mailstore/header_reader.h"
#include "mailstore/mail_index.h"
#include "mailstore/mail_list.h"

namespace zvl {

// What this logic asks of the viewer window. The defaults do nothing, for a window that has
// not built a part yet and for tests.
class ViewerHost {
 public:
  virtual ~ViewerHost() = default;
  // Show the message of the row at a 1-based position in the pane; 0 clears the pane.
  virtual void ShowMessage(int /*position*/) {}
  // Move (mode 2) or copy (mode 1) the selected messages into a folder.
  virtual void MoveSelectedMessages(const std::string& /*folder*/, int /*mode*/) {}
  // Close the viewer window.
  virtual void CloseViewer() {}
  virtual void BusyPointer(bool /*busy*/) {}
  // The rows, the tree or the captions changed: show them anew.
  virtual void Refreshed() {}
};

class MailViewer {
 public:
  explicit MailViewer(ViewerHost* host = nullptr);
  // The window this logic works for, for the commands built beside it.
  ViewerHost& Host() { return *host_; }

  // --- the folder shown and its list ---
  std::vector<MailIndexEntry> MailIndex;  // size() is MailIndexCount; free slots have no name
  MailList lstMail;
  std::vector<std::string> FromAliases;
  int ShownItemIndex = 0;
  std::string textPaneTag;  // "Text" while the pane holds a loaded text file

  // Rebuilds the list and the table of the folder shown (St().mailstore.CurrentMailFolder).
  // A load asked while one runs (a message box of the first is open) runs after it.
  void LoadMessageList(bool fullReload);
  // Writes the table to the folder's index, or deletes the index when the table is empty.
  // False (after a message box) when it cannot be written.
  bool SaveMailIndex(const std::string& folder);
  // Saves the index of the folder shown, when this window has loaded its list.
  void SaveShownIndex();
  int FindListItem(const std::string& key) const { return lstMail.Find(key); }
  std::string EntryIcon(int slot) const;
  // Selects the row at a 1-based position (0: none) and shows its message.
  void ShowListItem(int position);
  // The header reader on a slot's file (or the other file of its pair).
  HeaderReadResult ReadMessageHeaders(const std::string& fileName, int slot, bool display);

  // --- the folder tree ---
  std::string MailRoot;
  FolderTree trvFolder;
  // The items mnuMove(0..14): each caption with the folder it stands for, since the caption
  // ("&" and the name cut to 30 characters) cannot be turned back into the folder's path.
  struct MoveMenuItem {
    std::string caption, folder;
  };
  std::vector<MoveMenuItem> moveMenu;  // size() is MoveMenuCount
  std::vector<std::string> cboReply;   // the Reply Via list
  bool trashFull = false;              // the picture of cmdTrash(0)
  std::string caption;                 // the window's caption
  std::string positionLabel;           // lblStat(2)

  void BuildFolderTree(std::string root, bool fullReload);
  void ClickNode(int node);
  void DefaultInbox();
  void OpenMailFolder();
  void Refresh();
  void RebuildIndex();
  void Explore();
  void UpdateFolderSummary();
  // Any mouse button pressed over the tree: the new-message count of the status line goes.
  void TreeMousePressed();
  // Messages dragged from the message list and dropped on a node; other drops do nothing.
  void Drop(int node, bool fromMessageList, int dragShift);

 private:
  void LoadOnce(bool fullReload);
  void AddFolderNodes(const std::string& folder, int parent, bool topLevel);
  void AddMoveMenuItem(const std::string& name, const std::string& folder);
  void FillReplyList();
  void SetNodeImages();
  void FailLoad(const std::string& folder, const std::string& error);
  void ReportReadError(const std::string& fileName, const std::string& error, bool& shown);

  ViewerHost* host_;
  ViewerHost noHost_;
  bool loading_ = false;
  bool reloadPending_ = false;
  bool pendingFull_ = false;
  std::string loadedFolder_;       // the folder whose list the table holds
  std::set<std::string> visited_;  // folders the tree build has listed
};

// The folder the viewer shows (the state's CurrentMailFolder), for the mail store's commands.
std::string& CurrentMailFolder();

}  // namespace zvl
