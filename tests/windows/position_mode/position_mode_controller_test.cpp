// The Position Mode run controller without a window, against the simulated drive on the virtual
// clock: the opening, Start, the run's captures, Stop at every moment of a run, the closing
// rules and failures, with the run's state and what it emits for the window.
#include "windows/position_mode/position_mode_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "link/registers.h"
#include "session/messages.h"
#include "tests/support/drive_rig.h"
#include "tests/support/fake_dialogs.h"

namespace kestrune {
namespace {

using State = PositionRunState;

// The controller on its own drive, with a record of everything it emitted.
struct RunBench {
  RunBench() {
    app.link.state().DriveAddress = 1;
    app.link.state().BaudFactor = 38;
    rig.drive.setReg(reg::kEncoderResolution, 4000);
    app.ToolWindowOpen = true;
    QObject::connect(&run, &PositionModeController::stateChanged,
                     [this](State s) { states.push_back(s); });
    QObject::connect(&run, &PositionModeController::gainRead,
                     [this](int gain, float value) { gains[gain] = value; });
    QObject::connect(&run, &PositionModeController::openingHalfway,
                     [this] { halfway.emplace_back(rig.count(3, 44), rig.count(3, 46)); });
    QObject::connect(&run, &PositionModeController::opened, [this] { ++openings; });
    QObject::connect(&run, &PositionModeController::inputRefused,
                     [this](PositionBox box) { refused.push_back(box); });
    QObject::connect(&run, &PositionModeController::startTaken, [this] { ++starts; });
    QObject::connect(&run, &PositionModeController::stopOffered, [this](bool offered) {
      offers.emplace_back(offered, static_cast<int>(writesSinceOpening().size()));
    });
    QObject::connect(&run, &PositionModeController::captureShown, [this] { ++shown; });
    QObject::connect(&run, &PositionModeController::failed,
                     [this](bool captureLost) { failures.push_back(captureLost); });
    QObject::connect(&run, &PositionModeController::closeAsked, [this] { ++closeAsks; });
    QObject::connect(&run, &PositionModeController::closeDue, [this] { ++closesDue; });
  }

  void open() {
    ASSERT_EQ(run.open(), PositionModeController::OpeningEnd::Opened);
    opened = rig.requests().size();
    states.clear();
  }
  // What the window's boxes hold after the opening: the gains as read, the last motion.
  PositionTest test(float repeats = 1) const {
    PositionTest t;
    for (const auto& [gain, value] : gains) valueOf(t.boxes, kGainBoxes[gain].box) = value;
    const PulseGeneratorSettings& p = app.pulseGenerator;
    valueOf(t.boxes, PositionBox::Velocity) = p.velocityRpm;
    valueOf(t.boxes, PositionBox::Acceleration) = p.accelerationRps2;
    valueOf(t.boxes, PositionBox::Distance) = p.distancePulses;
    valueOf(t.boxes, PositionBox::Interval) = p.intervalMs;
    valueOf(t.boxes, PositionBox::Repeats) = repeats;
    return t;
  }
  std::vector<std::pair<int, int>> writesSinceOpening() const {
    const auto all = rig.requests();
    std::vector<std::pair<int, int>> w;
    for (size_t i = std::min(opened, all.size()); i < all.size(); ++i)
      if (all[i].function == 6) w.emplace_back(all[i].address, all[i].value);
    return w;
  }
  int stopsSinceOpening() const {
    const auto w = writesSinceOpening();
    return static_cast<int>(std::count(w.begin(), w.end(), std::pair(9, 0)));
  }
  int blockReads() const { return rig.count(3, 256); }
  // Runs `action` during the first wait after `condition` holds.
  void when(std::function<bool()> condition, std::function<void()> action) {
    rig.clock.when(std::move(condition), std::move(action));
  }
  bool busy() const { return !app.link.state().DriveIdle || app.link.state().SequenceDepth > 0; }

  test::DriveRig rig;
  AppState app{rig.port, rig.clock};
  test::FakeDialogs dialogs;
  PositionModeController run{app, dialogs};
  size_t opened = 0;

