#pragma once
// The key windows ChooseKey shows modally over their models: the key ring window of the PGP
// library back end and the key chooser of our pgp program's. The program installs
// QtKeyWindows (qt_key_windows.h) in St().pgp.keyWindows; without it nothing is shown and
// nothing is chosen. Tests use FakeKeyWindows (tests/support/fake_key_windows.h).

namespace zvl {

class KeyRingModel;
class KeyChooserModel;

class KeyWindows {
 public:
  virtual ~KeyWindows() = default;
  // Both return when the window is closed.
  virtual void ShowKeyRing(KeyRingModel& model) = 0;
  virtual void ShowKeyChooser(KeyChooserModel& model) = 0;
};

class NoKeyWindows final : public KeyWindows {
 public:
  void ShowKeyRing(KeyRingModel&) override {}
  void ShowKeyChooser(KeyChooserModel&) override {}
};

// The one null object; it keeps nothing, so it can be shared.
inline KeyWindows& NullKeyWindows() {
  static NoKeyWindows none;
  return none;
}

}  // namespace zvl
