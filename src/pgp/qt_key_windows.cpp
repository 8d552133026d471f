/*
 * Builds each key window for one call and blocks in exec() until it closes; the caller's model
 * outlives it.
 */
#include "pgp/qt_key_windows.h"

#include <QApplication>

#include "pgp/frm_key_ring.h"
#include "pgp/frm_keys.h"

namespace zvl {

void QtKeyWindows::ShowKeyRing(KeyRingModel& model) {
  frmKeyRing window(model, QApplication::activeWindow());
  window.exec();
}

void QtKeyWindows::ShowKeyChooser(KeyChooserModel& model) {
  frmKeys window(model, QApplication::activeWindow());
  window.exec();
}

}  // namespace zvl
