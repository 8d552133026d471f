#pragma once
#include <filesystem>
#include <string>
#include <vector>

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

// A fetched key the import refused: the remailer's list line and why its key is not one the
// Mixmaster client can use (a language text).
struct RefusedMixKey {
  std::string listLine;
  std::string reason;
};

// What an automatic import is told and tells beyond its count.
struct MixImportNotes {
  // Put above every question, with an empty line after it (the files came unprotected), or "".
  std::string warning;
  std::vector<RefusedMixKey> refused;
};

// Pairs every complete key block of `keysFile` with its line of `listFile` (both only read)
// and stores it with AddMixKey. An automatic import (manual false) asks about new and changed
// remailers and skips unchanged ones; a new or changed key that the Mixmaster client could
// not use (see CheckMixKey) is neither offered nor stored, so a damaged page never replaces a
// working key; it is listed in `notes`. A manual one asks nothing and confirms each stored key.
// An empty `title` becomes language text 181. Returns the number of remailers stored.
int ImportMixKeys(const std::filesystem::path& listFile, const std::filesystem::path& keysFile,
                  const std::filesystem::path& localListPath,
                  const std::filesystem::path& localKeyRingPath, bool manual, std::string& title,
                  MixImportNotes* notes = nullptr);

// Checks a key block as the Mixmaster client reads it: `keyLines` are the lines after the key
// id, without the end marker. True when the key is a whole 1024-bit key whose digest is
// `keyId`; else false with the reason it is not (a language text) in `reason`.
bool CheckMixKey(const std::string& keyId, const std::vector<std::string>& keyLines,
                 std::string& reason);

}  // namespace zvl
