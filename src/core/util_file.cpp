/*
 * Resolves paths and wildcard patterns to names, makes folders and temporary files, and passes
 * file dialogs on to the user interface. Name lookups go through Matches: SafeDir takes its first
 * result, and DeleteFiles uses it both to list what to remove and to check the outcome. Folder
 * creation judges success by testing for the folder afterwards, so one that already exists counts
 * as made. The lookup and dialog calls turn exceptions into an empty text. Message texts, the
 * default work folder and the Ui pointer come from the shared state behind St().
 */
#include "core/util_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "core/state.h"
#include "core/timed_msgbox.h"
#include "core/util_text.h"
#include "platform/files.h"
#include "platform/random.h"

namespace zvl {

namespace fs = std::filesystem;

namespace {

const char kNameAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890";

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

bool HasWildcard(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

// Whether an entry may be reported under the attribute filter. A name starting with "." is
// the hidden file of this system; one named exactly is found whatever it starts with.
bool Admitted(const fs::directory_entry& e, long attributes, bool named = false) {
  // With an error code the tests below do not throw; an entry that vanishes during the walk is
  // neither folder nor file and is left out.
  std::error_code ec;
  std::string name = e.path().filename().string();
  if (!named && !name.empty() && name[0] == '.' && !(attributes & attr::Hidden)) return false;
  // The test follows symbolic links, so a link to a folder needs attr::Directory too.
  if (e.is_directory(ec)) return (attributes & attr::Directory) != 0;
  return e.is_regular_file(ec);
}

// Every entry of `folder` that `pattern` matches under the filter, sorted by name.
std::vector<std::string> Matches(const std::string& pathOrPattern, long attributes) {
  std::vector<std::string> out;
  auto slash = pathOrPattern.find_last_of('/');
  std::string folder = slash == std::string::npos ? "." : pathOrPattern.substr(0, slash + 1);
  std::string pattern =
      slash == std::string::npos ? pathOrPattern : pathOrPattern.substr(slash + 1);
  if (pattern.empty()) pattern = "*";  // a folder with its trailing "/" lists its files
  std::error_code ec;
  if (!HasWildcard(pattern)) {
    // The exact name first, then the same name in another case.
    fs::directory_entry e(fs::path(folder) / pattern, ec);
    // An exact hit ends the search without a scan. A folder asked for without attr::Directory is
    // not admitted and falls through to the scan.
    if (!ec && e.exists(ec) && Admitted(e, attributes, true)) return {pattern};
  }
  // An error while opening or advancing ends the loop, and the names gathered so far are still
  // returned.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (WildcardMatch(pattern, name) && Admitted(*it, attributes)) out.push_back(name);
  }
  // A directory is read in no particular order; sorting by byte value makes the first name, which
  // SafeDir returns, repeatable.
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

std::string StripTrailingBackslash(const std::string& path) {
  std::string p = Trim(path);
  // The size test keeps "/" whole. One separator goes, so "a//" becomes "a/".
  if (p.size() > 1 && IsSeparator(p.back())) p.pop_back();
  return p;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string PathInFolder(const std::string& folder, const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  return JoinPath(folder, path);
}

std::string SplitPath(const std::string& path, int part) {
  auto slash = path.find_last_of("/\\");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // The dot is sought in the name alone, so one in a folder name does not count. "x/a.tar.gz"
  // gives "x/" for part 0, "a.tar" for part 2 and "gz" for part 3; ".rc" gives an empty part 2.
  auto dot = name.find_last_of('.');
  switch (part) {
    case 0: return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    case 1: return name;
    case 2: return dot == std::string::npos ? name : name.substr(0, dot);
    case 3: return dot == std::string::npos ? std::string() : name.substr(dot + 1);
    default: return {};
  }
}

std::string SafeDir(const std::string& pathOrPattern, long attributes) {
  if (pathOrPattern.empty()) return {};
  try {
    auto m = Matches(pathOrPattern, attributes);
    return m.empty() ? std::string() : m.front();
  } catch (...) {
    return {};
  }
}

bool DeleteFiles(const std::string& pathOrPattern) {
  // attr::Normal leaves out folders, and names starting with "." unless one is given exactly. A
  // path ending in "/" stands for "*" in that folder, so it removes all its ordinary files that
  // are not hidden.
  if (SafeDir(pathOrPattern, attr::Normal).empty()) return true;
  try {
    auto slash = pathOrPattern.find_last_of('/');
    std::string folder = slash == std::string::npos ? "" : pathOrPattern.substr(0, slash + 1);
    for (const auto& name : Matches(pathOrPattern, attr::Normal)) {
      std::error_code ec;
      // A failed removal does not stop the others; the file left behind still matches and makes
      // the final test false.
      fs::remove(fs::path(folder.empty() ? "." : folder) / name, ec);
    }
  } catch (...) {
  }
  return SafeDir(pathOrPattern, attr::Normal).empty();
}

void SafeClose(int fd) {
  // Negative values, the usual result of a failed open, are skipped as well.
  if (fd > 0) ::close(fd);
}

void SafeClose(std::FILE*& file) {
  if (file) std::fclose(file);
  // Clearing the caller's pointer keeps a second call from closing the same stream twice.
  file = nullptr;
}

bool IsDirectory(const std::string& path) {
  std::string p = Trim(path);
  if (p.empty()) return false;
  std::error_code ec;
  return fs::is_directory(p, ec);
}

bool EnsureDirectory(const std::string& path) {
  if (Trim(path).empty()) return false;
  for (;;) {
    std::string p = StripTrailingBackslash(path);
    if (IsDirectory(p)) return true;
    ::mkdir(p.c_str(), 0700);
    // The result of mkdir is not used, because it also fails when another process has just made
    // the folder; what counts is that the folder is there now.
    if (IsDirectory(p)) return true;
    auto& lang = St().LangText;
    int b = TimedMsgBox(lang[26] + " " + p + "\r", 0, lang[4], 5, 2, 90);
    // Answer 1 goes round the loop for another mkdir; every other answer gives up.
    if (b != 1) return false;
  }
}

bool EnsureDirectoryTree(const std::string& path) {
  const std::string folder = StripTrailingBackslash(Trim(path));
  if (folder.empty()) return false;
  std::vector<std::string> missing;
  // Climbs until it meets an existing folder or runs out of parents. For "/a/b/c" with "/a"
  // present, just "/a/b" is noted; the last level is left to EnsureDirectory, which can ask the
  // user.
  for (fs::path p = fs::path(folder).parent_path(); !p.empty() && !IsDirectory(p.string());
       p = p.parent_path()) {
    missing.push_back(p.string());
    // The parent of a root path is that root again, so without this exit the loop could run for
    // ever.
    if (p == p.root_path()) break;
  }
  // Outermost first; a parent that cannot be made shows as the folder's own failure below.
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) ::mkdir(it->c_str(), 0700);
  return EnsureDirectory(folder);
}

std::string ShortPathName(const std::string& path) {
  std::error_code ec;
  if (path.empty() || !fs::exists(path, ec)) return {};
  return path;
}

std::string RandomName(int& length) {
  // A negative length is treated like 0.
  if (length <= 0) length = 8;
  return RandomText(static_cast<std::size_t>(length), kNameAlphabet);
}

std::string RandomName(const int& length) {
  int n = length;
  return RandomName(n);
}

std::string TempFileName(std::string& folder) {
  // The caller's variable keeps this folder even when no file can be made in it.
  if (folder.empty()) folder = St().PData[PD::WorkFolder];
  if (folder.empty()) return {};
  fs::path made = CreateTempFile(fs::path(folder));
  return made.empty() ? std::string() : made.string();
}

std::string TempFileName(const std::string& folder) {
  std::string f = folder;
  return TempFileName(f);
}

namespace {

std::string ShowFileDialog(FileChoice kind, const std::string& initialFolder,
                           const std::string& fileName, const std::string& title,
                           const std::string& filter, int filterIndex,
                           int* chosenFilter = nullptr) {
  // Set before anything can fail, so with no Ui, or after an exception, the caller still holds the
  // index it asked for.
  if (chosenFilter) *chosenFilter = filterIndex;
  Ui* ui = St().ui;
  if (!ui) return {};
  FileChoiceRequest r;
  r.kind = kind;
  r.title = title;
  r.initialFolder = initialFolder;
  r.fileName = fileName;
  r.filter = filter;
  r.filterIndex = filterIndex;
  try {
    if (!chosenFilter) return ui->ChooseFile(r);
    FileChoiceAnswer answer = ui->ChooseFileAndFilter(r);
    *chosenFilter = answer.filterIndex;
    return answer.path;
  } catch (...) {
    return {};
  }
}

}  // namespace

std::string ShowOpenDialog(const std::string& initialFolder, const std::string& fileName,
                           const std::string& title, long /*flags*/, const std::string& filter,
                           int filterIndex) {
  return ShowFileDialog(FileChoice::Open, initialFolder, fileName, title, filter, filterIndex);
}

std::string ShowOpenDialog(const std::string& initialFolder, const std::string& fileName,
                           const std::string& title, long /*flags*/, const std::string& filter,
                           int filterIndex, int& chosenFilter) {
  return ShowFileDialog(FileChoice::Open, initialFolder, fileName, title, filter, filterIndex,
                        &chosenFilter);
}

std::string ShowSaveDialog(const std::string& initialFolder, const std::string& fileName,
                           const std::string& title, long /*flags*/, const std::string& filter,
                           int filterIndex) {
  return ShowFileDialog(FileChoice::Save, initialFolder, fileName, title, filter, filterIndex);
}

}  // namespace zvl
