#pragma once
// The folder tree of the viewer (trvFolder) as plain data: one node per folder below the mail
// root, found by key (the path in upper case), each holding the real path and name.
#include <string>
#include <unordered_map>
#include <vector>

namespace zvl {

struct FolderNode {
  std::string key;      // the folder's path in upper case
  std::string path;     // the folder's path as it is on disk
  std::string text;     // the folder's own name
  bool hasNew = false;  // the node's tag: "True" when the folder holds new messages
  std::string image;    // "FoldOpen", "FoldOpenFlag", "FoldClosed", "FoldClosedFlag"
  int parent = -1;
  std::vector<int> children;  // sorted by name, case ignored
};

class FolderTree {
 public:
  std::vector<FolderNode> nodes;
  std::vector<int> roots;  // top-level nodes, sorted by name
  int selected = -1;       // the node shown as selected
  int dropTarget = -1;     // the node highlighted while messages are dragged

  void Clear();
  // Adds a node below `parent` (-1: top level); returns its number.
  int Add(int parent, const std::string& path, const std::string& text);
  // The node with that key, or -1.
  int Find(const std::string& key) const;
  // Where the drop target moves while the pointer rests near an edge: downwards the next
  // sibling or else the first child, upwards the previous sibling or else the parent; -1 when
  // there is none.
  int NextDropTarget(int node, bool downwards) const;
  std::string Tag(int node) const { return nodes.at(node).hasNew ? "True" : "False"; }

 private:
  std::unordered_map<std::string, int> byKey_;
};

// The image of a folder node.
std::string FolderImage(bool open, bool hasNew);

// The subfolders of a folder ("." and ".." and hidden ones left out), sorted by name with case
// ignored: the order of the tree, of "the first folder" and of the Move To menu.
std::vector<std::string> ListSubfolders(const std::string& folder);

// Whether a folder holds new messages, for its mark in the tree: its new-message list names an
// existing file, or else its folder index counts new entries. Errors give no mark.
bool FolderHasNewMessages(const std::string& folder);

// Ordinary files of a folder (hidden ones left out), sorted by name.
std::vector<std::string> ListFolderFiles(const std::string& folder);

}  // namespace zvl
