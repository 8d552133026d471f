/*
 * Keeps the folder tree as a flat vector of nodes linked by index, and moves the current folder
 * through it. Most navigation ends in ExplorerFillFolderTree, which settles on a folder that
 * exists, rebuilds the nodes when the top folder differs, walks down to the folder and lets
 * ShowCurrentFolder pass the result to the main window. A node's subfolders are read when it is
 * first opened or walked through. An index holds until AddFolderNodes clears the vector, so code
 * that triggers a fill must copy what it needs from a node beforehand.
 */
#include "mainwin/explorer_tree.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/document_opener.h"
#include "core/language.h"
#include "core/main_window.h"
#include "core/message_box.h"
#include "core/state.h"
#include "core/util.h"
#include "mainwin/explorer_ops.h"
#include "platform/files.h"

namespace zvl {

namespace fs = std::filesystem;

namespace {

// A limit for the subfolders of one folder, not for the whole tree.
constexpr std::size_t kMaxFolders = 32000;

MainWinState& W() { return St().mainwin; }

// The path without a trailing "/", the root staying "/".
std::string NoTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string ParentOf(const std::string& path) {
  // "/home/a" gives "/home", "/home" gives "/", and a text without a slash gives nothing.
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? "/" : path.substr(0, slash);
}

// True when `path` is `folder` or lies inside it.
bool Holds(const std::string& folder, const std::string& path) {
  if (folder == "/") return !path.empty() && path[0] == '/';
  // The character after the prefix must be a slash, so "/home/al" does not hold "/home/alice".
  return path == folder ||
         (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
          path[folder.size()] == '/');
}

// An existing folder, links in it resolved (the tree never shows a link); empty otherwise.
std::string RealFolder(const std::string& path) {
  if (path.empty() || path[0] != '/') return {};
  std::error_code ec;
  // Fails for a path that does not exist, which is how ExplorerFillFolderTree learns that a folder
  // has gone.
  fs::path real = fs::canonical(path, ec);
  if (ec || !fs::is_directory(real, ec)) return {};
  return NoTrailingSlash(real.string());
}

// The list is read once and kept until AddFolderNodes empties it. An installed DriveSource comes
// first, and the mount table is read only when that gives nothing.
const std::vector<std::string>& Drives() {
  auto& w = W();
  if (w.drives.empty() && w.DriveSource) w.drives = w.DriveSource();
  if (w.drives.empty()) {
    std::ifstream in("/proc/mounts");
    std::stringstream text;
    text << in.rdbuf();
    const char* home = std::getenv("HOME");
    w.drives = DrivesFromMounts(home ? home : "", text.str());
  }
  return w.drives;
}

bool IsDrive(const std::string& path) {
  const auto& d = Drives();
  return std::find(d.begin(), d.end(), path) != d.end();
}

int AddNode(const std::string& tag, const std::string& text, const std::string& picture,
            int parent) {
  auto& nodes = W().folderNodes;
  ExplorerNode n;
  n.key = tag;
  n.tag = tag;
  n.text = text;
  n.picture = picture;
  n.parent = parent;
  // Growing the vector may move every node, so a reference obtained from Node() must not be used
  // after this call.
  nodes.push_back(n);
  int index = static_cast<int>(nodes.size()) - 1;
  if (parent >= 0) nodes[static_cast<std::size_t>(parent)].children.push_back(index);
  return index;
}

ExplorerNode& Node(int index) { return W().folderNodes[static_cast<std::size_t>(index)]; }

bool ValidNode(int index) { return index >= 0 && index < static_cast<int>(W().folderNodes.size()); }

// The folders of a node's path: no links, no hidden (dot) names, sorted; an unreadable
// folder simply has none.
std::vector<std::string> FolderNames(const std::string& path) {
  std::vector<std::string> names;
  std::string error;
  if (!ExplorerFiles().ListFolders(path, names, error)) names.clear();
  names.erase(std::remove_if(names.begin(), names.end(),
                             [](const std::string& n) { return n.empty() || n[0] == '.'; }),
              names.end());
  if (names.size() > kMaxFolders) names.resize(kMaxFolders);
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    auto la = Lower(a), lb = Lower(b);
    return la != lb ? la < lb : a < b;
  });
  return names;
}

