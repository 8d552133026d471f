#pragma once
// The window in which a passphrase is typed, behind Ui::AskPassphrase of the program's QtUi
// (core/qt_ui.h): the PGP layer's "PGP Passphrase Entry" (QtPassphraseWindow,
// pgp/qt_passphrase_window.h); a QtUi built without one asks in a plain dialog with hidden
// typing.
#include <string>

namespace zvl {

class PassphraseWindow {
 public:
  virtual ~PassphraseWindow() = default;
  // Shows the directions and returns what was typed; empty when the window was cancelled.
  virtual std::string Ask(const std::string& directions) = 0;
};

}  // namespace zvl
