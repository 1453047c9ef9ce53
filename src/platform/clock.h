#pragma once
// Time as the drive link sees it: a millisecond counter and a wait that keeps windows alive.

#include <cstdint>

namespace kestrune {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual int64_t nowMs() = 0;
  // Waits ms milliseconds, processing pending window events meanwhile,
  // so timers, clicks and repaints run during the wait.
  virtual void delay(int ms) = 0;
};

}  // namespace kestrune