  std::vector<State> states;
  std::map<int, float> gains;
  std::vector<std::pair<int, int>> halfway;
  int openings = 0;
  std::vector<PositionBox> refused;
  int starts = 0;
  std::vector<std::pair<bool, int>> offers;  // offered, writes since the opening by then
  int shown = 0;
  std::vector<bool> failures;
  int closeAsks = 0;
  int closesDue = 0;  // closes put off during the opening, due at its end
};

class PositionRun : public ::testing::Test {
 protected:
  RunBench b;
};

TEST_F(PositionRun, OpeningReadsTheGainsThenEndsAnyMotion) {
  b.rig.drive.setReg(reg::kPositionHighKp, 77);
  EXPECT_EQ(b.run.open(), PositionModeController::OpeningEnd::Opened);
  EXPECT_EQ(b.states, (std::vector{State::Opening, State::Idle}));
  const auto requests = b.rig.requests();
  // The gains and the stop, then the fault history a trip during a run is found against.
  ASSERT_EQ(requests.size(), 16u);
  EXPECT_EQ(requests[14], (test::Request{6, 9, 0}));
  EXPECT_EQ(requests.back(), (test::Request{3, 0x10, 10}));
  ASSERT_EQ(b.gains.size(), static_cast<size_t>(kGainCount));
  for (const auto& [gain, value] : b.gains) {
    EXPECT_EQ(value, b.rig.drive.reg(kGainBoxes[gain].reg)) << kGainBoxes[gain].reg;
    EXPECT_EQ(b.app.image[kGainBoxes[gain].entry], value) << kGainBoxes[gain].reg;
  }
  EXPECT_EQ(b.gains.at(0), 77);
  EXPECT_EQ(b.halfway, (std::vector<std::pair<int, int>>{{1, 0}}));
  EXPECT_EQ(b.openings, 1);
  EXPECT_EQ(b.app.traces.encoderResolution, 4000);
  EXPECT_FALSE(b.busy());
}

TEST_F(PositionRun, FailedOpeningKeepsTheDriveBusyForTheWindowsReport) {
  b.rig.drive.faults().silent = true;
  EXPECT_EQ(b.run.open(), PositionModeController::OpeningEnd::Failed);
  EXPECT_EQ(b.run.state(), State::Idle);
  EXPECT_FALSE(b.app.DriveIdle());
  EXPECT_EQ(b.app.link.state().SequenceDepth, 0);
  EXPECT_EQ(b.openings, 0);
  EXPECT_TRUE(b.failures.empty());  // the window reports it later
  // Nothing runs: the window may close, and its report is then not due any more.
  EXPECT_TRUE(b.run.mayClose());
  EXPECT_EQ(b.closeAsks, 1);
  EXPECT_TRUE(b.dialogs.messages.empty());
}

TEST_F(PositionRun, CreatedWhileItsClosingMarkStandsOpensNothing) {
  b.app.PositionModeClosing = true;
  const int64_t before = b.rig.clock.nowMs();
  EXPECT_FALSE(b.run.mayOpen());
  EXPECT_EQ(b.run.state(), State::Closing);
  EXPECT_TRUE(b.run.mayClose());
  EXPECT_EQ(b.rig.clock.nowMs(), before);
  EXPECT_TRUE(b.rig.requests().empty());
  EXPECT_EQ(b.closeAsks, 0);
  PositionModeController::forgetClosingMark(b.app);
  EXPECT_FALSE(b.app.PositionModeClosing);
}

TEST_F(PositionRun, StartWritesTheGainsAndTheProfileAndShowsTheFirstCapture) {
  b.open();
  b.run.start(b.test());
  EXPECT_EQ(b.states, (std::vector{State::Starting, State::Running}));
  EXPECT_EQ(b.starts, 1);
  // The buttons say Stop once the gains are written: here only Kaff, which always goes out.
  EXPECT_EQ(b.offers, (std::vector<std::pair<bool, int>>{{true, 1}}));
  const auto writes = b.writesSinceOpening();
  ASSERT_EQ(writes.size(), 12u);
  EXPECT_EQ(writes.front().first, reg::kAccelFeedForwardHigh);
  EXPECT_EQ(writes.back(), std::pair(9, 2));
  EXPECT_EQ(b.rig.count(6, reg::kCaptureArm), 1);  // the profile's arm, awaited as it stands
  EXPECT_EQ(b.blockReads(), 1);
  EXPECT_EQ(b.shown, 1);
  EXPECT_TRUE(b.run.loop().active());
  EXPECT_FALSE(b.busy());
  EXPECT_FLOAT_EQ(b.run.runTime(), 4250);
  EXPECT_GT(b.run.startTime(), 0);
}

TEST_F(PositionRun, TheRunIsOneSequenceFromItsFirstTickToTheStop) {
  b.open();
  b.run.start(b.test(5));
  b.run.tick();
  EXPECT_EQ(b.shown, 2);
  EXPECT_FALSE(b.app.DriveIdle());
  EXPECT_EQ(b.app.link.state().SequenceDepth, 1);
  b.run.tick();
  EXPECT_EQ(b.shown, 3);
  EXPECT_EQ(b.app.link.state().SequenceDepth, 1);
  b.run.stop();
  EXPECT_EQ(b.run.state(), State::Idle);
  EXPECT_FALSE(b.run.loop().active());
  EXPECT_FALSE(b.busy());
  EXPECT_EQ(b.writesSinceOpening().back(), std::pair(9, 0));
  EXPECT_FALSE(b.offers.back().first);
}

TEST_F(PositionRun, RunOverKeepsTheRunUntilTheEngineersStop) {
  b.open();
  b.run.start(b.test(1));
  b.run.tick();  // after the 4250 ms of the run: read, not shown
  EXPECT_EQ(b.blockReads(), 2);
  EXPECT_EQ(b.shown, 1);
  EXPECT_EQ(b.run.state(), State::Running);
  EXPECT_FALSE(b.run.loop().active());
  // No capture runs any more: the drive shows idle, the run waits for the Stop.
  EXPECT_TRUE(b.app.DriveIdle());
  EXPECT_EQ(b.app.link.state().SequenceDepth, 0);

  EXPECT_FALSE(b.run.mayClose());
  ASSERT_EQ(b.dialogs.messages.size(), 1u);
  EXPECT_EQ(b.dialogs.messages[0].text, "Please click Stop button first before you can close it");
  EXPECT_EQ(b.dialogs.messages[0].icon, MessageIcon::Information);
  EXPECT_EQ(b.dialogs.messages[0].title, kProgramTitle);
  EXPECT_FALSE(b.app.PositionModeClosing);

  b.run.stop();
  EXPECT_EQ(b.run.state(), State::Idle);
  EXPECT_FALSE(b.busy());
  EXPECT_EQ(b.stopsSinceOpening(), 1);
}

// A Stop at each moment of a run: who ends the motion, how often the stop goes out, which
// captures are shown, and that the run is over with nothing left running.
TEST(PositionRunStop, AtEveryMomentOfTheRun) {
  enum class Moment { InTheStart, InATick, BetweenTicks, AfterTheRun };
  struct Case {
    const char* name;
    Moment moment;
    std::function<bool(const test::DriveRig&)> when;
    int blocks;  // buffers read since the opening
    int shown;
    int stops;     // motion stops written since the opening
    bool tickDue;  // the run's timer still has to end the run
  };
  const Case cases[] = {
      {"while the profile goes out", Moment::InTheStart,
       [](const test::DriveRig& r) { return r.count(6, reg::kPulseDistanceHigh) > 0; }, 0, 0, 2,
       false},
      // The capture the profile armed has recorded the start: the Stop shows it.
      {"while the motion's start goes out", Moment::InTheStart,
       [](const test::DriveRig& r) { return r.count(6, reg::kMotionCommand) > 1; }, 1, 1, 3, false},
      // That capture goes on, is shown and ends the motion; the first tick stops it once more.
      {"while the first capture is awaited", Moment::InTheStart,
       [](const test::DriveRig& r) { return r.count(3, reg::kCaptureStatus) > 0; }, 1, 1, 3, true},
      {"during a tick's poll", Moment::InATick,
       [](const test::DriveRig& r) { return r.count(3, reg::kCaptureStatus) > 2; }, 1, 1, 2, false},
      {"between two ticks", Moment::BetweenTicks, {}, 1, 1, 1, false},
      {"once the run is over", Moment::AfterTheRun, {}, 2, 1, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunBench b;
    b.open();
    const test::DriveRig& rig = b.rig;
    if (c.when) b.when([&] { return c.when(rig); }, [&] { b.run.stop(); });
    b.run.start(b.test(c.moment == Moment::AfterTheRun ? 1 : 5));
    if (c.moment == Moment::InATick || c.moment == Moment::AfterTheRun) b.run.tick();
    if (c.moment == Moment::BetweenTicks || c.moment == Moment::AfterTheRun) b.run.stop();
    EXPECT_EQ(b.run.loop().active(), c.tickDue);
    EXPECT_EQ(b.run.state(), c.tickDue ? State::Stopping : State::Idle);
    if (c.tickDue) b.run.tick();
    EXPECT_EQ(b.run.state(), State::Idle);
    EXPECT_FALSE(b.run.loop().active());
    EXPECT_EQ(b.blockReads(), c.blocks);
    EXPECT_EQ(b.shown, c.shown);
    EXPECT_EQ(b.stopsSinceOpening(), c.stops);
    EXPECT_EQ(b.writesSinceOpening().back(), std::pair(9, 0));
    EXPECT_FALSE(b.rig.drive.pulseRunActive());
    EXPECT_FALSE(b.busy());
    EXPECT_TRUE(b.dialogs.messages.empty());
    EXPECT_TRUE(b.failures.empty());
    EXPECT_FALSE(b.offers.back().first);
  }
}

TEST_F(PositionRun, StartIsTakenOnlyWhileNothingRuns) {
  b.when([&] { return b.rig.count(3, reg::kVelocityHighKp) > 0; }, [&] { b.run.start(b.test()); });
  b.open();
  EXPECT_TRUE(b.writesSinceOpening().empty());
  EXPECT_EQ(b.starts, 0);

  b.when([&] { return b.rig.count(6, reg::kPulseVelocity) > 0; }, [&] { b.run.start(b.test()); });
  b.run.start(b.test());
  EXPECT_EQ(b.starts, 1);
  EXPECT_EQ(b.rig.count(6, reg::kAccelFeedForwardHigh), 1);
  EXPECT_EQ(b.rig.count(6, reg::kMotionCommand), 2);  // the opening's stop, this Start's start
  EXPECT_EQ(b.run.state(), State::Running);
}

TEST_F(PositionRun, RefusedBoxGetsItsMessageAndNothingGoesOut) {
  b.open();
  PositionTest t = b.test();
  valueOf(t.boxes, PositionBox::Kp1) = 0;
  b.run.start(t);
  EXPECT_EQ(b.refused, std::vector{PositionBox::Kp1});
  ASSERT_EQ(b.dialogs.messages.size(), 1u);
  EXPECT_EQ(b.dialogs.messages[0].text,
            "The Kp value of Position Loop 1 should be an integer value of 0-65535");
  EXPECT_EQ(b.dialogs.messages[0].title, "Invalide Value");
  EXPECT_TRUE(b.writesSinceOpening().empty());
  EXPECT_EQ(b.starts, 0);
  EXPECT_EQ(b.run.state(), State::Idle);
}

// A close request at each state: granted, refused with the message (the mark taken back so the
// run's captures go on), or put off quietly until the opening's end, the mark left standing.
TEST(PositionRunClose, AtEachState) {
  enum class When { Idle, DuringTheOpening, DuringTheGains, Running };
  struct Case {
    const char* name;
    When when;
    bool granted;
    bool message;
    bool markAfter;
    int dueAfter;  // closes carried out once the opening has ended
  };
  const Case cases[] = {
      {"nothing runs", When::Idle, true, false, true, 0},
      {"the opening reads", When::DuringTheOpening, false, false, true, 1},
      {"the Start writes its gains", When::DuringTheGains, false, true, false, 0},
      {"the run is on", When::Running, false, true, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunBench b;
    std::optional<bool> granted;
    const auto ask = [&] { granted = b.run.mayClose(); };
    if (c.when == When::DuringTheOpening)
      b.when([&] { return b.rig.count(3, reg::kVelocityHighKp) > 0; }, ask);
    if (c.when == When::DuringTheGains)
      b.when([&] { return b.rig.count(6, reg::kAccelFeedForwardHigh) > 0; }, ask);
    b.open();
    if (c.when != When::Idle && c.when != When::DuringTheOpening) b.run.start(b.test(5));
    if (c.when == When::Running) b.run.tick();
    if (c.when == When::Idle || c.when == When::Running) ask();
    ASSERT_TRUE(granted.has_value());
    EXPECT_EQ(*granted, c.granted);
    EXPECT_EQ(b.closeAsks, 1);
    EXPECT_EQ(b.dialogs.messages.size(), c.message ? 1u : 0u);
    EXPECT_EQ(b.app.PositionModeClosing, c.markAfter);
    EXPECT_EQ(b.closesDue, c.dueAfter);
    EXPECT_EQ(b.openings, 1);  // an opening asked to close goes to its end
  }
}

// Stopped while its first capture is awaited, the run is asked to close: the close waits for
// that capture, which sees the closing mark before its first block and ends unread.
TEST_F(PositionRun, CaptureBelowARefusedCloseEndsAtTheMark) {
  b.open();
  std::optional<bool> granted;
  b.when([&] { return b.rig.count(3, reg::kCaptureStatus) > 0; },
         [&] {
           b.run.stop();
           b.when([&] { return b.rig.count(3, reg::kCaptureStatus) > 1; },
                  [&] { granted = b.run.mayClose(); });
         });
  b.run.start(b.test());
  ASSERT_EQ(granted, false);
  EXPECT_TRUE(b.dialogs.messages.empty());
  EXPECT_EQ(b.blockReads(), 0);
  EXPECT_EQ(b.shown, 0);
  EXPECT_EQ(b.run.state(), State::Stopping);
  b.run.tick();
  EXPECT_EQ(b.run.state(), State::Idle);
  EXPECT_FALSE(b.busy());
  EXPECT_TRUE(b.run.mayClose());
}

TEST_F(PositionRun, CaptureLostMidRunIsOneFailureAndNothingMoreGoesOut) {
  b.open();
  b.run.start(b.test(5));
  b.when([&] { return b.rig.count(3, 356) > 1; }, [&] { b.rig.drive.faults().silent = true; });
  b.run.tick();
  EXPECT_EQ(b.failures, std::vector{true});
  EXPECT_EQ(b.run.state(), State::Closing);
  EXPECT_FALSE(b.run.loop().active());
  EXPECT_FALSE(b.busy());
  const size_t sent = b.rig.requests().size();
  b.run.tick();
  b.run.stop();
  b.run.start(b.test());
  EXPECT_EQ(b.rig.requests().size(), sent);
  EXPECT_EQ(b.failures.size(), 1u);
}

TEST_F(PositionRun, WriteFailureInTheStartLosesNoCapture) {
  b.open();
  b.rig.drive.faults().stopAfterRequests = 2;  // Kaff and the resolution, then silence
  b.run.start(b.test());
  EXPECT_EQ(b.failures, std::vector{false});
  EXPECT_EQ(b.run.state(), State::Closing);
  EXPECT_EQ(b.shown, 0);
  EXPECT_EQ(b.rig.count(6, reg::kPulseVelocity), 12);
  EXPECT_FALSE(b.busy());
}

// The move's boxes are kept for the next opening one by one, each once the drive has taken its
// register: a Start that fails in its profile keeps the boxes written before the failure.
TEST(PositionRunRestore, EachBoxIsKeptAsItsWriteGoesThrough) {
  const PulseGeneratorSettings before{};
  const PulseGeneratorSettings typed{450, 300, 80000, 250};
  struct Case {
    const char* name;
    int answered;  // requests of the Start the drive answers: Kaff, the resolution, the move's
    PulseGeneratorSettings kept;
  };
  const Case cases[] = {
      {"velocity refused", 2, before},
      {"acceleration refused", 3, {450, 200, 40000, 100}},
      {"distance high word refused", 4, {450, 300, 40000, 100}},
      {"distance low word refused", 5, {450, 300, 40000, 100}},
      {"interval refused", 6, {450, 300, 80000, 100}},
      {"repeats refused", 7, typed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunBench b;
    b.open();
    PositionTest t = b.test();
    valueOf(t.boxes, PositionBox::Velocity) = typed.velocityRpm;
    valueOf(t.boxes, PositionBox::Acceleration) = typed.accelerationRps2;
    valueOf(t.boxes, PositionBox::Distance) = typed.distancePulses;
    valueOf(t.boxes, PositionBox::Interval) = typed.intervalMs;
    b.rig.drive.faults().stopAfterRequests = c.answered;
    b.run.start(t);
    EXPECT_EQ(b.failures, std::vector{false});
    const PulseGeneratorSettings& kept = b.app.pulseGenerator;
    EXPECT_EQ(kept.velocityRpm, c.kept.velocityRpm);
    EXPECT_EQ(kept.accelerationRps2, c.kept.accelerationRps2);
    EXPECT_EQ(kept.distancePulses, c.kept.distancePulses);
    EXPECT_EQ(kept.intervalMs, c.kept.intervalMs);
  }
}

}  // namespace
}  // namespace kestrune
