#pragma once
// How much the browser takes from a server. Statistics pages and key files are a few hundred
// kilobytes at most; anything far beyond that is a broken or hostile server, and is refused
// before it can fill the memory.
#include <cstdint>
#include <string>

namespace zvl {

// The largest document (an HTTP body, a finger answer, a page's picture) the browser takes.
inline constexpr std::int64_t kMaxDocumentBytes = std::int64_t{8} << 20;

// The reason a document over kMaxDocumentBytes was refused, with the limit in megabytes.
std::string DocumentTooLargeText();

}  // namespace zvl
