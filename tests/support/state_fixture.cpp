/*
 * Points the global state at this fixture's fakes after a reset, and resets it again before they
 * are destroyed.
 */
#include "support/state_fixture.h"

namespace zvl::test {

StateFixture::StateFixture() : pump([this] { clock.AdvanceMs(10); }) {
  ResetState();
  auto& s = St();
  s.clock = &clock;
  s.timers = &clock;
  s.ui = &ui;
  s.pump = &pump;
  s.AppDir = dir.path();
  s.DataDir = dir.path();
}

StateFixture::~StateFixture() { ResetState(); }

}  // namespace zvl::test
