#pragma once
#include <cstdio>
#include <string>

namespace zvl {

// Attribute filter of SafeDir, with the values stored callers use.
namespace attr {
constexpr long Normal = 0, Hidden = 2, System = 4, Directory = 16;
}

// The path with leading and trailing blanks removed and then one trailing "/" (or "\")
// removed. The root "/" stays "/".
std::string StripTrailingBackslash(const std::string& path);

// `folder` + "/" + `name`; the root "/" gives "/" + `name`.
std::string JoinPath(const std::string& folder, const std::string& name);
// A path the user typed, taken where the user means it: an absolute path as it stands, a name
// or a relative path ("a/b") inside `folder`, never in the folder the program was started from.
// The empty text stays empty.
std::string PathInFolder(const std::string& folder, const std::string& path);

// One part of a path ("/" or "\" separators): 0 the folder with its trailing separator, 1 the
// file name, 2 the name up to its last ".", 3 the text after its last "."; other parts: "".
std::string SplitPath(const std::string& path, int part);

// The name (without folder) of the first entry the path or pattern ("*", "?" in the last part,
// matched without regard to case) matches: ordinary files, plus hidden ones (a leading ".")
// with attr::Hidden and folders with attr::Directory. Empty when nothing matches, the argument
// is empty, or on any error. The existence test for files everywhere.
std::string SafeDir(const std::string& pathOrPattern, long attributes = attr::Normal);

// Deletes every file the path or pattern matches; true when afterwards nothing matches
// (at once when nothing matched before or the argument is empty).
bool DeleteFiles(const std::string& pathOrPattern);

// Closes an open descriptor / stream, ignoring errors; does nothing for 0 / null.
void SafeClose(int fd);
void SafeClose(std::FILE*& file);

// True when the path (blanks trimmed) exists and is a folder.
bool IsDirectory(const std::string& path);

// Makes a folder exist (one level, mode 0700: folders the program makes hold the user's data).
// When it cannot, asks Retry/Cancel in a timed box (90 s); false on Cancel or time-out.
bool EnsureDirectory(const std::string& path);
// The same for a folder the user named for delivery (a profile's "Save To"): its missing
// parents are made first (mode 0700), so a new folder tree ("News/alt") can be named at once.
bool EnsureDirectoryTree(const std::string& path);

// There is no short-path form on Linux: the path itself when it exists, else the empty text.
std::string ShortPathName(const std::string& path);

// `length` random characters of A-Z0-9; a length of 0 means 8, written back into the
// caller's variable.
std::string RandomName(int& length);
std::string RandomName(const int& length);

// A new, unused temporary file folder + "/" + 6 random characters + ".tmj". The file is
// created here, exclusively and with mode 0600, so no other process can take or plant the
// name; the caller writes it and deletes it after use. An empty folder means the work folder
// (PData 10), written back into the caller's variable. Empty text when no file can be made.
std::string TempFileName(std::string& folder);
std::string TempFileName(const std::string& folder);

// The file dialogs: through St().ui->ChooseFile. The chosen path, or the empty text on
// cancel. `filter` is "desc|pattern|desc|pattern"; `flags` is kept for callers and unused.
std::string ShowOpenDialog(const std::string& initialFolder, const std::string& fileName,
                           const std::string& title, long flags, const std::string& filter,
                           int filterIndex);
// The open dialog that also tells which filter (1-based) the user had chosen.
std::string ShowOpenDialog(const std::string& initialFolder, const std::string& fileName,
                           const std::string& title, long flags, const std::string& filter,
                           int filterIndex, int& chosenFilter);
std::string ShowSaveDialog(const std::string& initialFolder, const std::string& fileName,
                           const std::string& title, long flags, const std::string& filter,
                           int filterIndex);

}  // namespace zvl
