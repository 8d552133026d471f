#pragma once
// The plain rules of the statistics browser window: its stored options, bookmarks, proxy
// toggles and the pending web command.
#include <string>
#include <vector>

#include "stats/browser_surface.h"

namespace zvl {

// The jobs that run inside the browser (statistics refresh, key updates). The program
// registers them in St().stats.jobs; unset, the commands do nothing.
class StatsJobs {
 public:
  virtual ~StatsJobs() = default;
  virtual void RefreshStats() = 0;
  virtual void UpdateKeys(int index) = 0;  // 0 Cypherpunk, 1 Mixmaster
};

// The documents to cache for Cnf(3,10): 1, 8, 16, 32 or 64 for 0 to 4, else 1.
int CacheSizeFor(const std::string& setting);

// The check marks stored in PData 77 to 81: the two auto marks are on unless "False", the
// proxy marks only when "True".
bool AutoMark(int index);
ProxyMarks StoredProxyMarks();
void StoreProxyMarks(const ProxyMarks& marks);

// Toggles mnuProxy(index): checking A or B unchecks the other; the marks are stored. True
// when the control must be reset (A or B was checked).
bool ToggleProxy(ProxyMarks& marks, int index);

// The bookmark titles of the URL box list, up to the first empty one.
std::vector<std::string> BookmarkTitles();
// Stores a bookmark in the first free row (0 to 200); false when all rows are used.
bool StoreBookmark(const std::string& title, const std::string& address);

// RunPendingCommand: takes and empties PendingWebCommand and runs it with `jobs`.
void RunPendingCommand(StatsJobs* jobs);

}  // namespace zvl
