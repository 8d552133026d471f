/*
 * Drives each Timer with a QTimer of its own, kept from its first Start until Stop, and runs the
 * Qt event loop for code that has to wait.
 */
#include "platform/qt_timer_backend.h"

#include <QCoreApplication>
#include <QEventLoop>

#include "platform/timer.h"

namespace zvl {

void QtTimerBackend::Start(Timer* timer, int ms) {
  auto& q = timers_[timer];
  if (!q) {
    q = std::make_unique<QTimer>();
    // Connected only on creation, so a restart does not make one timeout fire twice.
    QObject::connect(q.get(), &QTimer::timeout, [timer] { timer->Fire(); });
  }
  q->start(ms);
}

void QtTimerBackend::Stop(Timer* timer) {
  auto it = timers_.find(timer);
  if (it == timers_.end()) return;
  it->second->stop();
  // A handler may stop its own timer from inside the timeout signal: delete later.
  it->second.release()->deleteLater();
  timers_.erase(it);
}

void QtEventPump::Pump() { QCoreApplication::processEvents(QEventLoop::AllEvents, 50); }

void QtEventPump::Wait() {
  QEventLoop loop;
  // Only this shot ends the loop; earlier events are handled without cutting the wait short.
  QTimer::singleShot(5, &loop, &QEventLoop::quit);
  loop.exec(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

}  // namespace zvl
