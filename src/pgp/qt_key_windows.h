#pragma once
#include "pgp/key_windows.h"

namespace zvl {

// The key windows as the program shows them: frmKeyRing and frmKeys, modal over the active
// window.
class QtKeyWindows final : public KeyWindows {
 public:
  void ShowKeyRing(KeyRingModel& model) override;
  void ShowKeyChooser(KeyChooserModel& model) override;
};

}  // namespace zvl
