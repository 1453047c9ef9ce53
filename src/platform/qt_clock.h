#pragma once
#include <QElapsedTimer>

#include "platform/clock.h"

namespace kestrune {

// The real millisecond counter. delay() sleeps in a nested event loop until the deadline, so
// windows stay alive and no core spins.
class QtClock final : public Clock {
 public:
  QtClock();
  int64_t nowMs() override;
  void delay(int ms) override;

 private:
  QElapsedTimer timer_;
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
