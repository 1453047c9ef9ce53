/*
 * Runs due actions earliest first, with the time already advanced, including those a running
 * action adds.
 */
#include "tests/support/virtual_clock.h"

#include <QCoreApplication>

namespace kestrune::test {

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

}  // namespace kestrune::test
