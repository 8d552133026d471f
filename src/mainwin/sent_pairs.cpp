/*
 * Remembers queue pairs that were sent but could not be deleted, in the map SentPairsLeft and in a
 * file in the data folder. Both public functions load that file once a run, guarded by
 * SentPairsLoaded, before they change the map. SaveMarks writes the file from the map alone, so
 * saving before loading would lose the marks of earlier runs.
 */
#include "mainwin/sent_pairs.h"

#include <sys/stat.h>

#include <vector>

#include "core/lang_ids.h"
#include "core/language.h"
#include "core/main_window_log.h"
#include "core/message_file.h"
#include "core/state.h"
#include "core/text_basics.h"
#include "mainwin/queue_pair.h"

namespace zvl {

namespace {

constexpr int kSentPairsLogCategory = 0;

std::filesystem::path ListPath() {
  const auto& data = St().DataDir;
  return data.empty() ? std::filesystem::path() : data / kSentPairListName;
}

// The control file as it is now: a new pair that happens to get the name of a deleted one is
// another file, and is sent.
std::string ControlIdentity(const std::string& fileName) {
  const std::string control = QueuePairFile(fileName, ".Q0");
  struct stat info {};
  if (control.empty() || ::stat(control.c_str(), &info) != 0) return {};
  return std::to_string(static_cast<unsigned long long>(info.st_dev)) + ":" +
         std::to_string(static_cast<unsigned long long>(info.st_ino)) + ":" +
         std::to_string(static_cast<long long>(info.st_mtim.tv_sec)) + "." +
         std::to_string(static_cast<long long>(info.st_mtim.tv_nsec));
}

void Tell(const std::string& label, const std::string& fileName) {
  LogEvent((label.empty() ? std::string() : label + ": ") + Lang(LangId::SentPairNotDeleted) + " " +
               fileName + ".Q0",
           kSentPairsLogCategory, true, true);
}

void SaveMarks() {
  const auto path = ListPath();
  if (path.empty()) return;
  const auto& marks = St().mainwin.SentPairsLeft;
  std::string error;
  if (marks.empty()) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
    return;
  }
  std::string bytes;
  // The label comes last because LoadMarks cuts at the first two tabs only, so a tab inside the
  // label survives.
  for (const auto& [fileName, mark] : marks)
    bytes += fileName + "\t" + mark.identity + "\t" + mark.label + kCrLf;
  WriteFileAtomic(path, bytes, &error, 0600);
}

// The marks of earlier runs whose pairs are still there, each said again in the log.
void LoadMarks() {
  auto& st = St().mainwin;
  // Set before the read, so a missing list counts as loaded and is not looked for again.
  st.SentPairsLoaded = true;
  std::string bytes;
  const auto path = ListPath();
  if (path.empty() || !ReadFileBytes(path, bytes)) return;
  for (const std::string& line : FileLines(bytes)) {
    const auto tab = line.find('\t');
    const auto tab2 = tab == std::string::npos ? tab : line.find('\t', tab + 1);
    if (tab2 == std::string::npos) continue;
    const std::string fileName = line.substr(0, tab);
    const std::string identity = line.substr(tab + 1, tab2 - tab - 1);
    // The empty check is needed: a control file that is gone also gives an empty identity, and two
    // empty ones would compare equal.
    if (identity.empty() || ControlIdentity(fileName) != identity) continue;
    st.SentPairsLeft[fileName] = {identity, line.substr(tab2 + 1)};
    Tell(line.substr(tab2 + 1), fileName);
  }
}

}  // namespace

void MarkSentPairLeft(const std::string& label, const std::string& fileName) {
  auto& st = St().mainwin;
  if (!st.SentPairsLoaded) LoadMarks();
  st.SentPairsLeft[fileName] = {ControlIdentity(fileName), label};
  SaveMarks();
  Tell(label, fileName);
}

std::set<std::string> SentPairsToSkip(FileSystem& files) {
  auto& st = St().mainwin;
  const bool first = !st.SentPairsLoaded;
  if (first) LoadMarks();
  const std::size_t before = st.SentPairsLeft.size();
  std::set<std::string> skip;
  for (auto it = st.SentPairsLeft.begin(); it != st.SentPairsLeft.end();) {
    if (DeleteQueuePair(it->first, files)) {
      it = st.SentPairsLeft.erase(it);
      continue;
    }
    skip.insert(it->first);
    ++it;
  }
  // The first scan saves even when no pair went, because LoadMarks may have dropped stale lines
  // before the count was taken: three lines with one stale give 2 before and 2 after, while the
  // file still holds 3.
  if (first || st.SentPairsLeft.size() != before) SaveMarks();
  return skip;
}

}  // namespace zvl
