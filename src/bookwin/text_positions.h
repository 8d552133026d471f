#pragma once
// Caret and selection positions of the book window's text boxes. The book keeps its texts with
// CR LF line ends and counts a position as a byte offset into that text, so a line break is two
// positions, as every stored position, limit and search result of the book counts it. The Qt
// boxes show the same text with LF alone and count UTF-16 units. These two functions are the one
// conversion between them, used at the widget's edge only.
#include <cstddef>
#include <string>

namespace zvl {

// The widget position of byte offset `pos` of the CR LF text `text` (clamped to its end). An
// offset inside a CR LF pair or inside a UTF-8 character maps to the widget position before it.
inline std::size_t WidgetPosition(const std::string& text, std::size_t pos) {
  if (pos > text.size()) pos = text.size();
  std::size_t widget = 0;
  for (std::size_t i = 0; i < pos;) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    std::size_t len = 1, units = 1;
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
      len = 2;
    else if (c >= 0xF0)
      len = 4, units = 2;  // outside the BMP: a surrogate pair
    else if (c >= 0xE0)
      len = 3;
    else if (c >= 0xC0)
      len = 2;
    if (i + len > pos) break;
    i += len;
    widget += units;
  }
  return widget;
}

// The byte offset into the CR LF text `text` of widget position `widget` (clamped to its end).
inline std::size_t DocumentPosition(const std::string& text, std::size_t widget) {
  std::size_t i = 0, at = 0;
  while (i < text.size() && at < widget) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    std::size_t len = 1, units = 1;
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
      len = 2;
    else if (c >= 0xF0)
      len = 4, units = 2;
    else if (c >= 0xE0)
      len = 3;
    else if (c >= 0xC0)
      len = 2;
    if (at + units > widget) break;
    i += len;
    at += units;
  }
  return i > text.size() ? text.size() : i;
}

}  // namespace zvl
