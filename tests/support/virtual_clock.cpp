#include "tests/support/virtual_clock.h"

#include <QCoreApplication>
#include <utility>

namespace kestrune::test {

namespace {

// Looks again every millisecond until its condition holds; a copy of its own each time, so that
// nothing is left over once it has run.
struct Watch {
  VirtualClock* clock;
  std::function<bool()> condition;
  std::function<void()> action;
  void operator()() const {
    if (condition())
      action();
    else
      clock->after(1, *this);
  }
};

}  // namespace

void VirtualClock::delay(int ms) {
  ++calls_;
  if (ms < 0) ms = 0;
  now_ += ms;
  delayed_ += ms;
  while (!actions_.empty() && actions_.begin()->first <= now_) {
    auto action = std::move(actions_.begin()->second);
    // Erased before the call, so an action that itself calls delay() is not run twice.
    actions_.erase(actions_.begin());
    action();
  }
  if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

void VirtualClock::when(std::function<bool()> condition, std::function<void()> action) {
  after(1, Watch{this, std::move(condition), std::move(action)});
}

}  // namespace kestrune::test
