/*
 * Keeps the folder tree as a flat vector of nodes that refer to each other by number, and reads
 * from disk which folders and files exist and whether a folder holds new mail. Add appends a node,
 * files its number among its sorted siblings and records its key for Find. Numbers are positions
 * in the vector, so they hold until Clear, and a parent has to be added before its children. The
 * listing functions share one directory reader and touch no tree state.
 */
#include "mailstore/folder_tree.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "core/markers.h"
#include "core/util_file.h"
#include "core/util_text.h"
#include "mailstore/mail_index.h"

namespace zvl {

namespace fs = std::filesystem;

namespace {

// Names that differ only in case fall back to a plain comparison, which keeps the order fixed:
// Inbox comes before inbox.
bool NameLess(const std::string& a, const std::string& b) {
  const std::string la = Lower(a), lb = Lower(b);
  return la != lb ? la < lb : a < b;
}

// A folder that can't be read gives an empty list, and an error midway keeps the names found so
// far. The type checks follow symbolic links, so a link to a folder is listed as a folder.
std::vector<std::string> ListEntries(const std::string& folder, bool folders) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    std::error_code kindError;
    const bool isFolder = it->is_directory(kindError);
    const bool isFile = it->is_regular_file(kindError);
    if (folders ? isFolder : isFile) names.push_back(name);
  }
  if (folders)
    std::sort(names.begin(), names.end(), NameLess);
  else
    std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

void FolderTree::Clear() {
  nodes.clear();
  roots.clear();
  byKey_.clear();
  selected = dropTarget = -1;
}

int FolderTree::Add(int parent, const std::string& path, const std::string& text) {
  FolderNode n;
  n.key = Upper(path);
  n.path = path;
  n.text = text;
  n.parent = parent;
  const int id = static_cast<int>(nodes.size());
  // The node goes in before `siblings` is bound, since push_back may move the vector that holds
  // the children lists, and because the comparison below reads the new node's text by number.
  nodes.push_back(std::move(n));
  auto& siblings = parent < 0 ? roots : nodes[static_cast<std::size_t>(parent)].children;
  auto at = std::upper_bound(siblings.begin(), siblings.end(), id, [this](int a, int b) {
    return NameLess(nodes[static_cast<std::size_t>(a)].text,
                    nodes[static_cast<std::size_t>(b)].text);
  });
  siblings.insert(at, id);
  // emplace keeps an existing entry, so of two paths that differ only in case Find returns the
  // first one added.
  byKey_.emplace(nodes.back().key, id);
  return id;
}

int FolderTree::Find(const std::string& key) const {
  auto it = byKey_.find(key);
  return it == byKey_.end() ? -1 : it->second;
}

// With top-level folders A and B, where only A has children, downwards from A gives B and from B
// gives -1; upwards from B gives A.
int FolderTree::NextDropTarget(int node, bool downwards) const {
  if (node < 0 || node >= static_cast<int>(nodes.size())) return -1;
  const FolderNode& n = nodes[static_cast<std::size_t>(node)];
  const auto& siblings = n.parent < 0 ? roots : nodes[static_cast<std::size_t>(n.parent)].children;
  const auto at = std::find(siblings.begin(), siblings.end(), node) - siblings.begin();
  if (downwards) {
    if (at + 1 < static_cast<long>(siblings.size()))
      return siblings[static_cast<std::size_t>(at + 1)];
    return n.children.empty() ? -1 : n.children.front();
  }
  if (at > 0) return siblings[static_cast<std::size_t>(at - 1)];
  // A top-level node's parent is -1, which also serves as the answer for no target.
  return n.parent;
}

std::string FolderImage(bool open, bool hasNew) {
  return std::string(open ? "FoldOpen" : "FoldClosed") + (hasNew ? "Flag" : "");
}

std::vector<std::string> ListSubfolders(const std::string& folder) {
  return ListEntries(folder, true);
}

std::vector<std::string> ListFolderFiles(const std::string& folder) {
  return ListEntries(folder, false);
}

bool FolderHasNewMessages(const std::string& folder) {
  try {
    const std::string list = SafeDir(folder + "/" + NewMessageListName);
    if (!list.empty()) {
      std::ifstream in(folder + "/" + list, std::ios::binary);
      std::string line;
      while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::error_code ec;
        // Entries whose message file no longer exists are passed over, so an outdated list alone
        // does not mark the folder.
        if (!line.empty() && fs::is_regular_file(line, ec)) return true;
      }
    }
    const std::string index = SafeDir(folder + "/" + FolderIndexName);
    if (index.empty()) return false;
    std::ifstream in(folder + "/" + index, std::ios::binary);
    // Only the first three lines matter: the marker on the first and the new count taken from the
    // third. A shorter index gives no mark.
    std::string lines[3];
    for (auto& l : lines) {
      if (!std::getline(in, l)) return false;
      if (!l.empty() && l.back() == '\r') l.pop_back();
    }
    return lines[0] == FolderIndexMarker && IndexNewCount(lines[2]) != 0;
  } catch (...) {
    return false;
  }
}

}  // namespace zvl
