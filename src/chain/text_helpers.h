/*
 * Exact and case-blind string tests. The case-blind ones all compare through LowerChar, so they
 * agree on which letters are equal.
 */
#pragma once
// Small text tests the chain engine makes over and over.
#include <algorithm>
#include <cctype>
#include <string>

namespace zvl::chaintext {

inline char LowerChar(char c) {
  // tolower is undefined for negative values other than EOF, so bytes above 127 must pass through
  // unsigned char first.
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// Position of `needle` in `text` from `from` on, letter case ignored; npos when absent.
inline std::size_t FindNoCase(const std::string& text, const std::string& needle,
                              std::size_t from = 0) {
  if (from > text.size()) return std::string::npos;
  auto it =
      std::search(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), needle.begin(),
                  needle.end(), [](char a, char b) { return LowerChar(a) == LowerChar(b); });
  // An empty needle is found at `from`, even at the very end: with text "ab" and from 2 the result
  // is 2, not npos, as with std::string::find.
  return it == text.end() && !needle.empty() ? std::string::npos
                                             : static_cast<std::size_t>(it - text.begin());
}

inline bool ContainsNoCase(const std::string& text, const std::string& needle) {
  return FindNoCase(text, needle) != std::string::npos;
}

inline bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
  // The length test must come first, or std::equal would read past the end of a shorter text.
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(),
                    [](char a, char b) { return LowerChar(a) == LowerChar(b); });
}

inline bool Contains(const std::string& text, const std::string& needle) {
  return text.find(needle) != std::string::npos;
}

inline bool EqualsNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && StartsWithNoCase(a, b);
}

}  // namespace zvl::chaintext
