// The real clock's waits: which of them run events, and that they keep their length. Only lower
// bounds on time are checked, which hold however busy the machine is.
#include "platform/qt_clock.h"

#include <gtest/gtest.h>
#include <sys/prctl.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <thread>

namespace kestrune {
namespace {

TEST(QtClock, AWaitBetweenRequestBytesRunsNoEventsALongerWaitDoes) {
  QtClock clock;
  int ran = 0;
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [&ran] { ++ran; }, Qt::QueuedConnection);
  clock.delay(1);
  EXPECT_EQ(ran, 0) << "an event ran between two bytes of a request";
  clock.delay(QtClock::kShortestEventWaitMs);
  EXPECT_EQ(ran, 1);
}

// A thread that serves only a serial line waits without running events, however long it waits.
TEST(QtClock, ALineThreadsClockRunsNoEventsInAnyWait) {
  QtClock clock(QtClock::Events::None);
  int ran = 0;
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [&ran] { ++ran; }, Qt::QueuedConnection);
  QElapsedTimer waited;
  waited.start();
  clock.delay(5 * QtClock::kShortestEventWaitMs);
  EXPECT_GE(waited.nsecsElapsed(), 5 * QtClock::kShortestEventWaitMs * int64_t(1000000));
  EXPECT_EQ(ran, 0);
  QCoreApplication::processEvents();
  EXPECT_EQ(ran, 1);
}

TEST(QtClock, WaitsInARowLastTheirSumAndEachNearlyItsOwnLength) {
  QtClock clock;
  const int waits[] = {1, 1, 1, 1, 1, 1, 1, 1, 3, 2};
  int64_t sumNs = 0;
  QElapsedTimer all;
  all.start();
  for (int ms : waits) {
    QElapsedTimer one;
    one.start();
    clock.delay(ms);
    sumNs += ms * int64_t(1000000);
    EXPECT_GE(one.nsecsElapsed(), ms * int64_t(1000000) - QtClock::kOnScheduleNs) << ms;
  }
  EXPECT_GE(all.nsecsElapsed(), sumNs);
}

// A pause only a person watches runs events all through and lasts its length within the 5 % a
// coarse timer may round it by.
TEST(QtClock, APauseRunsEventsAndLastsAboutItsLength) {
  QtClock clock;
  int ran = 0;
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [&ran] { ++ran; }, Qt::QueuedConnection);
  QElapsedTimer waited;
  waited.start();
  clock.pause(40);
  EXPECT_EQ(ran, 1);
  EXPECT_GE(waited.elapsed(), 38);
}

TEST(QtClock, TheThreadThatWaitsAsksForExactWakeUps) {
  int slack = -1;
  std::thread waiter([&slack] {
    QtClock clock;
    clock.delay(1);
    slack = prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0);
  });
  waiter.join();
  EXPECT_EQ(slack, 1);
}

}  // namespace
}  // namespace kestrune
