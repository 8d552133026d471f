/*
 * Reads and updates the cell that holds the last handled article number of each newsgroup, and
 * unmarks articles that the duplicate index already knows. Lookup and update find an entry by the
 * same key, so both must build it with PositionKey.
 */
#include "news/news_positions.h"

#include <stdexcept>
#include <unordered_set>

#include "core/util.h"
#include "incoming/dedup_index.h"

namespace zvl {

namespace {

// Where the key starts in the cell (letter case ignored), or npos.
std::size_t FindKey(const std::string& cell, const std::string& key) {
  // The key's closing comma keeps a group from matching a longer name: the key for "alt.test" does
  // not fit an entry for "alt.test2".
  return Lower(cell).find(Lower(key));
}

}  // namespace

std::string PositionKey(const std::string& server, const std::string& group) {
  return ":" + Trim(server) + "," + Trim(group) + ",";
}

std::int64_t LookUpGroupPosition(const std::string& cell, const std::string& key,
                                 std::int64_t groupFirst) {
  const std::size_t at = FindKey(cell, key);
  if (at == std::string::npos) return groupFirst;
  const std::size_t from = at + key.size();
  const std::string number = cell.substr(from, cell.find(':', from) - from);
  const auto stored = static_cast<std::int64_t>(SafeVal(number));
  // With 150 stored, a group starting at 100 continues at 151, while one that now starts at 200
  // continues at 200.
  return stored + 1 < groupFirst ? groupFirst : stored + 1;
}

void GroupPositions::Record(const std::string& key, std::int64_t n, bool isLast) {
  const std::string text = std::to_string(n);
  const std::size_t at = FindKey(cell_, key);
  if (at == std::string::npos) {
    cell_ += key + text;
  } else {
    const std::size_t from = at + key.size();
    std::size_t end = cell_.find(':', from);
    if (end == std::string::npos) end = cell_.size();
    // Only the digits up to the next ":" are replaced, so the neighbouring entries stay as they
    // are.
    cell_.replace(from, end - from, text);
  }
  if (isLast) {
    CompletedPositions += key + text;
    ++CompletedGroups;
  }
}

void GroupPositions::Rewrite(long listedGroups) {
  // The counts must agree: with three groups listed and two completed, the cell keeps all its
  // entries.
  if (CompletedGroups == listedGroups) cell_ = CompletedPositions;
}

std::string NewsIndexPath(const std::string& mailFolder) {
  return StripTrailingBackslash(mailFolder) + "/" + kNewsIndexName;
}

void FilterSeenArticles(const std::string& mailFolder, ArticleTable& table) {
  // Collecting the marked ids first lets the single pass over the index keep just the ids that
  // matter here.
  std::unordered_set<std::string> marked;
  for (const auto& [k, a] : table.Rows())
    if (a.marks[MarkSelected] == 1 && !a.fields[FieldMessageId].empty())
      marked.insert(a.fields[FieldMessageId]);
  std::unordered_set<std::string> seen;
  std::string error;
  DedupIndex index(NewsIndexPath(mailFolder), kNewsIndexRetentionDays, kNewsIndexPrunedCell);
  index.ForEachCurrentId(
      [&](const std::string& id) {
        if (marked.count(id)) seen.insert(id);
      },
      error);
  if (!error.empty()) throw std::runtime_error(NewsIndexPath(mailFolder) + ": " + error);
  if (seen.empty()) return;
  for (auto& [k, a] : table.Rows())
    if (a.marks[MarkSelected] == 1 && seen.count(a.fields[FieldMessageId]))
      a.marks[MarkSelected] = 0;
}

}  // namespace zvl
