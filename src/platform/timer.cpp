/*
 * Passes a timer's settings to its backend: both setters end in Restart, which starts or stops the
 * count-down, and the backend's ticks come back through Fire.
 */
#include "platform/timer.h"

namespace zvl {

Timer::Timer(TimerBackend* backend, std::function<void()> onTick)
    : OnTick(std::move(onTick)), backend_(backend) {}

Timer::~Timer() {
  if (backend_) backend_->Stop(this);
}

void Timer::SetInterval(int ms) {
  interval_ = ms < 0 ? 0 : ms;
  Restart();
}

void Timer::SetEnabled(bool on) {
  enabled_ = on;
  Restart();
}

void Timer::Restart() {
  if (!backend_) return;
  // An interval of 0 stops the timer even while it is enabled.
  if (enabled_ && interval_ > 0)
    backend_->Start(this, interval_);
  else
    backend_->Stop(this);
}

void Timer::Fire() {
  if (enabled_ && OnTick) OnTick();
}

}  // namespace zvl
