#pragma once
#include <filesystem>
#include <string>

namespace zvl {

// The exact marker lines of a Mixmaster key block.
inline constexpr const char* kMixKeyBegin = "-----Begin Mix Key-----";
inline constexpr const char* kMixKeyEnd = "-----End Mix Key-----";

// Adds or replaces (remove false) or removes (remove true) one remailer in the Mixmaster list
// and key ring. `keyText`'s first line is the remailer's list line; for an add it is the whole
// key ring entry, from that line to the end marker. Both files are rewritten whole, the key
// ring first, and cleaned on the way: the list keeps its valid lines, the key ring the blocks
// whose key id is still listed. Missing files are created empty first. True when the new key
// block was written; false after a removal, for an invalid list line, and after a failure
// (shown to the user).
bool AddMixKey(const std::string& keyText, const std::filesystem::path& listPath,
               const std::filesystem::path& keyRingPath, bool remove);

// Pairs every complete key block of `keysFile` with its line of `listFile` (both only read)
// and stores it with AddMixKey. An automatic import (manual false) asks about new and changed
// remailers and skips unchanged ones; a manual one asks nothing and confirms each stored key.
// An empty `title` becomes language text 181. Returns the number of remailers stored.
int ImportMixKeys(const std::filesystem::path& listFile, const std::filesystem::path& keysFile,
                  const std::filesystem::path& localListPath,
                  const std::filesystem::path& localKeyRingPath, bool manual, std::string& title);

}  // namespace zvl
