#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zvl {

namespace fs = std::filesystem;

// Matches a DOS-style pattern ("*.T*", "ZVLData.*", "AB??.ML0") against a file name,
// without regard to case, as the stored names were always matched.
bool WildcardMatch(const std::string& pattern, const std::string& name);

// True when the name matches one of the patterns of a list separated by ";" (blanks around
// each pattern ignored), as WildcardMatch matches one.
bool WildcardListMatch(const std::string& patterns, const std::string& name);

// Regular files in `folder` whose names match `pattern` (one pattern, or a list of them
// separated by ";": "*.TBK;*.BK"), sorted by name. Empty on any error.
std::vector<fs::path> ListMatching(const fs::path& folder, const std::string& pattern);

// Reads a whole file as bytes; false when it cannot be read.
bool ReadFileBytes(const fs::path& path, std::string& out);

// Replaces `path` by a complete new copy: writes "<6 random>.tmj" beside it, flushes it to disk
// and renames it over the old file, so a crash or full disk leaves the old file whole.
// `mode` is the new file's permission bits. On failure the old file is untouched, the
// temporary copy is removed and `error` says why. A file the program rewrites again and again
// gives `tempName`, a fixed name of its own for the copy: a copy a crash left behind is
// removed first, so they never pile up.
bool WriteFileAtomic(const fs::path& path, const std::string& bytes, std::string* error = nullptr,
                     unsigned mode = 0644, const std::string& tempName = {});

// Creates a new file exclusively (O_EXCL, mode 0600) named six random characters of A-Z0-9
// plus ".tmj" in `folder`, and returns its path; empty on failure.
fs::path CreateTempFile(const fs::path& folder);

// What Stat tells of one path; a symbolic link is reported as itself, never followed.
struct FileInfo {
  bool exists = false;
  bool isFolder = false;
  bool isFile = false;  // a regular file
  bool isLink = false;
  std::uintmax_t size = 0;
  std::int64_t modified = 0;  // seconds since 1970, UTC
};

// The file operations of the explorer, as one interface so tests can make any step fail.
// Every operation gives the system's description of a failure in `error`.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual FileInfo Stat(const fs::path& path) = 0;
  // The names of the folders in `folder`: never a symbolic link, never "." or "..".
  virtual bool ListFolders(const fs::path& folder, std::vector<std::string>& names,
                           std::string& error) = 0;
  // The names of the regular files in `folder` (hidden ones too; no links to folders).
  virtual bool ListFiles(const fs::path& folder, std::vector<std::string>& names,
                         std::string& error) = 0;
  virtual bool MakeFolder(const fs::path& path, std::string& error) = 0;
  virtual bool RemoveFolder(const fs::path& path, std::string& error) = 0;
  virtual bool RemoveFile(const fs::path& path, std::string& error) = 0;
  // Renames a file or folder; never replaces an existing target. Fails across file systems.
  virtual bool Rename(const fs::path& from, const fs::path& to, std::string& error) = 0;
  // Copies a file: the whole copy is written beside the target and renamed into place, so a
  // failure leaves any old target as it was. Without `replace` an existing target is an error.
  virtual bool CopyFile(const fs::path& from, const fs::path& to, bool replace,
                        std::string& error) = 0;
};

// The real file system.
FileSystem& RealFileSystem();

// Moves a file: a rename where the file system allows it, else a copy that does not replace
// (through `files`) followed by the removal of the source. The source stays when the copy fails.
bool MoveFile(FileSystem& files, const fs::path& from, const fs::path& to, std::string& error);

}  // namespace zvl
