#pragma once
// A clock for tests: delay() advances time at once, runs the actions that fell due and
// processes pending events once, so a test can inject a click in the middle of an exchange.

#include <functional>
#include <map>

#include "platform/clock.h"

namespace kestrune::test {

class VirtualClock final : public Clock {
 public:
  int64_t nowMs() override { return now_; }
  void delay(int ms) override;

  // Runs `action` during the first delay that reaches time `atMs`.
  void at(int64_t atMs, std::function<void()> action) { actions_.emplace(atMs, std::move(action)); }
  // Runs `action` during the delay after the current time passes by `afterMs`.
  void after(int64_t afterMs, std::function<void()> action) {
    at(now_ + afterMs, std::move(action));
  }
  void advance(int64_t ms) { now_ += ms; }
  // Runs `action` once, during the first delay after `condition` holds: it looks every
  // millisecond of this clock's time, from the next one on.
  void when(std::function<bool()> condition, std::function<void()> action);

  int64_t totalDelayed() const { return delayed_; }
  int delayCalls() const { return calls_; }

 private:
  int64_t now_ = 1000;
  int64_t delayed_ = 0;
  int calls_ = 0;
  std::multimap<int64_t, std::function<void()>> actions_;
};

}  // namespace kestrune::test
