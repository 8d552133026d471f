#pragma once
// The wait of a window that must not apply settings while their section is busy: the timer
// tmrProgBusy, 1000 ms, off until a wait starts. Each tick asks IsSectionBusy for the section
// kept in the timer's Tag; the first tick that finds it free stops the timer and runs the
// window's retry. The wait has no limit and no message: it ends when the section frees or
// when the window stops it (Cancel, unload).
#include <functional>
#include <string>

#include "platform/timer.h"

namespace zvl {

class BusyWait {
 public:
  // `onFree` runs once per wait, after the timer has been switched off.
  BusyWait(TimerBackend* timers, std::function<void()> onFree);

  void Start(const std::string& section);
  void Stop();
  bool Waiting() const { return tmrProgBusy.Enabled(); }
  const std::string& Section() const { return tmrProgBusy.Tag; }

  Timer tmrProgBusy;

 private:
  void Tick();
  std::function<void()> onFree_;
};

}  // namespace zvl
