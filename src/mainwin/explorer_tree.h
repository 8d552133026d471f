#pragma once
// The explorer's folder tree (trvFolder) as logic: the drives, the top-level folder of the
// current folder with the folders below it, read one level at a time as nodes open or a path
// through them is selected. Symbolic links are never followed or shown; a folder that cannot
// be read shows no children. The nodes live in St().mainwin; the window shows them.
#include <string>
#include <vector>

namespace zvl {

class FileSystem;

// The file system the explorer works on (St().mainwin.files, else the real one).
FileSystem& ExplorerFiles();

// Makes the tree the main window's FillFolderTree until the window itself is the view
// (St().mainView): start-up builds the tree before the window exists.
void InstallExplorer();

// Makes `root` the explorer's current folder (see the main window's FillFolderTree): a folder
// that is gone falls back to its parent, else to the "Books" folder of the program folder
// (made when missing), and the tree is then built anew.
void ExplorerFillFolderTree(const std::string& root, bool rebuild);

// Adds the folders of `path` under node `parentIndex`; -1 starts a new tree: the drives, and
// unless `path` is a drive a node for it under its drive. Only one level is read.
void AddFolderNodes(const std::string& path, int parentIndex);

// A node opens: its folders are read once.
void ExpandFolderNode(int index);
// A click on a node: the current folder's node re-reads the file lists, any other makes its
// folder current.
void ClickFolderNode(int index);
// The label of node `index` was edited to `text`: renames its folder (a text with "/" moves
// it there). False when the file system refused: the label goes back.
bool RenameFolderNode(int index, const std::string& text);
// The folder menu: 0 "&New", 1 "&Remove", 3 "E&xplorer" (2 "Re&name" is the window's label
// editing, which ends in RenameFolderNode).
void ClickFolderMenu(int index);
// Files dragged from a list dropped on node `index`: with a modifier key held they are copied
// there ("Copy A&gain"), else moved ("Mo&ve Again").
void DropOnFolder(int index);

// The node of a path: its exact key, else the one node whose key matches ignoring case;
// -1 when none.
int FindFolderNode(const std::string& path);

// The drives: "/", the home folder and the mount points of removable media in a mount table
// (the text of /proc/mounts), in that order, without doubles.
std::vector<std::string> DrivesFromMounts(const std::string& home, const std::string& mounts);
// The deepest drive that holds `folder`, and the first folder below it on the way to
// `folder` (the folder's top-level folder; the drive itself when `folder` is the drive).
std::string DriveOf(const std::string& folder, const std::vector<std::string>& drives);
std::string TopFolderOf(const std::string& folder, const std::vector<std::string>& drives);

}  // namespace zvl
