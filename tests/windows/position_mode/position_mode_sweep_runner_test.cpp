// The Position Mode gain sweep without a window, against the simulated drive on the virtual
// clock: each step sends what a Start, its first capture and a Stop send by hand, and the gains
// go back to the drive however the sweep ends: done, stopped after the move or at once, after a
// trip, after a step whose exchange gave up.
#include "windows/position_mode/position_mode_sweep_runner.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "link/registers.h"
#include "tests/support/drive_rig.h"
#include "tests/support/fake_dialogs.h"
#include "windows/position_mode/position_mode_profile.h"

namespace kestrune {
namespace {

using test::Request;

constexpr int kDriveKp1 = 60;  // the drive's Kp of loop 1 as the window opens

// The controller and the sweep on their own drive, the window opened.
struct SweepBench {
  SweepBench() {
    app.link.state().DriveAddress = 1;
    app.link.state().BaudFactor = 38;
    rig.drive.setReg(reg::kEncoderResolution, 4000);
    rig.drive.setReg(reg::kPositionHighKp, kDriveKp1);
    app.ToolWindowOpen = true;
    app.tuningHistory.open({1, 2});
    QObject::connect(&sweep, &PositionSweepRunner::ended,
                     [this](const PositionSweepSummary& s) { summaries.push_back(s); });
    QObject::connect(&sweep, &PositionSweepRunner::progress,
                     [this](const PositionSweepProgress& p) { progress.push_back(p); });
    QObject::connect(&run, &PositionModeController::failed, [this](bool) { ++failures; });
    EXPECT_EQ(run.open(), PositionModeController::OpeningEnd::Opened);
    opened = rig.requests().size();
  }
  // The boxes as the opening left them, with the move of a single repeat.
  PositionTest boxes() const {
    PositionTest t;
    for (int g = 0; g < kGainCount; ++g)
      valueOf(t.boxes, kGainBoxes[g].box) = run.driveGains()[size_t(g)];
    const PulseGeneratorSettings& p = app.pulseGenerator;
    valueOf(t.boxes, PositionBox::Velocity) = p.velocityRpm;
    valueOf(t.boxes, PositionBox::Acceleration) = p.accelerationRps2;
    valueOf(t.boxes, PositionBox::Distance) = p.distancePulses;
    valueOf(t.boxes, PositionBox::Interval) = p.intervalMs;
    valueOf(t.boxes, PositionBox::Repeats) = 1;
    return t;
  }
  PositionSweepPlan plan(PositionBox gain, std::vector<int> values) const {
    return {gain, std::move(values), boxes(), {}};
  }
  std::vector<Request> requestsSinceOpening() const {
    const auto all = rig.requests();
    return {all.begin() + long(opened), all.end()};
  }
  // Runs `action` during the first wait after `condition` holds.
  void when(std::function<bool()> condition, std::function<void()> action) {
    rig.clock.when(std::move(condition), std::move(action));
  }
  const PositionSweepSummary& summary() const { return summaries.back(); }

