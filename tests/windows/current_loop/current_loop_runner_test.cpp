// The Current Loop's run controller without a window, against the simulated drive on the virtual
// clock: a sweep's Tests are the Test's own requests and waits, every response is kept in the
// history, the drive's gains go back after the sweep however it ends, and the progress tells the
// time that is really left.
#include "windows/current_loop/current_loop_runner.h"

#include <gtest/gtest.h>

#include "link/registers.h"
#include "tests/support/drive_rig.h"
#include "windows/current_loop/current_loop_exchanges.h"

namespace kestrune {
namespace {

using test::Request;

constexpr int kPeakCurrentLimit = 0xF5;  // 1/100 A; a step beyond it trips the drive

class Runner : public ::testing::Test {
 protected:
  void SetUp() override {
    rig.drive.setReg(reg::kCurrentKp, 1500);
    rig.drive.setReg(reg::kCurrentKi, 40);
    history.open({0x4B44, 0x0440});
    // As the window's opening leaves it: the gains read, the fault history watched.
    runner.stepTest().last = {1500, 40, 0};
    runner.stepTest().gainsKnown = true;
    ASSERT_TRUE(runner.stepTest().watchTrips());
    QObject::connect(&runner, &CurrentLoopRunner::exchangeFailed,
                     [this](CurrentLoopRunner::Failure f) { failures.push_back(f); });
    QObject::connect(&runner, &CurrentLoopRunner::responseRead,
                     [this](const StepTest::Result&, int run) { runs.push_back(run); });
    QObject::connect(&runner, &CurrentLoopRunner::sweepProgress, [this](const SweepProgress& p) {
      progress.push_back({p, rig.clock.nowMs()});
    });
    QObject::connect(&runner, &CurrentLoopRunner::sweepEnded,
                     [this](const SweepSummary& s) { summary = s; });
  }
  std::vector<Request> requestsSince(size_t first) const {
    const auto all = rig.requests();
    return {all.begin() + std::min(first, all.size()), all.end()};
  }
  SweepPlan plan(std::vector<int> kp) const {
    return {SweptGain::Kp, std::move(kp), {1200, 30, 1}, {}};
  }
  // Runs `action` once, in the first wait after `condition` holds.
  void when(std::function<bool()> condition, std::function<void()> action) {
    rig.clock.when(std::move(condition), std::move(action));
  }

