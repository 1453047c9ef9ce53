#pragma once
#include <QElapsedTimer>

#include "platform/clock.h"

namespace kestrune {

// The real millisecond counter. delay() sleeps in a nested event loop until shortly before the
// deadline and sleeps the rest precisely, so windows stay alive, no core spins and the drive
// sees the waits it is owed, not a millisecond more.
class QtClock final : public Clock {
 public:
  // Waits shorter than this run no events: they are the gaps between the bytes of one request,
  // and a repaint or a timer tick handled there would hold the line in the middle of a request,
  // which the drive takes as an abandoned one. Pending events run in the next, longer wait.
  static constexpr int kShortestEventWaitMs = 2;

  // A wait that starts at most this long after the previous one was due to end is measured
  // from that end, not from its own start: the waits of an exchange then keep the drive's
  // schedule, and waking late (tens of microseconds on a busy machine) and the few microseconds
  // between two waits do not add up over the eleven waits of every exchange. No wait is shorter
  // than asked by more than this; after anything longer in between, a wait starts afresh.
  static constexpr int64_t kOnScheduleNs = 200000;

  // Whether the waits run the thread's pending events. A thread that serves only a serial line
  // (one port of the command-line program) has no window to keep alive and nothing that posts
  // it events: its waits sleep straight to their deadlines, one wake-up each, with the same
  // schedule.
  enum class Events { Run, None };

  explicit QtClock(Events events = Events::Run);
  int64_t nowMs() override;
  void delay(int ms) override;
  void pause(int ms) override;

 private:
  QElapsedTimer timer_;
  Events events_;
  int64_t lastDeadlineNs_ = 0;  // when the last wait was due to end
};

// A clock that spins on the counter while processing events: the naive wait, kept only so the
// link benchmark can compare against it.
class BusyWaitClock final : public Clock {
 public:
  BusyWaitClock();
  int64_t nowMs() override;
  void delay(int ms) override;

 private:
  QElapsedTimer timer_;
};

}  // namespace kestrune
