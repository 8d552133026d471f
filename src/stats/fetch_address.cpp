/*
 * Takes HTTP addresses apart by text rules alone, without touching the network. All rules share
 * one scheme test, which asks for no slashes after the colon. ParseHostPort does demand "//", so a
 * loosely written address has to pass NormalizeHttpAddress first.
 */
#include "stats/fetch_address.h"

#include "core/util_text.h"

namespace zvl {

namespace {

// The length of the scheme with its ":" ("http:" 5, "https:" 6), 0 for none.
std::size_t SchemeLength(const std::string& address) {
  std::string lower = Lower(address.substr(0, 6));
  if (lower.rfind("https:", 0) == 0) return 6;
  if (lower.rfind("http:", 0) == 0) return 5;
  return 0;
}

}  // namespace

bool IsHttpAddress(const std::string& address) { return SchemeLength(address) != 0; }

std::string NormalizeHttpAddress(const std::string& address) {
  std::string text = ReplaceAll(address, "\\", "/");
  std::size_t scheme = SchemeLength(text);
  if (scheme == 0) return text;
  std::size_t rest = scheme;
  while (rest < text.size() && text[rest] == '/') ++rest;
  return Lower(text.substr(0, scheme)) + "//" + text.substr(rest);
}

std::string ParseHostPort(const std::string& address, std::string& host, int& port) {
  port = 0;
  host.clear();
  std::string text = Trim(ReplaceAll(address, "\\", "/"));
  std::size_t scheme = SchemeLength(text);
  if (scheme == 0 || text.size() <= scheme + 2 || text.substr(scheme, 2) != "//") return {};
  std::size_t start = scheme + 2;
  std::size_t slash = text.find('/', start);
  std::string hostPart =
      text.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
  std::size_t colon = hostPart.find(':');
  if (colon != std::string::npos) {
    port = static_cast<int>(SafeVal(hostPart.substr(colon + 1)));
    host = hostPart.substr(0, colon);
  } else {
    host = hostPart;
  }
  if (host.empty()) return {};
  return Lower(text.substr(0, scheme)) + "//" + host +
         (slash == std::string::npos ? std::string() : text.substr(slash));
}

std::string FolderRetryAddress(const std::string& base) {
  std::size_t scheme = SchemeLength(base);
  std::size_t path = base.find('/', scheme + 2);
  if (path == std::string::npos || base.back() == '/') return {};
  std::string last = base.substr(base.rfind('/') + 1);
  if (last.find('.') != std::string::npos) return {};
  return base + "/";
}

}  // namespace zvl
