#pragma once
// Views for tests of the window models: they count what a model asks of its window.
#include "core/timed_msgbox.h"
#include "pgp/key_choice.h"
#include "pgp/key_chooser.h"

namespace zvl::test {

class FakeTimedBoxView final : public TimedBoxModel::View {
 public:
  int refreshes = 0, hides = 0;
  void Refresh() override { ++refreshes; }
  void Hide() override { ++hides; }
};

class FakeKeyRingView final : public KeyRingModel::View {
 public:
  int refreshes = 0, hides = 0, beeps = 0, listFocused = 0;
  void Refresh() override { ++refreshes; }
  void Hide() override { ++hides; }
  void Beep() override { ++beeps; }
  void FocusList() override { ++listFocused; }
};

class FakeKeyChooserView final : public KeyChooserModel::View {
 public:
  int refreshes = 0, hides = 0, comboFocused = 0;
  void Refresh() override { ++refreshes; }
  void Hide() override { ++hides; }
  void FocusCombo() override { ++comboFocused; }
};

}  // namespace zvl::test
