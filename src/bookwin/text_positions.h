#pragma once
// Caret and selection positions at the edge of the message widgets. The book keeps its texts
// with CR LF line ends in UTF-8 and counts positions in that text (a line break counts two);
// the Qt text boxes hold the same text with LF line ends and count UTF-16 units. These two
// conversions are the only place where the two counts meet.
#include <cstddef>
#include <string>

namespace zvl {

// The number of UTF-16 units of the UTF-8 character that begins with `lead`.
inline std::size_t Utf16Units(unsigned char lead) { return lead >= 0xF0 ? 2 : 1; }
inline bool Utf8Continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The widget position of the stored position `stored` in the CR LF text `text`. A position
// inside a CR LF pair or inside a character counts as the start of it.
inline std::size_t WidgetPosition(const std::string& text, std::size_t stored) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < text.size() && i < stored; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (Utf8Continuation(c)) continue;
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      if (i + 1 >= stored) break;
      continue;
    }
    units += Utf16Units(c);
  }
  return units;
}

// The stored position in the CR LF text `text` of the widget position `units`; past the end it
// is the text's length.
inline std::size_t StoredPosition(const std::string& text, std::size_t units) {
  std::size_t i = 0, seen = 0;
  while (i < text.size() && seen < units) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      i += 2;
      ++seen;
      continue;
    }
    ++i;
    while (i < text.size() && Utf8Continuation(static_cast<unsigned char>(text[i]))) ++i;
    seen += Utf16Units(c);
  }
  return i;
}

}  // namespace zvl
