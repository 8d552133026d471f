#pragma once
#include <memory>

#include "core/state.h"
#include "platform/manual_clock.h"
#include "support/fake_event_pump.h"
#include "support/fake_settings_checker.h"
#include "support/scripted_ui.h"
#include "support/temp_dir.h"

namespace zvl::test {

// A fresh program state wired to a manual clock (which also drives the timers),
// a scripted Ui and a private temporary folder. The pump advances the clock by 10 ms,
// so a wait loop that pumps events always makes progress; a test gives it other work
// through pump.onPump and pump.onWait.
class StateFixture {
 public:
  StateFixture();
  ~StateFixture();
  ManualClock clock;
  ScriptedUi ui;
  TempDir dir;
  FakeEventPump pump;
  // Not installed until a test gives it an answer (checker.Install).
  FakeSettingsChecker checker;
};

}  // namespace zvl::test