  test::DriveRig rig;
  SettingsImage image;
  TuningHistory history;
  CurrentLoopRunner runner{rig.link, image, history};
  std::vector<CurrentLoopRunner::Failure> failures;
  std::vector<int> runs;
  struct Told {
    SweepProgress progress;
    int64_t atMs;
  };
  std::vector<Told> progress;
  std::optional<SweepSummary> summary;
};

// A Test's requests, in order.
std::vector<Request> testRequests(int kp, int ki, int currentWord) {
  return {{6, 0, kp},   {6, 1, ki},   {6, 4, currentWord}, {6, 2, 1},  {3, 256, 50},
          {3, 306, 50}, {3, 356, 50}, {3, 406, 50},        {3, 16, 10}};
}

TEST_F(Runner, AOneValueSweepIsOneTestThenTheGainsPutBack) {
  const CurrentLoopValues values{1200, 30, 1};
  size_t before = rig.requests().size();
  int64_t began = rig.clock.totalDelayed();
  EXPECT_EQ(runner.test(values), CurrentLoopRunner::TestEnd::Recorded);
  const std::vector<Request> oneTest = requestsSince(before);
  const int64_t testMs = rig.clock.totalDelayed() - began;
  EXPECT_EQ(oneTest, testRequests(1200, 30, 1024));
  EXPECT_EQ(testMs, current_loop::nominalTestMs(38));

  runner.stepTest().last = {1500, 40, 0};  // as if the drive had its gains again
  before = rig.requests().size();
  began = rig.clock.totalDelayed();
  ASSERT_TRUE(runner.sweep(plan({1200})));
  std::vector<Request> expected = oneTest;
  expected.push_back({6, 0, 1500});
  expected.push_back({6, 1, 40});
  EXPECT_EQ(requestsSince(before), expected);
  // The Test waits as long as the Test button's, and each gain goes back paced as it was written.
  EXPECT_EQ(rig.clock.totalDelayed() - began, testMs + 2 * current_loop::nominalGainWriteMs(38));
  EXPECT_EQ(rig.drive.reg(reg::kCurrentKp), 1500);
  EXPECT_EQ(rig.drive.reg(reg::kCurrentKi), 40);
  EXPECT_EQ(image[kEntryCurrentKp], 1500);
  EXPECT_EQ(image[kEntryCurrentKi], 40);
  ASSERT_TRUE(summary.has_value());
  EXPECT_EQ(summary->end, SweepEnd::Done);
  EXPECT_TRUE(summary->writtenBack);
  EXPECT_TRUE(failures.empty());
  EXPECT_EQ(runner.state(), CurrentLoopRunner::State::Idle);
  EXPECT_TRUE(rig.link.state().DriveIdle);
}

TEST_F(Runner, EachValueRunsAsATestAndIsKeptInTheHistory) {
  const size_t before = rig.requests().size();
  ASSERT_TRUE(runner.sweep(plan({750, 1061, 1500, 2121, 3000})));
  std::vector<Request> expected;
  for (int kp : {750, 1061, 1500, 2121, 3000})
    for (const Request& r : testRequests(kp, 30, 1024)) expected.push_back(r);
  expected.push_back({6, 0, 1500});
  expected.push_back({6, 1, 40});
  EXPECT_EQ(requestsSince(before), expected);
  ASSERT_EQ(runs, (std::vector<int>{1, 2, 3, 4, 5}));
  ASSERT_TRUE(summary.has_value());
  EXPECT_EQ(summary->runNumbers, runs);
  for (size_t i = 0; i < runs.size(); ++i) {
    const TuningRun* run = history.find(runs[i]);
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->gain("Kp"), summary->plan.values[i]);
    EXPECT_EQ(run->gain("Ki"), 30);
    EXPECT_EQ(run->currentLoop()->testCurrentA, 1);
  }
  // The run proposed meets the target, and no run that meets it rises faster.
  ASSERT_TRUE(summary->choice.chosen.has_value());
  const auto& chosen = *summary->outcomes[*summary->choice.chosen].figures;
  EXPECT_LE(chosen.overshootPercent, 5);
  for (const StepOutcome& o : summary->outcomes) {
    if (o.figures && o.figures->overshootPercent <= 5 && o.figures->riseSamples) {
      EXPECT_GE(*o.figures->riseSamples, *chosen.riseSamples);
    }
  }
  EXPECT_EQ(summary->chosenRun(), runs[*summary->choice.chosen]);
}

TEST_F(Runner, TheTimeLeftIsTheTimeTheSweepThenTakes) {
  ASSERT_TRUE(runner.sweep(plan({750, 1061, 1500, 2121, 3000})));
  const int64_t end = rig.clock.nowMs();
  ASSERT_EQ(progress.size(), 6u);  // each Test, then the gains going back
  for (size_t i = 0; i < progress.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(progress[i].progress.index, int(i));
    EXPECT_EQ(progress[i].progress.count, 5);
    ASSERT_TRUE(progress[i].progress.msLeft.has_value());
    EXPECT_EQ(*progress[i].progress.msLeft, end - progress[i].atMs);
  }
  EXPECT_EQ(progress[2].progress.value, 1500);
}

TEST_F(Runner, StopEndsTheSweepAfterTheRunningTestAndPutsTheGainsBack) {
  // In the middle of the second Test's blocks.
  when([&] { return rig.count(3, 306) == 2; }, [&] { runner.stop(); });
  ASSERT_TRUE(runner.sweep(plan({750, 1061, 1500, 2121, 3000})));
  EXPECT_EQ(rig.count(6, 2), 2);
  EXPECT_EQ(runs.size(), 2u);
  ASSERT_TRUE(summary.has_value());
  EXPECT_EQ(summary->end, SweepEnd::Stopped);
  EXPECT_EQ(rig.writes().back(), std::make_pair(1, 40));
  EXPECT_EQ(rig.writes()[rig.writes().size() - 2], std::make_pair(0, 1500));
  EXPECT_EQ(rig.drive.reg(reg::kCurrentKp), 1500);
  EXPECT_TRUE(summary->writtenBack);
  EXPECT_EQ(runner.state(), CurrentLoopRunner::State::Idle);
}

TEST_F(Runner, AFailedTestEndsTheSweepAndTheGainsStillGoBack) {
  struct Case {
    const char* name;
    std::function<void(test::DriveRig&)> fail;  // during the second Test
    size_t kept;                                // runs kept in the history
  } cases[] = {
      // Its Kp write unanswered: nothing of the second Test is recorded.
      {"write", [](test::DriveRig& r) { r.drive.faults().failNext = 12; }, 1},
      // Its blocks answered badly: recorded with zeros, reported, no candidate.
      {"blocks", [](test::DriveRig& r) { r.drive.faults().wrongByteCount = true; }, 2},
  };
  uint16_t drive = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    history.open({1, drive++});  // another drive: an empty history
    runs.clear();
    failures.clear();
    summary.reset();
    runner.stepTest().last = {1500, 40, 0};
    const int startsBefore = rig.count(6, 2);
    // Once the first Test has read the fault history, the drive fails the second.
    const int historyReads = rig.count(3, 16);
    when([&] { return rig.count(3, 16) == historyReads + 1; }, [&] { c.fail(rig); });
    ASSERT_TRUE(runner.sweep(plan({750, 1061, 1500})));
    rig.drive.faults() = {};
    ASSERT_TRUE(summary.has_value());
    EXPECT_EQ(summary->end, SweepEnd::StepFailed);
    EXPECT_EQ(history.runs().size(), c.kept);
    EXPECT_FALSE(failures.empty());
    for (auto f : failures) EXPECT_EQ(f, CurrentLoopRunner::Failure::TestExchange);
    EXPECT_TRUE(summary->writtenBack);
    EXPECT_EQ(rig.drive.reg(reg::kCurrentKp), 1500);
    EXPECT_EQ(rig.drive.reg(reg::kCurrentKi), 40);
    EXPECT_EQ(rig.count(6, 2), startsBefore + int(c.kept));
  }
}

