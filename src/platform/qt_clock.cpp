#include "platform/qt_clock.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <cerrno>
#include <ctime>

#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace kestrune {

namespace {

constexpr int64_t kNsPerMs = 1000000;

int64_t monotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Linux lets a sleeping thread wake up to 50 microseconds late by default, so that wake-ups can
// be merged; eleven waits to an exchange make that a third of a percent on every sequence. The
// waits of the link are few and short, so each thread that waits asks for exact wake-ups.
void askForExactWakeUps() {
#ifdef __linux__
  thread_local bool asked = false;
  if (asked) return;
  asked = true;
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);  // 1 ns; 0 would restore the default
#endif
}

// Sleeps to an absolute time on the monotonic clock, so the time spent computing the sleep and
// a signal in the middle of it cost nothing.
void sleepUntil(int64_t deadlineNs) {
  const timespec ts{static_cast<time_t>(deadlineNs / 1000000000),
                    static_cast<long>(deadlineNs % 1000000000)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
  }
}

// Runs events until a millisecond or two before the deadline, at least once. The timer can
// wake up to a millisecond late, so it hands over early and the caller sleeps the rest. Each
// pass blocks until an event came and ran; the timer's own tick is such an event, so no loop
// has to be told to quit, which would cost a write and a read of the dispatcher's wake-up
// descriptor on every wait.
void runEventsUntil(int64_t deadlineNs) {
  QTimer timer;
  timer.setTimerType(Qt::PreciseTimer);
  timer.setSingleShot(true);
  bool ran = false;
  while (true) {
    const int64_t remainingMs = (deadlineNs - monotonicNs()) / kNsPerMs;
    if (remainingMs < 2) break;
    if (!timer.isActive()) timer.start(static_cast<int>(remainingMs - 1));
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    ran = true;
  }
  if (!ran) QCoreApplication::processEvents();
}

}  // namespace

QtClock::QtClock(Events events) : events_(events) {
  timer_.start();
}

int64_t QtClock::nowMs() {
  return timer_.elapsed();
}

void QtClock::delay(int ms) {
  askForExactWakeUps();
  // Counted in nanoseconds, so that the many 1 ms waits between request bytes do not each grow
  // by a tick of the millisecond counter.
  const int64_t now = monotonicNs();
  const bool onSchedule = now >= lastDeadlineNs_ && now - lastDeadlineNs_ <= kOnScheduleNs;
  const int64_t deadline = (onSchedule ? lastDeadlineNs_ : now) + int64_t(ms) * kNsPerMs;
  if (events_ == Events::Run && ms >= kShortestEventWaitMs &&
      QCoreApplication::instance() != nullptr)
    runEventsUntil(deadline);
  // The events ran before the deadline, not after it: the last stretch, under two milliseconds,
  // is slept precisely without spinning and the wait ends on time.
  sleepUntil(deadline);
  lastDeadlineNs_ = deadline;
}

void QtClock::pause(int ms) {
  if (ms < kShortestEventWaitMs || QCoreApplication::instance() == nullptr) {
    delay(ms);
    return;
  }
  // A coarse timer: the system may end the wait a little late, with other wake-ups.
  QEventLoop loop;
  QTimer timer;
  timer.setTimerType(Qt::CoarseTimer);
  timer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
  timer.start(ms);
  loop.exec();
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