  test::DriveRig rig;
  AppState app{rig.port, rig.clock};
  test::FakeDialogs dialogs;
  PositionModeController run{app, dialogs};
  PositionSweepRunner sweep{app, run};
  size_t opened = 0;
  std::vector<PositionSweepSummary> summaries;
  std::vector<PositionSweepProgress> progress;
  int failures = 0;
};

// Every request of `requests` up to (not including) the last `dropLast`.
std::vector<Request> without(std::vector<Request> requests, size_t dropLast) {
  requests.resize(requests.size() - std::min(dropLast, requests.size()));
  return requests;
}

TEST(PositionSweep, EachStepIsTheTrafficOfAStartItsFirstCaptureAndAStop) {
  SweepBench swept;
  // Each Stop goes out once the move's run time is over: the motion has ended where it began.
  std::vector<int64_t> stoppedAfter;
  std::vector<bool> moving;
  QObject::connect(&swept.run, &PositionModeController::stateChanged, [&](PositionRunState s) {
    if (s != PositionRunState::Stopping) return;
    stoppedAfter.push_back(swept.rig.clock.nowMs() - swept.run.startTime());
    swept.rig.drive.advanceTo(swept.rig.clock.nowMs());
    moving.push_back(swept.rig.drive.pulseRunActive());
  });
  ASSERT_TRUE(swept.sweep.sweep(swept.plan(PositionBox::Kp1, {30, 120})));
  ASSERT_EQ(swept.summaries.size(), 1u);
  ASSERT_EQ(stoppedAfter.size(), 2u);
  for (int64_t ms : stoppedAfter) {
    EXPECT_GE(ms, swept.run.runTime() + kMoveEndMarginMs);
    EXPECT_LT(ms, swept.run.runTime() + kMoveEndMarginMs + 100);
  }
  EXPECT_EQ(moving, (std::vector{false, false}));
  // By hand on a drive of its own: Start with the value in the Kp box, Stop once it is shown.
  SweepBench byHand;
  for (int kp : {30, 120}) {
    PositionTest t = byHand.boxes();
    valueOf(t.boxes, PositionBox::Kp1) = float(kp);
    byHand.run.start(t);
    ASSERT_EQ(byHand.run.state(), PositionRunState::Running);
    byHand.run.stop();
    ASSERT_EQ(byHand.run.state(), PositionRunState::Idle);
  }
  // The sweep's requests are the hand's, then the one write that puts Kp back.
  const auto sweepRequests = swept.requestsSinceOpening();
  EXPECT_EQ(without(sweepRequests, 1), byHand.requestsSinceOpening());
  EXPECT_EQ(sweepRequests.back(), (Request{6, reg::kPositionHighKp, kDriveKp1}));
  EXPECT_EQ(swept.rig.drive.reg(reg::kPositionHighKp), kDriveKp1);
  EXPECT_EQ(swept.summary().end, SweepEnd::Done);
  EXPECT_TRUE(swept.summary().writtenBack);
  ASSERT_EQ(swept.summary().restored.size(), 1u);
  EXPECT_EQ(swept.summary().restored[0].name, "Kp1");
  EXPECT_EQ(swept.summary().restored[0].value, kDriveKp1);
  EXPECT_EQ(swept.run.driveGains()[0], kDriveKp1);
  EXPECT_EQ(swept.app.image[kEntryPositionHighKp], kDriveKp1);
  EXPECT_EQ(swept.dialogs.messages.size(), 0u);
  EXPECT_FALSE(swept.app.link.state().SequenceDepth);
  EXPECT_TRUE(swept.app.DriveIdle());
}

TEST(PositionSweep, ShowsValueKOfNWithTheTimeLeftAndKeepsEachRun) {
  SweepBench b;
  const PositionTest boxes = b.boxes();
  const int64_t nominal = b.sweep.oneStepMs(boxes);
  const float runTime = runTimeMs(boxes.boxes, 4000);
  EXPECT_GT(nominal, runTime);
  ASSERT_TRUE(b.sweep.sweep(b.plan(PositionBox::Kp1, {30, 60, 120})));
  ASSERT_EQ(b.progress.size(), 4u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(b.progress[size_t(i)].index, i);
    EXPECT_EQ(b.progress[size_t(i)].count, 3);
    EXPECT_EQ(b.progress[size_t(i)].value, (std::vector{30, 60, 120})[size_t(i)]);
  }
  // The first estimate from the drive's waits, the later ones from the steps timed.
  EXPECT_EQ(b.progress[0].msLeft, 3 * nominal + b.sweep.gainsBackMs());
  ASSERT_TRUE(b.progress[1].msLeft && b.progress[2].msLeft);
  EXPECT_GT(*b.progress[1].msLeft, *b.progress[2].msLeft);
  EXPECT_NEAR(double(*b.progress[1].msLeft - b.sweep.gainsBackMs()) / 2,
              double(*b.progress[2].msLeft - b.sweep.gainsBackMs()), 1.0);
  EXPECT_EQ(b.progress[3].index, 3);  // putting the gains back
  const PositionSweepSummary& s = b.summary();
  EXPECT_EQ(s.values, (std::vector{30, 60, 120}));
  ASSERT_EQ(b.app.tuningHistory.runs().size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    const TuningRun* run = b.app.tuningHistory.find(s.runNumbers[i]);
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->gain("Kp1"), s.values[i]);
    ASSERT_TRUE(s.figures[i].has_value());
    EXPECT_EQ(s.figures[i]->rmsFollowingError, run->positionMode()->figures->rmsFollowingError);
  }
  // A stiffer position loop follows its command more closely.
  EXPECT_GT(s.figures[0]->rmsFollowingError, s.figures[2]->rmsFollowingError);
  ASSERT_TRUE(s.chosenValue().has_value());
  EXPECT_EQ(s.chosenRun(), s.runNumbers[*s.choice.chosen]);
}

// The sweep's own Stop lets the running move end and its Stop go out as usual; the window's
// Stop ends the motion at once, and with it the sweep. Either way the gains go back.
TEST(PositionSweep, StoppedAfterTheMoveOrAtOnceItPutsTheGainsBack) {
  struct Case {
    const char* name;
    bool atOnce;
    int stops;  // motion stops since the opening
  };
  // The window's Stop during the first capture: its own stop, the capture's and the run's end,
  // as a Stop clicked there by hand sends them.
  for (const Case& c : {Case{"the sweep's Stop", false, 1}, Case{"the window's Stop", true, 3}}) {
    SCOPED_TRACE(c.name);
    SweepBench b;
    bool stoppedWhileMoving = false;
    b.when([&] { return b.rig.count(3, 256) == 1; },
           [&] {
             b.rig.drive.advanceTo(b.rig.clock.nowMs());
             stoppedWhileMoving = b.rig.drive.pulseRunActive();
             if (c.atOnce)
               b.run.stop();
             else
               b.sweep.stop();
           });
    ASSERT_TRUE(b.sweep.sweep(b.plan(PositionBox::Kp1, {30, 60, 120})));
    EXPECT_TRUE(stoppedWhileMoving);
    const auto writes = b.rig.writes();
    EXPECT_EQ(std::count(writes.begin(), writes.end(), std::pair(9, 2)), 1);  // one move
    EXPECT_EQ(std::count(writes.begin(), writes.end(), std::pair(9, 0)), 1 + c.stops);
    EXPECT_EQ(writes.back(), std::pair(int(reg::kPositionHighKp), kDriveKp1));
    EXPECT_EQ(b.rig.drive.reg(reg::kPositionHighKp), kDriveKp1);
    ASSERT_EQ(b.summaries.size(), 1u);
    EXPECT_EQ(b.summary().end, SweepEnd::Stopped);
    EXPECT_EQ(b.summary().values, std::vector{30});
    EXPECT_TRUE(b.summary().writtenBack);
    EXPECT_EQ(b.sweep.state(), PositionSweepRunner::State::Idle);
    EXPECT_EQ(b.run.state(), PositionRunState::Idle);
  }
}

// A soft position loop lags its command beyond the drive's following-error limit: the drive
// trips, the run is no candidate, the sweep ends there and the gains go back.
TEST(PositionSweep, ATripEndsTheSweepAndTheGainsGoBack) {
  SweepBench b;
  b.rig.drive.setReg(18, 2000);  // following-error limit, pulses
  std::vector<QString> trips;
  QObject::connect(&b.run, &PositionModeController::tripped,
                   [&](const QString& text) { trips.push_back(text); });
  ASSERT_TRUE(b.sweep.sweep(b.plan(PositionBox::Kp1, {60, 2, 120})));
  ASSERT_EQ(trips.size(), 1u);
  EXPECT_EQ(trips[0], "Drive tripped: Following Error");
  const PositionSweepSummary& s = b.summary();
  EXPECT_EQ(s.end, SweepEnd::Tripped);
  EXPECT_EQ(s.values, (std::vector{60, 2}));
  EXPECT_TRUE(s.figures[0].has_value());
  EXPECT_FALSE(s.figures[1].has_value());
  EXPECT_EQ(s.chosenValue(), 60);
  EXPECT_TRUE(s.writtenBack);
  EXPECT_EQ(b.rig.writes().back(), std::pair(int(reg::kPositionHighKp), kDriveKp1));
  EXPECT_EQ(b.rig.drive.reg(reg::kPositionHighKp), kDriveKp1);
  EXPECT_EQ(b.failures, 0);
}

// A step whose exchange gives up is the window's communication failure; the drive may answer
// again by the time the gains go back, and then takes them, or stays silent, and the summary
// says they could not be put back.
TEST(PositionSweep, AfterAStepFailedTheGainsAreAskedBackAllTheSame) {
  for (bool answersAgain : {true, false}) {
    SCOPED_TRACE(answersAgain ? "the drive answers again" : "the drive stays silent");
    SweepBench b;
    b.when([&] { return b.rig.count(6, reg::kPositionHighKp) == 2; },
           [&] {
             b.rig.drive.faults().silent = true;
             if (answersAgain)
               b.when([&] { return b.failures > 0; }, [&] { b.rig.drive.faults().silent = false; });
           });
    // The window's failure comes with the step's failure, as the window reports it.
    QObject::connect(&b.run, &PositionModeController::failed, [&](bool) {
      b.rig.drive.faults().silent = !answersAgain;
      b.sweep.stepFailed();
    });
    ASSERT_TRUE(b.sweep.sweep(b.plan(PositionBox::Kp1, {30, 120})));
    EXPECT_EQ(b.failures, 1);
    ASSERT_EQ(b.summaries.size(), 1u);
    const PositionSweepSummary& s = b.summary();
    EXPECT_EQ(s.end, SweepEnd::StepFailed);
    EXPECT_EQ(s.values, (std::vector{30, 120}));
    EXPECT_FALSE(s.figures[1].has_value());
    ASSERT_EQ(s.restored.size(), 1u);
    EXPECT_EQ(s.writtenBack, answersAgain);
    EXPECT_EQ(b.rig.drive.reg(reg::kPositionHighKp), answersAgain ? kDriveKp1 : 120);
    EXPECT_EQ(b.run.state(), PositionRunState::Closing);
    EXPECT_EQ(b.sweep.state(), PositionSweepRunner::State::Idle);
  }
}

// Kvff_L and Kaff_L are never written by a Start: their step writes them first, as a Start
// writes a gain, and the sweep puts them back.
TEST(PositionSweep, ALowSpeedFeedForwardGainIsWrittenBeforeEachStart) {
  SweepBench swept;
  const int before = swept.rig.drive.reg(reg::kVelocityFeedForwardLow);
  ASSERT_TRUE(swept.sweep.sweep(swept.plan(PositionBox::KvffLow, {10, 40})));
  SweepBench byHand;
  for (int v : {10, 40}) {
    const int gain = gainIndexOfBox(PositionBox::KvffLow);
    ASSERT_TRUE(byHand.run.writeGain(gain, float(v)));
    byHand.run.start(byHand.boxes());
    byHand.run.stop();
  }
  const auto requests = swept.requestsSinceOpening();
  EXPECT_EQ(without(requests, 1), byHand.requestsSinceOpening());
  EXPECT_EQ(requests.back(), (Request{6, reg::kVelocityFeedForwardLow, before}));
  EXPECT_EQ(swept.rig.drive.reg(reg::kVelocityFeedForwardLow), before);
  EXPECT_EQ(swept.summary().restored[0].name, "Kvff_L");
}

TEST(PositionSweep, NothingGoesOutWhenItCannotStart) {
  SweepBench b;
  EXPECT_FALSE(b.sweep.sweep(b.plan(PositionBox::Kp1, {})));
  b.run.start(b.boxes());
  const size_t sent = b.rig.requests().size();
  EXPECT_FALSE(b.sweep.sweep(b.plan(PositionBox::Kp1, {30})));  // a run is on
  EXPECT_EQ(b.rig.requests().size(), sent);
  EXPECT_TRUE(b.summaries.empty());
  b.run.stop();
  // Boxes the Start refuses: the step's message, and the sweep ends with the gains back.
  PositionSweepPlan refused = b.plan(PositionBox::Kp1, {30});
  valueOf(refused.base.boxes, PositionBox::Velocity) = 0;
  ASSERT_TRUE(b.sweep.sweep(refused));
  EXPECT_EQ(b.dialogs.messages.size(), 1u);
  EXPECT_EQ(b.summary().end, SweepEnd::StepFailed);
  EXPECT_EQ(b.rig.writes().back(), std::pair(int(reg::kPositionHighKp), kDriveKp1));
}

}  // namespace
}  // namespace kestrune
