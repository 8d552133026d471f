#pragma once
#include <functional>
#include <string>
#include <vector>

namespace zvl {

class FileSystem;
class PhoneBook;

// One node of the explorer's folder tree. Keys are exact paths.
struct ExplorerNode {
  std::string key;
  std::string text;
  std::string tag;      // the folder's path
  std::string picture;  // "Drive", "FoldClosed" or "FoldOpen"
  int parent = -1;
  std::vector<int> children;
  bool expanded = false;
  bool loaded = false;  // its children have been read
};

// Run-time state owned by the main window, scheduler and mail transport; part of the one State object (core/state.h).
struct MainWinState {
  // The dial-up phone book in use; unset: the system's (ActivePhoneBook).
  PhoneBook* phoneBook = nullptr;

  // Set by Check Email And News: every mail profile is checked now, whatever its schedule.
  bool MailForced = false;

  // The explorer's file operations go through this; null means the real file system.
  FileSystem* files = nullptr;
  // The folder tree: its nodes (a rebuild starts a new list) and the selected one (-1: none).
  std::vector<ExplorerNode> folderNodes;
  int selectedFolderNode = -1;
  std::string folderTreeRoot;  // the top-level folder or drive the tree was built from
  int folderTreeBuild = 0;     // counts the times the tree was built anew
  // The drives the tree shows ("/", the home folder, mounted removable media), read again
  // each time the tree is built: from DriveSource when set (tests), else from the system.
  std::vector<std::string> drives;
  std::function<std::vector<std::string>()> DriveSource;

  // The drag of files from a list onto the tree: the list it started from and the modifier
  // keys (1 Shift, 2 Ctrl, 4 Alt) last seen.
  int DragSourceList = 0;
  int DragShiftState = 0;
  // Set while a click in one list clears the other's selection.
  bool ExplorerClickBusy = false;

  // The program's own file clipboard: full paths, each followed by CR LF; mode 1 copy, 0 cut.
  std::string FileClipboard;
  int FileClipboardMode = 0;
};

}  // namespace zvl