// Reads the folders of a node once.
void LoadChildren(int index) {
  if (!ValidNode(index) || Node(index).loaded) return;
  // Set before reading, so an unreadable folder is not tried again at each visit.
  Node(index).loaded = true;
  // A copy, because AddNode may move the node this text belongs to.
  const std::string path = Node(index).tag;
  for (const auto& name : FolderNames(path))
    AddNode(JoinPath(path, name), name, "FoldClosed", index);
  St().main->treeGeneration++;
}

// Adds the folders made since a node was read (a folder made by another program).
void AddNewChildren(int index) {
  const std::string path = Node(index).tag;
  for (const auto& name : FolderNames(path)) {
    bool known = false;
    // Only adds: a folder that has vanished keeps its node until the tree is rebuilt, and new ones
    // follow the existing children unsorted.
    for (int c : Node(index).children) known = known || Node(c).text == name;
    if (!known) AddNode(JoinPath(path, name), name, "FoldClosed", index);
  }
  St().main->treeGeneration++;
}

// The child of a node named `name`: exact, else the one child matching ignoring case.
int ChildNamed(int index, const std::string& name) {
  LoadChildren(index);
  // The first pass looks among the known children; the second looks again after folders made
  // meanwhile have been added.
  for (int pass = 0; pass < 2; ++pass) {
    int folded = -1, count = 0;
    for (int c : Node(index).children) {
      if (Node(c).text == name) return c;
      if (Lower(Node(c).text) == Lower(name)) {
        folded = c;
        ++count;
      }
    }
    // When two names differ only in case and neither is exact, no choice is made and the result is
    // -1.
    if (count == 1) return folded;
    if (pass == 0) AddNewChildren(index);
  }
  return -1;
}

// Walks from the tree's root node down to `folder`, reading each level on the way.
int NodeAlongPath(const std::string& folder) {
  const std::string& root = W().folderTreeRoot;
  int index = FindFolderNode(root);
  if (index < 0 || !Holds(root, folder)) return -1;
  // Root "/home/a" and folder "/home/a/b/c" leave "/b/c", whose first part is empty and is skipped
  // in the loop.
  std::string rest = folder.substr(root.size());
  std::stringstream parts(rest);
  std::string part;
  while (index >= 0 && std::getline(parts, part, '/'))
    if (!part.empty()) index = ChildNamed(index, part);
  return index;
}

void ShowCurrentFolder() {
  auto& w = W();
  auto* m = St().main.get();
  int sel = w.selectedFolderNode;
  // Without a valid selection the model keeps its earlier folder, and the address line and caption
  // repeat that one.
  if (ValidNode(sel)) {
    Node(sel).picture = "FoldOpen";
    Node(sel).expanded = true;
    LoadChildren(sel);
    // A node shows only when everything above it is expanded.
    for (int p = Node(sel).parent; p >= 0; p = Node(p).parent) Node(p).expanded = true;
    m->trvFolderTag = Node(sel).tag;
  }
  const std::string path = m->trvFolderTag;
  m->cboRecentText = path;
  m->caption = "Zorvel v2 - [" + path + "]";
  m->filRefresh++;
  m->treeGeneration++;
  m->Changed();
}

}  // namespace

FileSystem& ExplorerFiles() {
  // A null pointer means the real file system; setting it puts another one under the whole
  // explorer.
  auto* files = St().mainwin.files;
  return files ? *files : RealFileSystem();
}

void InstallExplorer() {
  // The main window's view before the window exists: the tree and nothing else.
  class ExplorerView final : public MainWindowView {
   public:
    void Refresh() override {}
    void FillFolderTree(const std::string& root, int flag) override {
      ExplorerFillFolderTree(root, flag != 0);
    }
    void EnableControls(bool) override {}
    void SetBusy(bool) override {}
    bool QueueDeleteEnabled() override { return false; }
    void QueueDelete() override {}
  };
  // Static, because the state keeps a pointer to it after this function has returned.
  static ExplorerView view;
  St().mainView = &view;
}

