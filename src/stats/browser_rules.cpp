/*
 * Turns the browser window's stored strings into values and back, with most of them held in the
 * shared state behind St(). ToggleProxy changes the caller's marks and stores them in the same
 * call, so the two agree afterwards. Bookmarks are filled from the front, an empty title marking a
 * free row.
 */
#include "stats/browser_rules.h"

#include "core/state.h"
#include "core/util_text.h"
#include "core/window_commands.h"

namespace zvl {

int CacheSizeFor(const std::string& setting) {
  static const int kSizes[] = {1, 8, 16, 32, 64};
  // Only an exact match counts: 2 gives 16, while 2.5 or -1 matches no index and gives 1.
  double value = SafeVal(setting);
  for (int i = 0; i < 5; ++i)
    if (value == i) return kSizes[i];
  return 1;
}

bool AutoMark(int index) {
  return St().PData[PD::WebAutoLoadImages + static_cast<std::size_t>(index)] != "False";
}

ProxyMarks StoredProxyMarks() {
  const auto& p = St().PData;
  return ProxyMarks{p[PD::WebProxyViaA] == "True", p[PD::WebProxyViaB] == "True",
                    p[PD::WebProxyStats] == "True"};
}

void StoreProxyMarks(const ProxyMarks& marks) {
  auto& p = St().PData;
  p[PD::WebProxyViaA] = marks.viaA ? "True" : "False";
  p[PD::WebProxyViaB] = marks.viaB ? "True" : "False";
  p[PD::WebProxyStats] = marks.stats ? "True" : "False";
}

bool ToggleProxy(ProxyMarks& marks, int index) {
  bool* mark = index == 0 ? &marks.viaA : index == 1 ? &marks.viaB : &marks.stats;
  *mark = !*mark;
  // With B on, toggling index 0 sets A, clears B and returns true. Toggling it again clears A and
  // returns false. Index 2 never touches the other two.
  bool reset = index < 2 && *mark;
  if (reset) (index == 0 ? marks.viaB : marks.viaA) = false;
  StoreProxyMarks(marks);
  return reset;
}

std::vector<std::string> BookmarkTitles() {
  std::vector<std::string> titles;
  for (const auto& row : St().Bookmarks) {
    if (row[0].empty()) break;
    titles.push_back(row[0]);
  }
  return titles;
}

bool StoreBookmark(const std::string& title, const std::string& address) {
  for (auto& row : St().Bookmarks) {
    if (!row[0].empty()) continue;
    row[0] = Trim(title);
    row[1] = Trim(address);
    return true;
  }
  return false;
}

void RunPendingCommand(StatsJobs* jobs) {
  std::string command;
  // The swap empties the slot before any job runs, so a command is taken once, even when `jobs` is
  // null, and one stored by a running job is kept.
  command.swap(St().PendingWebCommand);
  if (command.empty() || !jobs) return;
  if (command == kRefreshStats) {
    jobs->RefreshStats();
  } else if (command == kUpdateCPunkKeys) {
    jobs->UpdateKeys(0);
  } else if (command == kUpdateMixKeys) {
    jobs->UpdateKeys(1);
  } else if (command == kUpdateBothKeys) {
    jobs->UpdateKeys(0);
    jobs->UpdateKeys(1);
  }
}

}  // namespace zvl
