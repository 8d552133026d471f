#pragma once
#include <memory>

#include "core/state.h"
#include "platform/manual_clock.h"
#include "support/scripted_ui.h"
#include "support/temp_dir.h"

namespace zvl::test {

// A fresh program state wired to a manual clock (which also drives the timers),
// a scripted Ui and a private temporary folder. The pump advances the clock by 10 ms,
// so a wait loop that pumps events always makes progress.
class StateFixture {
 public:
  StateFixture();
  ~StateFixture();
  ManualClock clock;
  ScriptedUi ui;
  TempDir dir;
};

}  // namespace zvl::test
