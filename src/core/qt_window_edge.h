#pragma once
// The window edge every window shares: text between the logic's UTF-8 bytes and Qt, and
// twips (1/1440 inch, as placements are stored) to pixels and back. One DPI rule for all: the
// screen's logical horizontal DPI, 96 while the screen reports none. Header only, like
// qt_window_place.h, so the windows of every subsystem use it without linking the core's Qt
// glue.
#include <QString>
#include <QWidget>
#include <string>

#include "core/util_text.h"

namespace zvl {

inline QString Q(const std::string& s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
inline std::string U(const QString& s) { return s.toUtf8().toStdString(); }

// The line breaks of the program's texts (CR LF, or a lone CR) as a Qt text shows them.
inline QString Shown(const std::string& text) {
  return Q(ReplaceAll(ReplaceAll(text, "\r\n", "\n"), "\r", "\n"));
}

inline int LogicalDpi(const QWidget* w) {
  const int dpi = w->logicalDpiX();
  return dpi > 0 ? dpi : 96;
}
inline int TwipsToPx(const QWidget* w, double twips) {
  return static_cast<int>(twips * LogicalDpi(w) / 1440.0);
}
inline long PxToTwips(const QWidget* w, int px) {
  return static_cast<long>(px) * 1440 / LogicalDpi(w);
}

}  // namespace zvl
