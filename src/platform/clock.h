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
  // A wait only a person watches, such as a lamp's dark time: as delay, but it may end a few
  // milliseconds late, so the real clock lets the system wake the program once for it, together
  // with other timers, rather than twice for a precise end.
  virtual void pause(int ms) { delay(ms); }
};

}  // namespace kestrune
