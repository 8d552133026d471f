#pragma once
#include <QObject>
#include <QTimer>
#include <map>
#include <memory>

#include "platform/event_pump.h"
#include "platform/timer_backend.h"

namespace zvl {

// Runs Timer objects on the Qt event loop.
class QtTimerBackend : public TimerBackend {
 public:
  void Start(Timer* timer, int ms) override;
  void Stop(Timer* timer) override;

 private:
  std::map<Timer*, std::unique_ptr<QTimer>> timers_;
};

// The program's event pump: the Qt event loop.
class QtEventPump final : public EventPump {
 public:
  // Lets pending window events run (the toolkit's DoEvents).
  void Pump() override;
  // Lets events run, waiting up to a few milliseconds for one when none is pending.
  void Wait() override;
};

}  // namespace zvl
