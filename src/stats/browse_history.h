#pragma once
// The browser's history (41 addresses, 0 the newest) and the resolving of a page's links.
#include <array>
#include <string>

namespace zvl {

struct BrowseHistory {
  static constexpr int kSize = 41;
  std::array<std::string, kSize> History;
  int HistoryPos = -1;  // the current entry; -1 while the history is empty

  // AddToHistory: records `address` as the newest entry, dropping the entries newer than the
  // current one; nothing changes when the current entry is the same address.
  void Add(const std::string& address);
  // The entry Back (one older) or Forward (one newer) moves to, and the move; empty (and no
  // move) at either end or when that entry is empty.
  std::string Back();
  std::string Forward();
  std::string Current() const;
  void Clear();
};

// True when `link` begins with a URL scheme ("http:", "mailto:", ...; two letters or more,
// so a drive-like "c:" is no scheme; "host:80" is a host and port). `scheme` gets it in lower case,
// without the ":".
bool HasUrlScheme(const std::string& link, std::string* scheme = nullptr);

// The address of `link` on the page `base`: a link with a scheme stays as it is; "#x" gets
// the base's part before its "#"; otherwise the folder of the base (".." when it has no "/")
// + "/" + the link, a leading "../" dropped (the link stays in the page's own folder).
std::string ResolveLink(const std::string& link, const std::string& base);

}  // namespace zvl
