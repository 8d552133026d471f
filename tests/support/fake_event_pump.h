#pragma once
// An event pump for tests: runs what the test gives it (deliver a scripted server's reply,
// advance a manual clock, press a window's button) and installs itself as St().pump while it
// lives. On destruction the pump it replaced comes back, unless the state was reset meanwhile.
#include <functional>
#include <utility>

#include "core/state.h"
#include "platform/event_pump.h"

namespace zvl::test {

class FakeEventPump final : public EventPump {
 public:
  // `onPump` empty: pumping runs nothing (RunsEvents() is false). `onWait` empty: a wait pumps.
  explicit FakeEventPump(std::function<void()> pump = {}, std::function<void()> wait = {})
      : onPump(std::move(pump)), onWait(std::move(wait)), before_(St().pump) {
    St().pump = this;
  }
  ~FakeEventPump() override {
    if (St().pump == this) St().pump = before_;
  }
  FakeEventPump(const FakeEventPump&) = delete;
  FakeEventPump& operator=(const FakeEventPump&) = delete;

  void Pump() override {
    ++pumps;
    if (onPump) onPump();
  }
  void Wait() override {
    if (!onWait) return Pump();
    ++waits;
    onWait();
  }
  bool RunsEvents() const override { return static_cast<bool>(onPump); }

  std::function<void()> onPump;
  std::function<void()> onWait;
  int pumps = 0;
  int waits = 0;

 private:
  EventPump* before_;
};

}  // namespace zvl::test
