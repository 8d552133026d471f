#include <QApplication>

#include "core/qt_ui.h"
#include "core/state.h"
#include "mainwin/frm_main.h"
#include "platform/qt_timer_backend.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  zvl::QtTimerBackend timers;
  zvl::QtUi ui;
  auto& st = zvl::St();
  st.timers = &timers;
  st.ui = &ui;
  st.pump = zvl::QtPumpEvents;

  zvl::frmMain main;
  main.show();
  return app.exec();
}
