#pragma once
// Key windows for tests: `ring` and `chooser` play the user on the shown model (unset: the
// window is closed at once); the counts say how often each was shown.
#include <functional>

#include "pgp/key_choice.h"
#include "pgp/key_chooser.h"
#include "pgp/key_windows.h"

namespace zvl::test {

class FakeKeyWindows final : public KeyWindows {
 public:
  std::function<void(KeyRingModel&)> ring;
  std::function<void(KeyChooserModel&)> chooser;
  int ringShown = 0, chooserShown = 0;

  void ShowKeyRing(KeyRingModel& model) override {
    ++ringShown;
    if (ring) ring(model);
  }
  void ShowKeyChooser(KeyChooserModel& model) override {
    ++chooserShown;
    if (chooser) chooser(model);
  }
};

}  // namespace zvl::test
