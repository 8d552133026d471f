#pragma once
// Lets window events run while logic waits: the program's event loop (QtEventPump in
// platform/qt_timer_backend.h), the null pump where there is none (tests without windows, a
// program before its loop exists), a scripted pump in tests (tests/support/fake_event_pump.h).

namespace zvl {

class EventPump {
 public:
  virtual ~EventPump() = default;
  // Lets pending events run.
  virtual void Pump() = 0;
  // For wait loops: lets events run and, when none are pending, sleeps briefly until one
  // comes, so a long wait does not spin a processor. A pump that cannot wait just pumps.
  virtual void Wait() { Pump(); }
  // False when pumping runs nothing: a wait for work that events would do never ends, so the
  // caller must not start one.
  virtual bool RunsEvents() const { return true; }
};

class NoEventPump final : public EventPump {
 public:
  void Pump() override {}
  bool RunsEvents() const override { return false; }
};

// The one null pump; it holds nothing, so it can be shared.
inline EventPump& NullEventPump() {
  static NoEventPump none;
  return none;
}

}  // namespace zvl
