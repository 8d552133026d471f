/*
 * Keeps visited addresses with a cursor, and turns a page's links into full addresses. Index 0 is
 * the newest entry, so Back raises HistoryPos and Forward lowers it; neither changes the entries.
 * ResolveLink works on the text alone and asks HasUrlScheme first.
 */
#include "stats/browse_history.h"

#include <cctype>

#include "core/util_text.h"

namespace zvl {

void BrowseHistory::Add(const std::string& address) {
  if (HistoryPos < 0) {
    History[0] = address;
    HistoryPos = 0;
    return;
  }
  if (History[static_cast<std::size_t>(HistoryPos)] == address) return;
  std::array<std::string, kSize> next;
  next[0] = address;
  std::size_t to = 1;
  // With HistoryPos 2, entry 2 moves to index 1, entry 3 to index 2 and so on, while entries 0 and
  // 1 are dropped. With HistoryPos 0 nothing newer exists, and the oldest entry, 40, falls off the
  // end.
  for (int from = HistoryPos; from < kSize && to < next.size(); ++from, ++to)
    next[to] = History[static_cast<std::size_t>(from)];
  History = next;
  HistoryPos = 0;
}

std::string BrowseHistory::Back() {
  if (HistoryPos < 0 || HistoryPos >= kSize - 1) return {};
  std::string entry = History[static_cast<std::size_t>(HistoryPos + 1)];
  // An empty entry lies past the oldest one recorded, so the cursor stays on a real address.
  if (!entry.empty()) ++HistoryPos;
  return entry;
}

std::string BrowseHistory::Forward() {
  if (HistoryPos <= 0) return {};
  std::string entry = History[static_cast<std::size_t>(HistoryPos - 1)];
  if (!entry.empty()) --HistoryPos;
  return entry;
}

std::string BrowseHistory::Current() const {
  return HistoryPos < 0 ? std::string() : History[static_cast<std::size_t>(HistoryPos)];
}

void BrowseHistory::Clear() {
  History = {};
  HistoryPos = -1;
}

bool HasUrlScheme(const std::string& link, std::string* scheme) {
  std::size_t colon = link.find(':');
  if (colon == std::string::npos || colon < 2) return false;
  if (!std::isalpha(static_cast<unsigned char>(link[0]))) return false;
  for (std::size_t i = 1; i < colon; ++i) {
    char c = link[i];
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
      return false;
  }
  // "host.org:80/x" is a host and a port, not a scheme.
  if (colon + 1 < link.size() && std::isdigit(static_cast<unsigned char>(link[colon + 1])))
    return false;
  if (scheme) *scheme = Lower(link.substr(0, colon));
  return true;
}

std::string ResolveLink(const std::string& link, const std::string& base) {
  if (HasUrlScheme(link)) return link;
  if (!link.empty() && link[0] == '#') return LeftOf(base, "#") + link;
  std::size_t last = base.rfind('/');
  std::string folder = last == std::string::npos ? ".." : base.substr(0, last);
  std::string rest = link.rfind("../", 0) == 0 ? link.substr(3) : link;
  return folder + "/" + rest;
}

}  // namespace zvl
