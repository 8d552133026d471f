/*
 * Keeps a simulated time and a table of timers keyed by address. Advance steps from one due timer
 * to the next, setting the time to each due moment before firing, so a handler reads its own due
 * time as now.
 */
#include "platform/manual_clock.h"

namespace zvl {

ManualClock::ManualClock(TimePoint start) : now_(start) {}

void ManualClock::Start(Timer* timer, int ms) {
  timers_[timer] = Entry{now_ + std::chrono::milliseconds(ms), ms};
}

void ManualClock::Stop(Timer* timer) { timers_.erase(timer); }

bool ManualClock::IsRunning(const Timer* timer) const {
  return timers_.count(const_cast<Timer*>(timer)) != 0;
}

void ManualClock::Advance(std::chrono::milliseconds ms) {
  const TimePoint end = now_ + ms;
  for (;;) {
    Timer* next = nullptr;
    TimePoint due = end;
    // A timer due exactly at the end still fires.
    for (auto& [t, e] : timers_)
      if (e.due <= due) {
        due = e.due;
        next = t;
      }
    if (!next) break;
    now_ = due;
    // Reschedule before the tick: the handler may stop, restart or destroy the timer.
    timers_[next].due = due + std::chrono::milliseconds(timers_[next].interval);
    next->Fire();
  }
  now_ = end;
}

}  // namespace zvl
