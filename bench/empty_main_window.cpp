// The yardstick of the start-up benchmark: an empty Qt main window, as large as ZVL2's main
// window on its first start, shown at once.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.resize(800, 560);
  window.show();
  return app.exec();
}
