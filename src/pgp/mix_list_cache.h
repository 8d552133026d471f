#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zvl {

// The lines of the Mixmaster list file, kept between lookups. They are read again when the
// file's modification time or size differs from the recorded one, when the last load found no
// lines, or after our own code rewrote the file (DropMixListCache).
struct MixListCacheRecord {
  std::filesystem::file_time_type FileTime{};    // read on every lookup
  std::uintmax_t FileSize = 0;                   // read on every lookup
  bool Loaded = false;                           // false before the first load and after an error
  std::filesystem::file_time_type LoadedTime{};  // modification time at the last load
  std::uintmax_t LoadedSize = 0;                 // size at the last load
  int LineCount = 0;                             // non-blank lines at the last load
  std::vector<std::string> Lines;                // 0..LineCount; element 0 stays empty
};

}  // namespace zvl
