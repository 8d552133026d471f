#pragma once

namespace zvl {

class Timer;

// Drives Timer objects: the Qt event loop in the program, a ManualClock in tests.
class TimerBackend {
 public:
  virtual ~TimerBackend() = default;
  // (Re)starts the count-down of a periodic timer; the backend calls timer->Fire() every `ms`.
  virtual void Start(Timer* timer, int ms) = 0;
  virtual void Stop(Timer* timer) = 0;
};

}  // namespace zvl
