#pragma once
// The statistics settings (section 3 of Cnf and the bookmarks) as their dialog shows and
// stores them, and the bookmark list being edited.
#include <array>
#include <string>
#include <vector>

namespace zvl {

struct StatsSettings {
  std::array<int, 3> chk{};        // Cnf(3,0..2): retrieve stats, capability strings, machine info
  std::array<std::string, 7> txt;  // Cnf(3,18..24): hours, cache folder, five address lists
  std::string proxyA, proxyB;      // Cnf(3,13), (3,14)
  int cacheIndex = 0;              // the position in kCacheSizes of Cnf(3,10)
  std::array<std::string, 3> colours;  // Cnf(3,7..9): text, background, link
};

// The entries of the "Files To Cache:" list.
inline constexpr std::array<int, 5> kCacheSizes = {1, 8, 16, 32, 64};
// The list position that shows the number of documents the browser caches for a setting
// (an empty or out-of-range setting caches one document and shows "1").
int CacheBoxIndex(const std::string& cell);

// The preset addresses of the two proxy boxes: common web proxies on this machine.
const std::vector<std::string>& ProxyPresets();

// The default page colours: text, background, link.
const std::array<std::string, 3>& DefaultStatsColours();

StatsSettings LoadStatsSettings();
void StoreStatsSettings(const StatsSettings& s);

// The "Bookmarks" page: the titles in list order, their addresses (BookmarkURLs), the
// selection, the two boxes and the position they belong to (the list's Tag, -1 for none).
class BookmarkEditor {
 public:
  static constexpr int kCapacity = 201;

  // Loaded from Bookmarks, up to the first empty title.
  void Load();
  // Writes every row of Bookmarks: the list's rows, then empty rows.
  void Store() const;

  // CommitBookmarkEdit: the boxes' trimmed texts go to the position they belong to, when both
  // are non-empty after trimming; otherwise nothing changes.
  void Commit();
  // A click on the list (-1: nothing selected): the edit so far is committed first.
  void Select(int position);
  // "&New": false when the list is full (the caller tells the user). The boxes' texts become a
  // new bookmark before the selected one, or at the end.
  bool New();
  void Delete();
  void Up();
  void Down();

  std::vector<std::string> titles;
  std::array<std::string, kCapacity> urls;  // BookmarkURLs
  int selected = -1;
  int editing = -1;        // the list's Tag
  std::string title, url;  // txtTitle, txtURL

 private:
  void Move(int to);
};

}  // namespace zvl
