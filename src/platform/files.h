#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace zvl {

namespace fs = std::filesystem;

// Matches a DOS-style pattern ("*.T*", "ZVLData.*", "AB??.ML0") against a file name,
// without regard to case, as the stored names were always matched.
bool WildcardMatch(const std::string& pattern, const std::string& name);

// Regular files in `folder` whose names match `pattern`, sorted by name. Empty on any error.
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

}  // namespace zvl
