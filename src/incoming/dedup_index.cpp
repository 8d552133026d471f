/*
 * Loads and replaces a duplicate index as a whole. Both lookups go through Scan, which walks the
 * blocks in memory and, when pruning is due, writes back those still current. Append and
 * AppendToLastBlock share Write, which adds text to the loaded bytes and replaces the file. The
 * time of the last pruning lives in a KeepDate cell of the shared state, so it outlasts any one
 * DedupIndex.
 */
#include "incoming/dedup_index.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

#include "core/message_file.h"
#include "core/state.h"
#include "core/text_basics.h"
#include "core/util.h"
#include "platform/files.h"

namespace zvl {

namespace {

constexpr char kSeparator[] = "---";

double BlockDate(const std::string& line) {
  std::string text = Trim(line);
  if (text.size() >= 2 && text.front() == '#' && text.back() == '#')
    text = text.substr(1, text.size() - 2);
  return SafeCDate(text);
}

// The name the pruning copy is written under: the index's name with ".TMP".
std::string CopyName(const std::string& path) { return SplitPath(path, 2) + ".TMP"; }

}  // namespace

DedupIndex::DedupIndex(std::string path, int retentionDays, int keepDateCell)
    : path_(std::move(path)), retentionDays_(retentionDays), keepDateCell_(keepDateCell) {}

std::string DedupIndex::DateLine(double date) {
  const DateParts d = SplitDate(date);
  char buf[48];
  std::snprintf(buf, sizeof buf, "#%04d-%02d-%02d %02d:%02d:%02d#", d.year, d.month, d.day, d.hour,
                d.minute, d.second);
  return buf;
}

bool DedupIndex::Contains(const std::string& id, std::string& error) {
  bool found = false;
  // The block's age is ignored here, so an id in an expired block still matches until that block
  // is pruned, and also on the very pass that prunes it.
  Scan([&](const std::string& line, bool) { found = found || line == id; }, error);
  return found;
}

void DedupIndex::ForEachCurrentId(const std::function<void(const std::string&)>& seen,
                                  std::string& error) {
  Scan(
      [&](const std::string& line, bool current) {
        if (current) seen(line);
      },
      error);
}

void DedupIndex::Scan(const std::function<void(const std::string&, bool current)>& seen,
                      std::string& error) {
  auto& st = St();
  std::error_code ec;
  if (!std::filesystem::exists(path_, ec)) return;
  std::string bytes;
  if (!ReadFileBytes(path_, bytes)) {
    error = "the duplicate index cannot be read";
    return;
  }
  const double now = SafeNow();
  double& lastPruned = st.KeepDate[static_cast<std::size_t>(keepDateCell_)];
  const bool prune = now - lastPruned > 1;
  std::string copy;
  const std::vector<std::string> lines = FileLines(bytes);
  // Line 0 is the first "---"; then blocks of a date line and ids up to the next "---".
  std::size_t i = 1;
  while (i < lines.size()) {
    if (lines[i] == kSeparator) {  // an empty block of the old layout: no date line here
      ++i;
      continue;
    }
    const std::string& dateLine = lines[i++];
    // Ages are in days: with a retention of 30, a block 29.5 days old stays and one exactly 30
    // days old goes.
    const bool keep = now - BlockDate(dateLine) < retentionDays_;
    std::string block;
    for (; i < lines.size() && lines[i] != kSeparator; ++i) {
      seen(lines[i], keep);
      block += lines[i] + kCrLf;
    }
    if (i < lines.size()) ++i;  // the closing "---"
    if (keep) copy += std::string(kSeparator) + kCrLf + dateLine + kCrLf + block;
  }
  if (prune) {
    std::string why;
    // The cell moves only after a successful write, so a failed pruning is tried again on the next
    // pass; the lookup itself does not report it.
    if (WriteFileAtomic(path_, copy, &why, 0600, CopyName(path_))) lastPruned = now;
  }
  PumpEvents();
}

bool DedupIndex::Append(const std::string& ids, std::string& error) {
  return Write(ids, true, error);
}

bool DedupIndex::AppendToLastBlock(const std::string& ids, std::string& error) {
  return Write(ids, false, error);
}

bool DedupIndex::Write(const std::string& ids, bool newBlock, std::string& error) {
  std::string bytes;
  std::error_code ec;
  // An index that exists but cannot be read must stop the write: going on with empty bytes would
  // replace it with the new ids alone.
  if (std::filesystem::exists(path_, ec) && !ReadFileBytes(path_, bytes)) {
    error = "the duplicate index cannot be read";
    return false;
  }
  if (!bytes.empty() && bytes.back() != '\n') bytes += kCrLf;
  if (newBlock || bytes.empty())
    bytes += std::string(kSeparator) + kCrLf + DateLine(SafeNow()) + kCrLf;
  bytes += ids;
  return WriteFileAtomic(path_, bytes, &error, 0600, CopyName(path_));
}

}  // namespace zvl
