#pragma once
#include <map>

#include "platform/clock.h"
#include "platform/timer.h"
#include "platform/timer_backend.h"

namespace zvl {

// A clock that only moves when told to, and drives every timer registered with it.
// Tests use it for the scheduler, window inboxes, count-downs and time-outs.
class ManualClock : public Clock, public TimerBackend {
 public:
  explicit ManualClock(TimePoint start = TimePoint{});
  TimePoint Now() const override { return now_; }
  void Set(TimePoint t) { now_ = t; }

  // Moves time forward, firing each due timer in order of its due time.
  void Advance(std::chrono::milliseconds ms);
  void AdvanceMs(long long ms) { Advance(std::chrono::milliseconds(ms)); }

  void Start(Timer* timer, int ms) override;
  void Stop(Timer* timer) override;
  bool IsRunning(const Timer* timer) const;

 private:
  struct Entry {
    TimePoint due;
    int interval;
  };
  TimePoint now_;
  std::map<Timer*, Entry> timers_;
};

}  // namespace zvl
