#pragma once
// Time as the drive link sees it: a millisecond counter and a wait that keeps windows alive.

#include <cstdint>

namespace kestrune {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual int64_t nowMs() = 0;
  // Waits ms milliseconds, processing pending window events meanwhile,
  // so timers, clicks and repaints run during the wait. The real clock runs none in a wait
  // under 2 ms, the gap between two bytes of one request; they run in the next longer wait.
  virtual void delay(int ms) = 0;
};

}  // namespace kestrune
