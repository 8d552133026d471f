#pragma once
#include <chrono>

namespace zvl {

using TimePoint = std::chrono::system_clock::time_point;

// The one source of "now". The program reads it through SafeNow; tests swap in a ManualClock.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual TimePoint Now() const = 0;
};

class SystemClock : public Clock {
 public:
  TimePoint Now() const override { return std::chrono::system_clock::now(); }
};

}  // namespace zvl
