// The capture loop against the simulated drive on the virtual clock: one cycle per tick with the
// drive marked busy, no cycle inside a running one, the owner's say before each cycle, the timer
// stopped before a failure is told, and nothing sent once the owner has gone.
#include "traces/capture_loop.h"

#include <gtest/gtest.h>

#include <QTimer>
#include <memory>
#include <optional>
#include <vector>

#include "link/registers.h"
#include "tests/support/drive_rig.h"

namespace kestrune {
namespace {

class Loop : public ::testing::Test {
 protected:
  void SetUp() override {
    rig.drive.setReg(reg::kTraceTimeCode, 1);
    traces.traceTimeCode = 1;
    CaptureLoop::Run run;
    run.mayCapture = [this] { return mayCapture; };
    run.options = [this] {
      CaptureOptions o;
      // Seen after every successful poll: how the drive is marked while the cycle runs.
      o.stopRequested = [this](CapturePoint) {
        idleDuringCycle.push_back(rig.link.state().DriveIdle);
        return stopAt;
      };
      return o;
    };
    run.gone = [this] { return gone; };
    run.ended = [this](CaptureOutcome outcome) {
      ended.push_back(outcome);
      activeWhenTold.push_back(loop->active());
    };
    loop->setRun(run);
  }
  int arms() const { return rig.count(6, reg::kCaptureArm); }

  test::DriveRig rig;
  TraceState traces;
  std::unique_ptr<CaptureLoop> loop =
      std::make_unique<CaptureLoop>(rig.link, traces, QStringLiteral("Timer1"));
  bool mayCapture = true;
  bool stopAt = false;
  bool gone = false;
  std::vector<bool> idleDuringCycle;
  std::vector<CaptureOutcome> ended;
  std::vector<bool> activeWhenTold;
};

TEST_F(Loop, TimerTicksEvery50msUnderItsName) {
  QTimer* timer = loop->findChild<QTimer*>("Timer1");
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(timer->interval(), 50);
  EXPECT_FALSE(loop->active());
  loop->start();
  EXPECT_TRUE(loop->active());
  loop->stop();
  EXPECT_FALSE(loop->active());
  EXPECT_TRUE(rig.requests().empty());
}

TEST_F(Loop, TickRunsOneCycleWithTheDriveMarkedBusy) {
  loop->start();
  loop->tick();
  EXPECT_EQ(arms(), 1);
  EXPECT_EQ(rig.count(3, 806), 1);
  EXPECT_EQ(ended, std::vector{CaptureOutcome::Decoded});
  EXPECT_EQ(traces.captureWords, rig.drive.buffer());
  ASSERT_FALSE(idleDuringCycle.empty());
  for (bool idle : idleDuringCycle) EXPECT_FALSE(idle);
  EXPECT_TRUE(rig.link.state().DriveIdle);
  EXPECT_EQ(rig.link.state().SequenceDepth, 0);
  EXPECT_FALSE(loop->cycleRunning());
  EXPECT_TRUE(loop->active());  // a good cycle leaves the timer to its owner
}

TEST_F(Loop, TickInsideARunningCycleStartsNothing) {
  int ticksInside = 0;
  rig.clock.after(60, [&] {
    EXPECT_TRUE(loop->cycleRunning());
    loop->tick();
    ++ticksInside;
  });
  loop->tick();
  EXPECT_EQ(ticksInside, 1);
  EXPECT_EQ(arms(), 1);
  EXPECT_EQ(ended.size(), 1u);
}

// The owner's say before a cycle, and the end it is told of, case by case.
TEST_F(Loop, OwnerDecidesEachTickAndHearsHowItEnded) {
  struct Case {
    const char* name;
    bool mayCapture;
    bool stopAt;
    bool silentDrive;
    int arms;
    std::vector<CaptureOutcome> ended;
    bool activeWhenTold;
  };
  const Case cases[] = {
      {"owner says no", false, false, false, 0, {}, true},
      {"stopped at the first poll", true, true, false, 1, {CaptureOutcome::Stopped}, true},
      {"failed: the timer stops first", true, false, true, 12, {CaptureOutcome::Failed}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::DriveRig fresh;
    fresh.drive.faults().silent = c.silentDrive;
    TraceState t;
    CaptureLoop l(fresh.link, t, QStringLiteral("Timer1"));
    std::vector<CaptureOutcome> told;
    std::optional<bool> active;
    CaptureLoop::Run run;
    run.mayCapture = [&] { return c.mayCapture; };
    run.options = [&] {
      CaptureOptions o;
      o.stopRequested = [&](CapturePoint) { return c.stopAt; };
      return o;
    };
    run.ended = [&](CaptureOutcome outcome) {
      told.push_back(outcome);
      active = l.active();
    };
    l.setRun(run);
    l.start();
    l.tick();
    EXPECT_EQ(fresh.count(6, reg::kCaptureArm), c.arms);
    EXPECT_EQ(told, c.ended);
    EXPECT_EQ(active.value_or(l.active()), c.activeWhenTold);
    EXPECT_TRUE(fresh.link.state().DriveIdle);
  }
}

TEST_F(Loop, OwnerGoneDuringACycleSendsNothingMoreAndHearsNothing) {
  rig.clock.after(300, [&] { gone = true; });
  loop->tick();
  const size_t sent = rig.requests().size();
  EXPECT_LE(sent, 3u);
  EXPECT_TRUE(ended.empty());
  loop->tick();  // a stray tick after the owner went
  rig.clock.delay(5000);
  EXPECT_EQ(rig.requests().size(), sent);
  EXPECT_TRUE(rig.link.state().DriveIdle);
}

TEST_F(Loop, LoopDestroyedDuringACycleUnwindsWithoutTouchingIt) {
  rig.clock.after(300, [&] { loop.reset(); });
  CaptureLoop* raw = loop.get();
  raw->tick();
  EXPECT_EQ(loop, nullptr);
  const size_t sent = rig.requests().size();
  rig.clock.delay(5000);
  EXPECT_EQ(rig.requests().size(), sent);
  EXPECT_TRUE(ended.empty());
  EXPECT_TRUE(rig.link.state().DriveIdle);
  EXPECT_EQ(rig.link.state().SequenceDepth, 0);
}

TEST_F(Loop, CaptureNowReadsTheCaptureTheCallerArmedAndTellsOnlyTheCaller) {
  ASSERT_TRUE(rig.link.exchange(Exchange::write(reg::kCaptureArm, reg::kSamplesPerChannel)));
  CaptureOptions o;
  o.arm = false;
  EXPECT_EQ(loop->captureNow(o), CaptureOutcome::Decoded);
  EXPECT_EQ(arms(), 1);  // the caller's own
  EXPECT_EQ(rig.count(3, 806), 1);
  EXPECT_TRUE(ended.empty());
  EXPECT_FALSE(loop->active());
  EXPECT_TRUE(rig.link.state().DriveIdle);
}

}  // namespace
}  // namespace kestrune
