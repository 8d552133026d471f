#pragma once
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPoint>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include "core/qt_window_edge.h"

// Header only: the windows of every subsystem use these without linking the core's Qt glue.
namespace zvl {

// Moves `w` to its stored place `at` (pixels). A place outside the primary screen's free area
// (saved on a screen that is gone, or a larger desktop) becomes that area's top left, so the
// window can still be reached.
inline void MoveToStoredPlace(QWidget* w, QPoint at) {
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect area = screen->availableGeometry();
    if (!area.contains(at)) at = area.topLeft();
  }
  w->move(at);
}

// The shift argument the function-key handling takes: 1 while Shift, Ctrl or Alt is held
// (the window then keeps the key), else 0.
inline int HeldShift(const QKeyEvent* event) {
  const auto held = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
  return (event->modifiers() & held) ? 1 : 0;
}

}  // namespace zvl
