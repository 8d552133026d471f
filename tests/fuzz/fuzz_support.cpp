/*
 * Keeps one scripted Ui and two temporary folders as function-local statics, so each is made on
 * its first use and shared by the inputs that follow. FreshState rebuilds the State and empties
 * the scratch folder; ReuseState calls it once and afterwards sets back a handful of fields. Both
 * assign a new value to the same Ui object, so its answers and record change while its address
 * stays valid for the State.
 */
#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "core/section_format.h"
#include "core/state.h"
#include "support/scripted_ui.h"
#include "support/temp_dir.h"

namespace zvl::fuzz {

namespace {

test::ScriptedUi& TheUi() {
  static test::ScriptedUi ui;
  return ui;
}

}  // namespace

const std::filesystem::path& Scratch() {
  // The three statics are initialised in the order they stand: TMPDIR is set, the folder is made
  // under it, then TMPDIR is removed again. A TMPDIR the user has set is respected: inMemory is
  // then false and neither step touches the environment.
  static const bool inMemory = [] {
    std::error_code ec;
    if (!std::filesystem::is_directory("/dev/shm", ec) || std::getenv("TMPDIR")) return false;
    ::setenv("TMPDIR", "/dev/shm", 1);  // for the folder below only
    return true;
  }();
  static test::TempDir dir;
  static const bool restored = [] {
    if (inMemory) ::unsetenv("TMPDIR");
    return true;
  }();
  (void)restored;
  return dir.path();
}

void ReuseState() {
  static bool made = false;
  if (!made) {
    FreshState();
    made = true;
    return;
  }
  TheUi() = test::ScriptedUi();
  State& s = St();
  s.ui = &TheUi();
  s.ErrorLog.clear();
  s.StatusText.clear();
  s.StatusText2.clear();
  s.DecryptQueueCount = 0;
  s.FileBeingRetrieved.clear();
  s.DecryptCancel = false;
}

void FreshState() {
  ResetState();
  auto& ui = TheUi();
  ui = test::ScriptedUi();
  State& s = St();
  s.ui = &ui;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(Scratch(), ec))
    std::filesystem::remove_all(e.path(), ec);
  s.AppDir = Scratch();
  s.DataDir = Scratch();
}

std::filesystem::path WriteScratch(const std::string& name, const std::string& bytes) {
  auto path = Scratch() / name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closed before the test, so bytes still in the buffer are written and a failed flush counts as
  // an error too.
  out.close();
  if (!out) Fail("cannot write the scratch file " + path.string());
  return path;
}

const std::filesystem::path& PrivateDesktop() {
  // Made once: making and removing folders for every input is what would cost the time.
  static test::TempDir dir;
  static const bool made = [] {
    const auto& root = dir.path();
    std::filesystem::create_directories(root / "data" / "applications");
    std::filesystem::create_directories(root / "data" / "mime");
    std::filesystem::create_directories(root / "config");
    ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    ::setenv("XDG_DATA_DIRS", (root / "none").c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", (root / "none").c_str(), 1);
    return true;
  }();
  (void)made;
  return dir.path();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  LineReader in(text);
  std::string line;
  while (in.ReadLine(line)) lines.push_back(line);
  return lines;
}

void Fail(const std::string& what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
  std::abort();
}

}  // namespace zvl::fuzz
