#pragma once
#include <QMainWindow>

namespace zvl {

// The main window: the start-up window, host of the log, queue and explorer panels.
class frmMain : public QMainWindow {
  Q_OBJECT
 public:
  explicit frmMain(QWidget* parent = nullptr);
};

}  // namespace zvl
