#include "mainwin/frm_main.h"

namespace zvl {

frmMain::frmMain(QWidget* parent) : QMainWindow(parent) {
  setObjectName("frmMain");
  setWindowTitle("Zorvel");
  resize(800, 560);
}

}  // namespace zvl
