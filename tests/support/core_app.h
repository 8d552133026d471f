#pragma once
// The one QCoreApplication of a test program that needs an event loop (sockets, timers).
#include <QCoreApplication>

namespace zvl::test {

// Made on first use, kept until the program ends; a test program that made its own keeps it.
inline QCoreApplication& CoreApp() {
  static int argc = 1;
  static char name[] = "test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* app = QCoreApplication::instance() ? QCoreApplication::instance()
                                                              : new QCoreApplication(argc, argv);
  return *app;
}

}  // namespace zvl::test
