#include "core/queue_recovery.h"

#include <set>
#include <vector>

#include "core/own_file_names.h"
#include "core/util_file.h"
#include "core/util_text.h"

namespace zvl {

namespace {

bool CommitMarkerName(const std::string& n) {
  return OwnNameForm(n, 4, 0, [](const std::string& e) { return e == "qc"; });
}

void Remove(FileSystem& files, const fs::path& folder, const std::string& name) {
  std::string ignored;
  files.RemoveFile(folder / name, ignored);
}

// Every file of the run `base`: the control files first, so that no entry of the run can be
// listed while its other files go; the marker last.
void UndoRun(FileSystem& files, const fs::path& folder, const std::vector<std::string>& names,
             const std::string& marker) {
  const std::string base = Lower(marker.substr(0, 4));
  for (const char* ext : {"q0", "q1", "t0", "t1"})
    for (const auto& n : names)
      if (Lower(n.substr(0, 4)) == base && QueueEntryFileName(n, ext)) Remove(files, folder, n);
  Remove(files, folder, marker);
}

}  // namespace

std::string QueueCommitMarkerPath(const std::string& folder, const std::string& base) {
  return StripTrailingBackslash(folder) + "/" + base + ".QC";
}

void RecoverQueueFolder(const std::string& folder, FileSystem& files) {
  // Never a listing of its own: an empty setting would name the current folder.
  if (Trim(folder).empty()) return;
  const fs::path dir = StripTrailingBackslash(folder);
  std::vector<std::string> names;
  std::string error;
  if (!files.ListFiles(dir, names, error)) return;
  for (const auto& n : names)
    if (CommitMarkerName(n)) UndoRun(files, dir, names, n);
  std::set<std::string> present;
  names.clear();
  if (!files.ListFiles(dir, names, error)) return;
  for (const auto& n : names) present.insert(Lower(n));
  for (const auto& n : names) {
    const bool loneBody =
        QueueEntryFileName(n, "q1") && !present.count(Lower(n.substr(0, 8)) + ".q0");
    if (QueueEntryFileName(n, "t0") || QueueEntryFileName(n, "t1") || loneBody ||
        OwnTemporaryName(n))
      Remove(files, dir, n);
  }
}

}  // namespace zvl
