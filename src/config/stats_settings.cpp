/*
 * Copies the statistics settings between Cnf and a plain struct, and keeps the bookmark list while
 * it is edited. The editor holds titles as a growing list and urls as a fixed array, and each
 * change must keep the two in step. The title and url boxes belong to the entry numbered by
 * editing, or to none when it is -1. Select commits the boxes to that entry before it loads
 * another, so methods that shift entries reset editing first. Bookmark changes reach the state
 * only through Store.
 */
#include "config/stats_settings.h"

#include "core/state.h"
#include "core/util_text.h"
#include "stats/browser_rules.h"

namespace zvl {

// Turns the cell into a document count and looks up its position; a count not in the table selects
// the first entry. StoreStatsSettings writes the position, not the count.
int CacheBoxIndex(const std::string& cell) {
  const int documents = CacheSizeFor(cell);
  for (std::size_t i = 0; i < kCacheSizes.size(); ++i)
    if (kCacheSizes[i] == documents) return static_cast<int>(i);
  return 0;
}

const std::vector<std::string>& ProxyPresets() {
  static const std::vector<std::string> kPresets = {
      "http://127.0.0.1:8118/",  // Privoxy
      "http://127.0.0.1:3128/",  // Squid
      "http://127.0.0.1:8888/",  // Tinyproxy
      "http://127.0.0.1:8080/",  // the common alternative HTTP port
      "http://127.0.0.1:8123/",  // Polipo
      "http://127.0.0.1:4444/",  // the I2P router's HTTP proxy
  };
  return kPresets;
}

const std::array<std::string, 3>& DefaultStatsColours() {
  static const std::array<std::string, 3> kDefaults = {"-2147483630", "-2147483633", "16711680"};
  return kDefaults;
}

StatsSettings LoadStatsSettings() {
  const auto& cnf = St().Cnf[CnfSec::Stats];
  StatsSettings s;
  for (std::size_t i = 0; i < s.chk.size(); ++i)
    s.chk[i] = static_cast<int>(SafeVal(cnf[CnfStats::AutoRefresh + i]));
  s.proxyA = cnf[CnfStats::ProxyA];
  s.proxyB = cnf[CnfStats::ProxyB];
  s.cacheIndex = CacheBoxIndex(cnf[CnfStats::CacheSize]);
  for (std::size_t i = 0; i < s.txt.size(); ++i) s.txt[i] = cnf[CnfStats::RefreshHours + i];
  for (std::size_t i = 0; i < s.colours.size(); ++i)
    s.colours[i] = cnf[CnfStats::WebTextColour + i];
  return s;
}

void StoreStatsSettings(const StatsSettings& s) {
  auto& cnf = St().Cnf[CnfSec::Stats];
  for (std::size_t i = 0; i < s.chk.size(); ++i)
    cnf[CnfStats::AutoRefresh + i] = SignPosition(s.chk[i]);
  cnf[CnfStats::ProxyA] = s.proxyA;
  cnf[CnfStats::ProxyB] = s.proxyB;
  cnf[CnfStats::CacheSize] = SignPosition(s.cacheIndex);
  for (std::size_t i = 0; i < s.txt.size(); ++i) cnf[CnfStats::RefreshHours + i] = s.txt[i];
  for (std::size_t i = 0; i < s.colours.size(); ++i)
    cnf[CnfStats::WebTextColour + i] = s.colours[i];
}

void BookmarkEditor::Load() {
  titles.clear();
  urls = {};
  const auto& rows = St().Bookmarks;
  // The first empty title ends the list, even if rows after it are filled.
  for (std::size_t r = 0; r < rows.size() && !rows[r][0].empty(); ++r) {
    titles.push_back(rows[r][0]);
    urls[r] = rows[r][1];
  }
  selected = editing = -1;
  title.clear();
  url.clear();
}

void BookmarkEditor::Store() const {
  auto& rows = St().Bookmarks;
  // Blanks all rows first, so deleted bookmarks do not return and an empty title follows the last
  // one. Box texts not yet committed are not included.
  for (auto& row : rows) row = {};
  for (std::size_t r = 0; r < titles.size() && r < rows.size(); ++r) rows[r] = {titles[r], urls[r]};
}

// Writes the boxes back to their entry. If either is blank, the entry keeps both old values.
void BookmarkEditor::Commit() {
  if (editing < 0 || editing >= static_cast<int>(titles.size())) return;
  const std::string t = Trim(title), u = Trim(url);
  if (t.empty() || u.empty()) return;
  titles[static_cast<std::size_t>(editing)] = t;
  urls[static_cast<std::size_t>(editing)] = u;
}

void BookmarkEditor::Select(int position) {
  // Has to run first, while title, url and editing still describe the entry being left.
  Commit();
  if (position < 0 || position >= static_cast<int>(titles.size())) position = -1;
  selected = position;
  title = position < 0 ? std::string() : titles[static_cast<std::size_t>(position)];
  url = position < 0 ? std::string() : urls[static_cast<std::size_t>(position)];
  editing = position;
}

// False means the list is full; blank boxes also add nothing but return true. The new entry goes
// in at the selection, else at the end: with A and B, B selected and X typed, the list becomes A,
// X, B. B keeps its stored values, since the boxes are not committed to it.
bool BookmarkEditor::New() {
  if (static_cast<int>(titles.size()) >= kCapacity) return false;
  if (Trim(title).empty() || Trim(url).empty()) return true;
  const int at = selected >= 0 ? selected : static_cast<int>(titles.size());
  titles.insert(titles.begin() + at, title);
  // Runs from the end down, so each url is moved before its place is overwritten.
  for (int i = kCapacity - 1; i > at; --i) urls[static_cast<std::size_t>(i)] = urls[i - 1];
  urls[static_cast<std::size_t>(at)] = url;
  editing = -1;
  Select(at);
  return true;
}

void BookmarkEditor::Delete() {
  if (selected < 0) return;
  const int p = selected;
  titles.erase(titles.begin() + p);
  for (int i = p; i < kCapacity - 1; ++i) urls[static_cast<std::size_t>(i)] = urls[i + 1];
  urls[kCapacity - 1].clear();
  title.clear();
  url.clear();
  // The number now names the entry that moved up, so Select must not commit to it. Deleting B from
  // A, B, C selects C; deleting the last entry selects none.
  editing = -1;
  Select(p < static_cast<int>(titles.size()) ? p : -1);
}

void BookmarkEditor::Move(int to) {
  // Committed before the swap, so fresh edits travel with the entry.
  Commit();
  const int n = static_cast<int>(titles.size());
  if (n <= 1 || selected < 0 || to < 0 || to >= n) return;
  std::swap(titles[static_cast<std::size_t>(selected)], titles[static_cast<std::size_t>(to)]);
  std::swap(urls[static_cast<std::size_t>(selected)], urls[static_cast<std::size_t>(to)]);
  // The boxes hold the moved entry's text, but its old position now holds its neighbour, which a
  // commit in Select would overwrite.
  editing = -1;
  Select(to);
}

// Move rejects a target outside the list, so Up on the first entry and Down on the last leave the
// order alone.
void BookmarkEditor::Up() { Move(selected - 1); }
void BookmarkEditor::Down() { Move(selected + 1); }

}  // namespace zvl
