#pragma once
// What the fuzz targets share: a fresh State for each input, a scratch folder for the readers
// that only take paths, and a loud stop when a check of a target fails.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <type_traits>
#include <vector>

namespace zvl::fuzz {

inline std::string Bytes(const uint8_t* data, size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// ResetState, then a Ui that answers every question with its neutral answer, and AppDir and
// DataDir in a scratch folder of this process (emptied for each input).
void FreshState();

// For targets whose inputs touch only a few known cells and files: a fresh state and scratch
// folder for the first input; for every later one only what an input may have changed is set
// back (the Ui's answers and record, the error log, the status texts, the decrypt queue). The
// target itself sets every cell it reads and removes the files it made; folders stay, so no
// input pays for making and removing them.
void ReuseState();

// The scratch folder (made on first use, removed when the process ends normally). It lies in
// memory (/dev/shm) where the system has such a folder: the targets that write files run at the
// speed of the parser, not of the disk.
const std::filesystem::path& Scratch();

// Writes `bytes` to `name` in the scratch folder and gives its path.
std::filesystem::path WriteScratch(const std::string& name, const std::string& bytes);

// A private desktop for the shell layer's readers, a folder of its own kept for the whole run
// (the targets write the same files for every input): XDG_DATA_HOME is <it>/data (with
// applications/ and mime/), XDG_CONFIG_HOME <it>/config, and the system folders name a folder
// that does not exist. Gives the folder.
const std::filesystem::path& PrivateDesktop();

// The input's lines (LF, CR LF or CR end a line).
std::vector<std::string> Lines(const std::string& text);

// Whether two tables (containers of strings, or of rows of strings) hold the same cells.
template <class Table>
bool SameCells(const Table& a, const Table& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if constexpr (std::is_same_v<std::decay_t<decltype(a[i])>, std::string>) {
      if (a[i].compare(b[i]) != 0) return false;
    } else if (!SameCells(a[i], b[i])) {
      return false;
    }
  }
  return true;
}

// Stops the run the way a sanitizer report does, so libFuzzer keeps the input.
[[noreturn]] void Fail(const std::string& what);

}  // namespace zvl::fuzz