TEST_F(Runner, ATripEndsTheSweepAndTheGainsGoBack) {
  rig.drive.setReg(kPeakCurrentLimit, 100);  // 1 A, and the sweep steps 5 A
  SweepPlan p = plan({750, 1500, 3000});
  p.base.testCurrent = 5;
  ASSERT_TRUE(runner.sweep(p));
  ASSERT_TRUE(summary.has_value());
  EXPECT_EQ(summary->end, SweepEnd::Tripped);
  EXPECT_EQ(rig.count(6, 2), 1);
  EXPECT_FALSE(summary->chosen().has_value());  // a Test that tripped is no candidate
  EXPECT_TRUE(summary->writtenBack);
  EXPECT_EQ(rig.writes().back(), std::make_pair(1, 40));
}

TEST_F(Runner, GainsThatCannotGoBackAreReportedOnce) {
  // Silent once the Tests are done: the Kp write gives up, Ki is not tried.
  when([&] { return rig.count(3, 16) == 1 + 2; }, [&] { rig.drive.faults().silent = true; });
  ASSERT_TRUE(runner.sweep(plan({750, 1500})));
  ASSERT_TRUE(summary.has_value());
  EXPECT_EQ(summary->end, SweepEnd::Done);
  EXPECT_FALSE(summary->writtenBack);
  EXPECT_EQ(failures,
            std::vector<CurrentLoopRunner::Failure>{CurrentLoopRunner::Failure::GainsBack});
  EXPECT_EQ(rig.count(6, 1), 2);  // the two Tests' Ki writes only
  EXPECT_TRUE(rig.link.state().DriveIdle);
}

// A drive whose adapter was pulled has no line left to take its gains; one that fell silent may
// answer again, and is asked.
TEST_F(Runner, ADriveThatHasGoneIsNotAskedToTakeItsGainsBack) {
  rig.port.unplugAfterRequests(9 + 2);  // the first Test, then the second's Kp and Ki
  ASSERT_TRUE(runner.sweep(plan({750, 1500})));
  ASSERT_TRUE(summary.has_value());
  EXPECT_EQ(summary->end, SweepEnd::StepFailed);
  EXPECT_FALSE(summary->writtenBack);
  EXPECT_EQ(failures.size(), 1u);
  EXPECT_EQ(rig.requests().size(), size_t(1 + 9 + 2));  // the opening's history read first
}

TEST_F(Runner, NothingIsSentWhenASweepCannotStart) {
  const size_t before = rig.requests().size();
  EXPECT_FALSE(runner.sweep(plan({})));
  runner.stepTest().gainsKnown = false;
  EXPECT_FALSE(runner.sweep(plan({750})));
  EXPECT_EQ(rig.requests().size(), before);
  EXPECT_FALSE(summary.has_value());
  // Nor a second sweep or Test inside a running one.
  runner.stepTest().gainsKnown = true;
  bool refused = false;
  when([&] { return rig.count(6, 2) > 0; },
       [&] {
         refused = !runner.sweep(plan({900})) &&
                   runner.test({900, 30, 1}) == CurrentLoopRunner::TestEnd::NotStarted;
       });
  ASSERT_TRUE(runner.sweep(plan({750})));
  EXPECT_TRUE(refused);
  EXPECT_EQ(rig.count(6, 2), 1);
}

}  // namespace
}  // namespace kestrune
