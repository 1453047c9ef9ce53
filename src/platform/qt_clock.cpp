#include "platform/qt_clock.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace kestrune {

QtClock::QtClock() { timer_.start(); }

int64_t QtClock::nowMs() { return timer_.elapsed(); }

void QtClock::delay(int ms) {
  // The wait ends once the counter has passed the deadline, as a drive expects.
  const int64_t deadline = nowMs() + ms;
  if (QCoreApplication::instance() == nullptr) {
    while (nowMs() <= deadline) {
    }
    return;
  }
  QEventLoop loop;
  QTimer timer;
  timer.setTimerType(Qt::PreciseTimer);
  timer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
  while (true) {
    const int64_t now = nowMs();
    if (now > deadline) break;
    timer.start(static_cast<int>(deadline - now + 1));
    loop.exec();
  }
  // Events that fell due exactly at the deadline still get their turn.
  QCoreApplication::processEvents();
}

BusyWaitClock::BusyWaitClock() { timer_.start(); }

int64_t BusyWaitClock::nowMs() { return timer_.elapsed(); }

void BusyWaitClock::delay(int ms) {
  const int64_t deadline = nowMs() + ms;
  while (nowMs() <= deadline) QCoreApplication::processEvents();
}

}  // namespace kestrune
