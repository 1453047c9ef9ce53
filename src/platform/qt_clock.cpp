#include "platform/qt_clock.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <ctime>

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
  if (QCoreApplication::instance() != nullptr) {
    QEventLoop loop;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    // Sleep in the event loop, so timers, clicks and the serial notifier run meanwhile. The
    // loop wakes up to a millisecond late, so it hands over a little before the deadline.
    while (true) {
      const int64_t remainingMs = (deadline - timer_.nsecsElapsed()) / 1000000;
      if (remainingMs < 2) break;
      timer.start(static_cast<int>(remainingMs - 1));
      loop.exec();
    }
  }
  // The last stretch, under two milliseconds, is slept precisely without spinning.
  const int64_t remainingNs = deadline - timer_.nsecsElapsed();
  if (remainingNs > 0) {
    timespec ts{static_cast<time_t>(remainingNs / 1000000000),
                static_cast<long>(remainingNs % 1000000000)};
    while (nanosleep(&ts, &ts) != 0) {
    }
  }
  if (QCoreApplication::instance() != nullptr) QCoreApplication::processEvents();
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
