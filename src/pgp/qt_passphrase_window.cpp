/*
 * Passes each question to frmPass and returns its answer unchanged.
 */
#include "pgp/qt_passphrase_window.h"

#include "pgp/frm_pass.h"

namespace zvl {

std::string QtPassphraseWindow::Ask(const std::string& directions) {
  return frmPass::Ask(directions);
}

}  // namespace zvl
