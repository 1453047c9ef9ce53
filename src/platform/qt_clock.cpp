#include "platform/qt_clock.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace kestrune {

QtClock::QtClock() {
  timer_.start();
}

int64_t QtClock::nowMs() {
  return timer_.elapsed();
}

void QtClock::delay(int ms) {
  // Waits the full time asked for, measured in nanoseconds so that the many 1 ms waits
  // between request bytes do not each grow by a tick of the millisecond counter.
  const int64_t deadline = timer_.nsecsElapsed() + int64_t(ms) * 1000000;
  if (QCoreApplication::instance() == nullptr) {
    while (timer_.nsecsElapsed() < deadline) {
    }
    return;
  }
  QEventLoop loop;
  QTimer timer;
  timer.setTimerType(Qt::PreciseTimer);
  timer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
  while (true) {
    const int64_t remaining = deadline - timer_.nsecsElapsed();
    if (remaining <= 0) break;
    if (remaining >= 1000000) {
      // Sleep in the event loop: timers, clicks and the serial notifier run meanwhile.
      timer.start(static_cast<int>(remaining / 1000000));
      loop.exec();
    } else {
      // Less than a millisecond left: a timer cannot be that short, so let pending events
      // run and look again.
      QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
  }
  QCoreApplication::processEvents();
}

BusyWaitClock::BusyWaitClock() {
  timer_.start();
}

int64_t BusyWaitClock::nowMs() {
  return timer_.elapsed();
}

void BusyWaitClock::delay(int ms) {
  const int64_t deadline = timer_.nsecsElapsed() + int64_t(ms) * 1000000;
  while (timer_.nsecsElapsed() < deadline) QCoreApplication::processEvents();
}

}  // namespace kestrune
