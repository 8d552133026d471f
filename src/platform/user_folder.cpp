/*
 * Decides where a run keeps the user's files. FindUserProgramFolder tests the program folder by
 * the install mark and a trial file, then falls back to a folder built from the environment or the
 * account's home. When no home is known either, it hands back the program folder after all.
 */
#include "platform/user_folder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/files.h"

namespace zvl {

namespace fs = std::filesystem;

namespace {

constexpr char kFolderName[] = "zorvel";

// Makes every missing folder of an absolute path with mode 0700; folders that exist keep
// their modes.
void MakePrivateFolders(const fs::path& folder) {
  fs::path made;
  for (const fs::path& part : folder) {
    made /= part;
    // EEXIST is the usual answer for the leading parts of the path. Any other failure ends the
    // walk, as the deeper folders would have no parent.
    if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) return;
  }
}

}  // namespace

fs::path HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return {};
}

bool CanCreateFilesIn(const fs::path& folder) {
  std::error_code ec;
  if (folder.empty() || !fs::is_directory(folder, ec)) return false;
  fs::path probe = CreateTempFile(folder);
  if (probe.empty()) return false;
  fs::remove(probe, ec);
  return true;
}

fs::path UserDataFolder() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is invalid and ignored.
  if (xdg && *xdg == '/') return fs::path(xdg) / kFolderName;
  fs::path home = HomeFolder();
  if (home.empty()) return {};
  return home / ".local" / "share" / kFolderName;
}

bool IsInstalledProgramFolder(const fs::path& programFolder) {
  std::error_code ec;
  return !programFolder.empty() && fs::exists(programFolder / kInstalledMarkName, ec);
}

fs::path FindUserProgramFolder(const fs::path& programFolder) {
  // The mark is looked for first, so no trial file is made in an installed folder.
  if (!IsInstalledProgramFolder(programFolder) && CanCreateFilesIn(programFolder))
    return programFolder;
  fs::path own = UserDataFolder();
  if (own.empty()) return programFolder;
  MakePrivateFolders(own);
  return own;
}

}  // namespace zvl
