#include "tests/support/virtual_clock.h"

#include <QCoreApplication>

namespace kestrune::test {

void VirtualClock::delay(int ms) {
  ++calls_;
  if (ms < 0) ms = 0;
  // Like the real wait, it ends once the counter has passed the deadline.
  now_ += ms + 1;
  delayed_ += ms + 1;
  while (!actions_.empty() && actions_.begin()->first <= now_) {
    auto action = std::move(actions_.begin()->second);
    actions_.erase(actions_.begin());
    action();
  }
  if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

}  // namespace kestrune::test