std::vector<std::string> DrivesFromMounts(const std::string& home, const std::string& mounts) {
  // The root comes first in any case, and the home folder next when it is given.
  std::vector<std::string> drives{"/"};
  auto add = [&drives](const std::string& d) {
    std::string p = NoTrailingSlash(d);
    // Drops relative paths and repeats, such as a home folder that is "/" itself.
    if (!p.empty() && p[0] == '/' && std::find(drives.begin(), drives.end(), p) == drives.end())
      drives.push_back(p);
  };
  if (!home.empty()) add(home);
  std::stringstream lines(mounts);
  std::string line;
  while (std::getline(lines, line)) {
    std::stringstream fields(line);
    std::string device, point;
    fields >> device >> point;
    // The mount table writes a blank in a path as "\040".
    for (std::size_t at; (at = point.find("\\040")) != std::string::npos;)
      point.replace(at, 4, " ");
    // Of the mount table, only points below the two folders for removable media count as drives.
    if (point.rfind("/media/", 0) == 0 || point.rfind("/run/media/", 0) == 0) add(point);
  }
  return drives;
}

std::string DriveOf(const std::string& folder, const std::vector<std::string>& drives) {
  std::string best;
  for (const auto& d : drives)
    if (Holds(d, folder) && d.size() > best.size()) best = d;
  return best;
}

std::string TopFolderOf(const std::string& folder, const std::vector<std::string>& drives) {
  std::string drive = DriveOf(folder, drives);
  if (drive.empty() || drive == folder) return drive;
  // The search starts behind the drive's own slash: "/usr/share/doc" on "/" gives "/usr", and
  // "/home/a/x/y" on "/home/a" gives "/home/a/x".
  std::size_t start = drive == "/" ? 1 : drive.size() + 1;
  std::size_t end = folder.find('/', start);
  return end == std::string::npos ? folder : folder.substr(0, end);
}

int FindFolderNode(const std::string& path) {
  const auto& nodes = W().folderNodes;
  int folded = -1, count = 0;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (nodes[i].key == path) return static_cast<int>(i);
    if (Lower(nodes[i].key) == Lower(path)) {
      folded = static_cast<int>(i);
      ++count;
    }
  }
  // A match that ignores case counts only when it is the single one.
  return count == 1 ? folded : -1;
}

void AddFolderNodes(const std::string& path, int parentIndex) {
  auto& w = W();
  // With a parent this only reads that node; with -1 it starts the tree over, and every index held
  // elsewhere becomes invalid.
  if (parentIndex >= 0) {
    LoadChildren(parentIndex);
    return;
  }
  w.folderNodes.clear();
  w.folderTreeBuild++;
  w.selectedFolderNode = -1;
  // Forces a fresh look at the drives, so a medium mounted since the last build appears.
  w.drives.clear();
  int parent = -1;
  for (const auto& d : Drives()) {
    int n = AddNode(d, d, "Drive", -1);
    Node(n).expanded = true;
    if (d == path) parent = n;
  }
  if (parent < 0) {
    int drive = FindFolderNode(DriveOf(path, Drives()));
    std::string driveTag = drive >= 0 ? Node(drive).tag : "/";
    // The text is the path below its drive: "/usr" on "/" shows as "usr".
    std::string text = path.substr(driveTag == "/" ? 1 : driveTag.size() + 1);
    parent = AddNode(path, text, "FoldClosed", drive);
    if (drive >= 0) Node(drive).loaded = true;  // a drive above a folder shows that folder only
    Node(parent).expanded = true;
  }
  w.folderTreeRoot = path;
  LoadChildren(parent);
}

