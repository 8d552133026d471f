#include "nym/reply_block_lookup.h"

#include <algorithm>

#include "core/state.h"
#include "core/util_text.h"

namespace zvl {

namespace {

constexpr int kRows = 201;
constexpr int kColumns = 4;
constexpr std::size_t kBeforeWindow = 20;

struct Hit {
  std::string blockValue;
  int row = -1;
  int column = -1;
  long start = -1;  // 1-based
};

// A tag ends where a blank, TAB, "#", a line end or the end of the text follows it, so a
// tag that is the prefix of another never takes the other's record.
bool EndsTag(const std::string& cell, std::size_t after) {
  if (after >= cell.size()) return true;
  const char c = cell[after];
  return c == ' ' || c == '\t' || c == '#' || c == '\r' || c == '\n';
}

// The text before the occurrence (from 20 characters back), blanks removed, ends with
// "tag:" in any case: the occurrence is the tag of a tag line, not part of a passphrase.
bool FollowsTagLabel(const std::string& cell, std::size_t pos) {
  const std::size_t from = pos > kBeforeWindow ? pos - kBeforeWindow : 0;
  std::string before = cell.substr(from, pos - from);
  before.erase(std::remove(before.begin(), before.end(), ' '), before.end());
  return before.size() >= 4 && Lower(before.substr(before.size() - 4)) == "tag:";
}

std::string BlockValueAt(const std::string& cell, std::size_t pos) {
  const std::size_t end = cell.find("\r\n", pos);
  const std::string line =
      Trim(cell.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
  const std::size_t hash = line.find('#');
  return hash == std::string::npos ? std::string() : line.substr(hash);
}

// A whole number from the cache, or -1 when the text holds none that fits.
long CachedNumber(const std::string& text) {
  const double v = SafeVal(text);
  return (v >= 0 && v < 1e9) ? static_cast<long>(v) : -1;
}

bool CellHoldsTag(const std::string& tag, const Hit& hit) {
  if (hit.row < 0 || hit.row >= kRows || hit.column < 0 || hit.column >= kColumns || hit.start < 1)
    return false;
  const std::string& cell = St().Nyms[hit.row][hit.column];
  const std::size_t pos = static_cast<std::size_t>(hit.start - 1);
  return pos <= cell.size() && cell.compare(pos, tag.size(), tag) == 0 &&
         EndsTag(cell, pos + tag.size());
}

// Reads the first cached line of the tag that still holds: one that begins a line of the
// cache, whose tag is followed by "#" or "%", and whose cell still holds the tag at its
// start. Unreadable or stale lines are passed over.
bool FromCache(const std::string& tag, Hit& hit) {
  const std::string& cache = St().nym.NymTagCache;
  for (std::size_t pos = cache.find(tag); pos != std::string::npos;
       pos = cache.find(tag, pos + 1)) {
    const std::size_t after = pos + tag.size();
    if ((pos != 0 && cache[pos - 1] != '\n') || after >= cache.size() ||
        (cache[after] != '#' && cache[after] != '%'))
      continue;
    const std::size_t end = cache.find("\r\n", after);
    const std::string rest =
        cache.substr(after, end == std::string::npos ? std::string::npos : end - after);
    const std::size_t pct = rest.find('%');
    const std::size_t dollar = rest.find('$');
    const std::size_t caret = rest.find('^');
    if (pct == std::string::npos || dollar == std::string::npos || caret == std::string::npos)
      continue;
    hit.blockValue = rest.substr(0, pct);
    hit.row = static_cast<int>(std::min(CachedNumber(rest.substr(pct + 1)), long{kRows}));
    hit.column = static_cast<int>(std::min(CachedNumber(rest.substr(dollar + 1)), long{kColumns}));
    hit.start = CachedNumber(rest.substr(caret + 1));
    if (CellHoldsTag(tag, hit)) return true;
    hit = Hit{};
  }
  return false;
}

bool ScanRegistry(const std::string& tag, Hit& hit) {
  const auto& nyms = St().Nyms;
  for (int i = 0; i < kRows && !nyms[i][0].empty(); ++i) {
    for (int j = 1; j <= 2; ++j) {
      const std::string& cell = nyms[i][j];
      for (std::size_t pos = cell.find(tag); pos != std::string::npos;
           pos = cell.find(tag, pos + 1)) {
        if (!FollowsTagLabel(cell, pos) || !EndsTag(cell, pos + tag.size())) continue;
        hit.row = i;
        hit.column = j;
        hit.start = static_cast<long>(pos) + 1;
        hit.blockValue = BlockValueAt(cell, pos);
        return true;
      }
    }
  }
  return false;
}

std::string RecordText(const Hit& hit) {
  const std::string& cell = St().Nyms[hit.row][hit.column];
  const std::size_t from = static_cast<std::size_t>(hit.start - 1);
  const std::string lower = Lower(cell);
  const std::size_t end = std::min(lower.find("---block", from), lower.find("---endblock", from));
  return cell.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

}  // namespace

void LockNymRegistry() {
  State& st = St();
  // Single thread: only work run by the pump can clear the flag; with nothing to pump no
  // holder can be running.
  while (st.nym.NymRegistryLock && st.pump->RunsEvents()) st.pump->Pump();
  st.nym.NymRegistryLock = true;
}

void FindReplyBlock(const std::string& tag, std::string& blockValue, int& row, int& column,
                    bool wantText, std::string& text, long& start) {
  Hit hit;
  if (!tag.empty() && !FromCache(tag, hit)) {
    hit = Hit{};
    if (ScanRegistry(tag, hit)) {
      St().nym.NymTagCache += tag + hit.blockValue + "%" + std::to_string(hit.row) + "$" +
                              std::to_string(hit.column) + "^" + std::to_string(hit.start) + "\r\n";
    }
  }
  blockValue = hit.blockValue;
  row = hit.row;
  column = hit.column;
  start = hit.start;
  if (wantText) text = hit.row == -1 ? std::string() : RecordText(hit);
  St().nym.NymRegistryLock = false;
}

}  // namespace zvl
