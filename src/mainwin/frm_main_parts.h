#pragma once
// Helpers the main window's source files share (not for other windows).
#include <QWidget>
#include <functional>

#include "core/qt_window_edge.h"

namespace zvl::mainwin_ui {

// A tab page whose children stand where the main window's layout puts them: it tells the
// window when its size changes.
class PanelWidget : public QWidget {
 public:
  explicit PanelWidget(std::function<void()> onResize) : onResize_(std::move(onResize)) {}

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    if (onResize_) onResize_();
  }

 private:
  std::function<void()> onResize_;
};

}  // namespace zvl::mainwin_ui
