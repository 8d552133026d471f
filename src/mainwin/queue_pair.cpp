/*
 * Finds, checks and deletes the two files of a queue entry, with each call looking at the disk
 * afresh.
 */
#include "mainwin/queue_pair.h"

#include <filesystem>
#include <system_error>

#include "platform/files.h"

namespace zvl {

namespace fs = std::filesystem;

std::string QueuePairFile(const std::string& fileName, const std::string& extension) {
  if (fileName.empty()) return {};
  const fs::path exact = fileName + extension;
  std::error_code ec;
  if (fs::is_regular_file(exact, ec)) return exact.string();
  // Reached only when the exact spelling is not a file on the disk; of several matches the first
  // listed is taken.
  const auto found = ListMatching(exact.parent_path(), exact.filename().string());
  return found.empty() ? std::string() : found.front().string();
}

bool QueuePairComplete(const std::string& fileName) {
  return !QueuePairFile(fileName, ".Q0").empty() && !QueuePairFile(fileName, ".Q1").empty();
}

bool DeleteQueuePair(const std::string& fileName, FileSystem& files) {
  bool gone = true;
  for (const char* extension : {".Q0", ".Q1"}) {
    const std::string file = QueuePairFile(fileName, extension);
    std::string error;
    // A missing file counts as gone, and a failed .Q0 does not keep .Q1 from being tried.
    if (!file.empty() && !files.RemoveFile(file, error)) gone = false;
  }
  return gone;
}

}  // namespace zvl
