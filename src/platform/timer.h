#pragma once
#include <functional>
#include <string>

#include "platform/timer_backend.h"

namespace zvl {

// A window timer in the toolkit's sense: an interval, an on/off switch, a Tag that window
// inboxes use for their command text, and a handler run on every tick. Setting Enabled or
// Interval restarts the count-down, so a handler that re-arms its timer gets a full interval.
class Timer {
 public:
  explicit Timer(TimerBackend* backend, std::function<void()> onTick = {});
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  void SetInterval(int ms);
  int Interval() const { return interval_; }
  void SetEnabled(bool on);
  bool Enabled() const { return enabled_; }

  // Called by the backend when the interval has run out.
  void Fire();

  std::string Tag;
  std::function<void()> OnTick;

 private:
  void Restart();
  TimerBackend* backend_;
  int interval_ = 0;
  bool enabled_ = false;
};

}  // namespace zvl
