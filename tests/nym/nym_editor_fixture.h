#pragma once
// A nym book window model on a manual clock with a scripted host: the host's pump feeds the
// pool the way mouse moves and keys do while Replace Passphrases waits.
#include <functional>
#include <string>

#include "core/state.h"
#include "nym/nym_editor.h"
#include "support/state_fixture.h"

namespace zvl::test {

struct ScriptedNymHost : NymEditorHost {
  std::function<void()> onPump;
  int pumps = 0;
  std::string secret;
  void PumpEvents() override {
    ++pumps;
    if (onPump) onPump();
  }
  void SetSecretClipboard(const std::string& text) override { secret = text; }
};

class NymEditorFixture : public StateFixture {
 public:
  NymEditorFixture() {
    for (int n : {74, 75, 76, 95, 96, 127, 129, 130, 134, 135, 136, 137, 255, 274, 398})
      St().LangText[n] = "L" + std::to_string(n);
    editor.host = &host;
    editor.LoadBlockControls();
  }
  // One key press a few milliseconds after the last; keys alternate so none repeats.
  void Key(int code) {
    clock.AdvanceMs(step_ = step_ == 7 ? 13 : 7);
    editor.GatherKey(code);
  }
  void Fill(int values) {
    while (editor.pool.Count() < values) Key(++presses_ % 2 ? 65 : 66);
  }

  NymEditor editor;
  ScriptedNymHost host;

 private:
  int step_ = 7;
  int presses_ = 0;
};

}  // namespace zvl::test
