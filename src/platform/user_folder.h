#pragma once
// Where a user's own files go when the program lies in a folder shared by every user of the
// machine (an installed package) rather than in a folder of the user's (a build tree, a copy
// in the home folder).
#include <filesystem>

namespace zvl {

// True when a file can really be made in `folder`: an exclusive temporary file is created
// there and removed again. Mode bits would answer wrongly for root, access control lists and
// read-only mounts; the attempt answers truly for all of them.
bool CanCreateFilesIn(const std::filesystem::path& folder);

// The user's home folder: $HOME, else the home folder of the user's account; empty when
// neither is known.
std::filesystem::path HomeFolder();

// "zorvel" in the user's data folder: $XDG_DATA_HOME when it is an absolute path, else
// ~/.local/share. Only the name; nothing is made.
std::filesystem::path UserDataFolder();

// The file an install puts in the program folder it makes (cmake/Install.cmake). Its presence,
// not whether the folder can be written, tells an installed program folder: root can write
// every folder, and an installed program must still keep each user's files apart.
inline constexpr char kInstalledMarkName[] = "zorvel-installed";

// True when `programFolder` holds the install's mark.
bool IsInstalledProgramFolder(const std::filesystem::path& programFolder);

// The user's own program folder, for everything a run writes beside the program: for a
// program folder that was not installed (a build tree, a private copy) the folder itself when
// the user can make files in it; otherwise UserDataFolder(), made with mode 0700 (missing
// parents too) when it does not exist. The folder returned is not necessarily writable:
// neither may be, and the caller then says so.
std::filesystem::path FindUserProgramFolder(const std::filesystem::path& programFolder);

}  // namespace zvl
