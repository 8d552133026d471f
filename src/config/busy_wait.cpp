/*
 * Polls a busy section once a second and calls back when it is free; the timer's Tag carries the
 * section name from Start to Tick.
 */
#include "config/busy_wait.h"

#include "pgp/busy_checks.h"

namespace zvl {

namespace {
constexpr int kBusyIntervalMs = 1000;
}

BusyWait::BusyWait(TimerBackend* timers, std::function<void()> onFree)
    : tmrProgBusy(timers), onFree_(std::move(onFree)) {
  tmrProgBusy.SetInterval(kBusyIntervalMs);
  tmrProgBusy.OnTick = [this] { Tick(); };
}

void BusyWait::Start(const std::string& section) {
  tmrProgBusy.Tag = section;
  tmrProgBusy.SetEnabled(true);
}

void BusyWait::Stop() { tmrProgBusy.SetEnabled(false); }

void BusyWait::Tick() {
  if (IsSectionBusy(tmrProgBusy.Tag)) return;
  // Switched off before the callback, since the callback may call Start again; the other order
  // would cancel that new wait.
  tmrProgBusy.SetEnabled(false);
  if (onFree_) onFree_();
}

}  // namespace zvl
