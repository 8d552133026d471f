/*
 * Test base for code that works on the main window model and the explorer without a real window.
 * SetUp builds a private folder tree, points the shared state at it and at a file system object of
 * its own, then loads the model and installs the explorer. Tests create files with Dir and Touch,
 * choose rows with Select, and read results from M(), the disk or the recorded message boxes.
 */
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/main_window.h"
#include "core/state.h"
#include "mainwin/explorer_ops.h"
#include "mainwin/explorer_tree.h"
#include "platform/faulty_files.h"
#include "support/state_fixture.h"

namespace zvl::test {

namespace fs = std::filesystem;

// A main window model over a private folder tree: "root" stands for a drive, the program
// folder is "prog", and language texts read "L<number>".
class ExplorerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int n : {0,   4,   6,   66,  67,  70,  95,  222, 335, 336, 337, 338, 339, 340, 341, 342,
                  343, 344, 345, 346, 347, 348, 349, 350, 351, 415, 444, 486, 559, 560, 561})
      St().LangText[n] = "L" + std::to_string(n);
    // Canonical form resolves symbolic links in the temporary path, so expected paths built from
    // base contain none.
    base = fs::canonical(fx.dir.path());
    root = base / "root";
    fs::create_directories(root);
    fs::create_directories(base / "prog");
    St().UserDir = base / "prog";
    St().AppDir = base / "prog";
    St().mainwin.files = &files;
    const std::string drive = root.string();
    // The drive text is captured by value because the function stays in the state after SetUp
    // returns.
    St().mainwin.DriveSource = [drive] { return std::vector<std::string>{"/", drive}; };
    LoadMainWindowModel();
    InstallExplorer();
  }

  MainWindowModel& M() { return *St().main; }
  std::string P(const std::string& rel) const { return (root / rel).string(); }
  void Dir(const std::string& rel) const { fs::create_directories(root / rel); }
  void Touch(const std::string& rel, const std::string& bytes = "x") const {
    fs::create_directories((root / rel).parent_path());
    std::ofstream(root / rel, std::ios::binary) << bytes;
  }
  std::string Read(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool Exists(const std::string& rel) const { return fs::exists(root / rel); }
  // The explorer on `folder` with these names selected in list 0.
  void Select(const std::string& folder, std::vector<std::string> names, int list = 0) {
    ExplorerFillFolderTree(P(folder), false);
    auto k = static_cast<std::size_t>(list);
    M().filSelected[k] = names;
    M().filCurrent[k] = names.empty() ? "" : names[0];
    // The first name is also the current row: {"a", "b"} selects both and makes "a" current, and
    // an empty list clears all three.
    M().filCurrentSelected[k] = !names.empty();
  }
  int MsgBoxes() const { return fx.ui.Count("MsgBox"); }
  std::string LastBoxText() const { return fx.ui.asked.empty() ? "" : fx.ui.asked.back().text; }

  StateFixture fx;
  FaultyFileSystem files;
  fs::path base, root;
};

}  // namespace zvl::test