void ExplorerFillFolderTree(const std::string& root, bool rebuild) {
  auto& w = W();
  auto* m = St().main.get();
  if (!m) return;
  // Done first, because the index may mean nothing once the tree has been rebuilt.
  if (ValidNode(w.selectedFolderNode)) Node(w.selectedFolderNode).picture = "FoldClosed";
  std::string folder = RealFolder(NoTrailingSlash(root));
  if (folder.empty()) {
    // A folder that has gone may still have a node, so the tree is rebuilt. The fallback is its
    // parent, then the Books folder, made if need be, then the program folder.
    rebuild = true;
    folder = RealFolder(ParentOf(NoTrailingSlash(root)));
    if (folder.empty()) {
      std::string books = (UserProgramFolder() / "Books").string();
      folder = EnsureDirectory(books) ? books : UserProgramFolder().string();
      folder = RealFolder(folder);
    }
  }
  w.selectedFolderNode = -1;
  if (!folder.empty()) {
    if (IsDrive(folder)) {
      // A drive is rebuilt at each visit, even without the rebuild flag.
      AddFolderNodes(folder, -1);
      w.selectedFolderNode = FindFolderNode(folder);
    } else {
      std::string top = TopFolderOf(folder, Drives());
      // The present tree can serve only when it was built for the same top folder and still holds
      // that node.
      if (rebuild || w.folderTreeRoot != top || FindFolderNode(top) < 0) AddFolderNodes(top, -1);
      w.selectedFolderNode = NodeAlongPath(folder);
    }
  }
  if (w.selectedFolderNode < 0)
    w.selectedFolderNode = FindFolderNode((UserProgramFolder() / "Books").string());
  ShowCurrentFolder();
}

void ExpandFolderNode(int index) {
  if (!ValidNode(index)) return;
  Node(index).expanded = true;
  LoadChildren(index);
}

void ClickFolderNode(int index) {
  auto* m = St().main.get();
  if (!ValidNode(index) || !m) return;
  // A copy, because the fill below may clear the node it comes from.
  const std::string tag = Node(index).tag;
  // A click on the current folder only looks for new subfolders and refreshes the lists, while a
  // drive takes the full path and is rebuilt.
  if (tag == m->trvFolderTag && !IsDrive(tag)) {
    if (Node(index).loaded) AddNewChildren(index);
    m->filRefresh++;
    m->cboRecentText = tag;
    m->Changed();
    return;
  }
  ExplorerFillFolderTree(tag, false);
}

bool RenameFolderNode(int index, const std::string& text) {
  if (!ValidNode(index) || text.empty()) return false;
  const std::string tag = Node(index).tag;
  // A name or a relative path ("a/b") stands in the folder's parent.
  const std::string target = PathInFolder(ParentOf(tag), text);
  std::string error;
  if (!ExplorerFiles().Rename(tag, target, error)) return false;
  // The node keeps its key and path: the next visit of the old path falls back to its parent
  // and builds the tree anew, which shows the new name.
  Node(index).text = text;
  return true;
}

void ClickFolderMenu(int index) {
  auto* m = St().main.get();
  if (!m) return;
  const std::string current = m->trvFolderTag;
  if (index == 0) {
    std::string name;
    if (!UserUi().InputBox(Lang(LangId::NameNewFolder) + ":", Lang(LangId::NewFolder), name))
      return;
    name = Trim(name);
    if (name.empty()) return;
    // A name or a relative path ("a/b") is made inside the current folder.
    name = PathInFolder(current, name);
    EnsureDirectory(name);
    // The rebuild makes the new folder show. If it could not be made, the fill falls back to its
    // parent.
    ExplorerFillFolderTree(name, true);
  } else if (index == 1) {
    std::vector<std::string> files;
    std::string error;
    // Only files are looked for here; what happens with subfolders is left to RemoveFolder.
    if (ExplorerFiles().ListFiles(current, files, error) && !files.empty()) {
      MsgBox(Lang(LangId::FolderStillHoldsFilesRemove), mb::OKOnly | mb::Information,
             Lang(LangId::ProgramName));
      return;
    }
    if (!ExplorerFiles().RemoveFolder(current, error)) ErrorBox(error);
    // After a removal this lands on the parent, because the current path no longer exists; after a
    // failure it stays.
    ExplorerFillFolderTree(current, true);
  } else if (index == 3) {
    HandToDesktop({"xdg-open", current});
  }
}

void DropOnFolder(int index) {
  if (!ValidNode(index)) return;
  auto& P = St().PData;
  if (W().DragShiftState != 0) {
    // The drop is stored as the remembered target, so the Again form runs without asking for a
    // folder. Index 3 copies and index 1 moves.
    P[PD::CopyTarget] = Node(index).tag;
    ClickSelect(3);
  } else {
    P[PD::MoveTarget] = Node(index).tag;
    ClickSelect(1);
  }
}

}  // namespace zvl
