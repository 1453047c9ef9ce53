#include "windows/current_loop/current_loop_runner.h"

#include "link/drive_sequence.h"
#include "windows/current_loop/current_loop_exchanges.h"

namespace kestrune {

CurrentLoopRunner::CurrentLoopRunner(DriveLink& link, SettingsImage& image, TuningHistory& history,
                                     QObject* parent)
    : QObject(parent), link_(link), history_(history), test_(link, image) {}

void CurrentLoopRunner::setState(State state) {
  if (state_ == state) return;
  state_ = state;
  emit stateChanged(state);
}

StepTestHooks CurrentLoopRunner::hooks(Failure failure, const std::function<bool()>& gone) {
  return {gone, [this, failure] { emit exchangeFailed(failure); }};
}

CurrentLoopRunner::TestEnd CurrentLoopRunner::test(const CurrentLoopValues& values) {
  if (busy()) return TestEnd::NotStarted;
  const std::function<bool()> gone = this->gone;
  setState(State::Testing);
  const TestEnd end = runTest(values);
  // The state is left as it is here, because the object that holds it may no longer exist.
  if (gone()) return TestEnd::Gone;
  setState(State::Idle);
  return end;
}

CurrentLoopRunner::TestEnd CurrentLoopRunner::runTest(const CurrentLoopValues& values) {
  const std::function<bool()> gone = this->gone;
  const int64_t began = link_.clock().nowMs();
  const auto result = test_.run(values, hooks(Failure::TestExchange, gone));
  if (!result) return TestEnd::Gone;
  if (!result->started) return TestEnd::NotStarted;
  // The run number and response are stored before the signal goes out, and runSweep picks them up
  // after this returns. A response with failed blocks is recorded too.
  lastRun_ = history_.record(currentLoopRun(now(), values.kp, values.ki, values.testCurrent,
                                            result->response, samplePeriodMs));
  lastResponse_ = result->response;
  emit responseRead(*result, lastRun_);
  if (gone()) return TestEnd::Gone;
  // A drive that has gone is not asked for its fault history.
  if (result->blocks == StepTest::Blocks::DriveGone) return TestEnd::Failed;
  const TestEnd end = checkTrip(result->blocks == StepTest::Blocks::SomeFailed, gone);
  // The time covers the fault history read as well. A Test that did not start, or whose drive
  // went, leaves the earlier time in place.
  if (end != TestEnd::Gone) lastTestMs_ = link_.clock().nowMs() - began;
  return end;
}

CurrentLoopRunner::TestEnd CurrentLoopRunner::checkTrip(bool blocksReported,
                                                        const std::function<bool()>& gone) {
  DriveSequence sequence(link_);
  const TripWatch::Check check = test_.checkTrip();
  if (gone()) return TestEnd::Gone;
  // A Test whose blocks were already reported is not reported twice.
  if (!check.read) {
    if (!blocksReported) emit exchangeFailed(Failure::FaultHistory);
    return TestEnd::Failed;
  }
  // This goes out with no value too when nothing tripped, so a listener hears of each history that
  // was read.
  emit tripChecked(check.newFaults);
  if (check.newFaults) return TestEnd::Tripped;
  return blocksReported ? TestEnd::Failed : TestEnd::Recorded;
}

void CurrentLoopRunner::stop() {
  // This only sets a mark that runSweep looks at before it begins the next Test. Outside a sweep
  // it does nothing, and a stop during the last Test still ends as Done.
  if (state_ == State::Sweeping) setState(State::Stopping);
}

int64_t CurrentLoopRunner::oneTestMs() const {
  if (lastTestMs_) return *lastTestMs_;
  return current_loop::nominalTestMs(link_.state().BaudFactor);
}

int64_t CurrentLoopRunner::testEstimateMs(int64_t sweepMs, int done) const {
  // The average of the Tests done so far: 4500 ms after 3 Tests gives 1500 ms. Before the first
  // one there is nothing to divide by, so the single Test's estimate stands in.
  return done > 0 ? sweepMs / done : oneTestMs();
}

bool CurrentLoopRunner::sweep(const SweepPlan& plan) {
  if (busy() || plan.values.empty() || !test_.gainsKnown) return false;
  const std::function<bool()> gone = this->gone;
  // One sequence from the first Test to the gains put back: the window stays open and the plot
  // keeps still until the drive has its own gains again.
  DriveSequence whole(link_);
  SweepSummary summary;
  summary.plan = plan;
  // Taken before the first Test, so that these are the gains the drive had before the sweep. The 0
  // fills the test current, which is not written back.
  summary.restored = {test_.last.kp, test_.last.ki, 0};
  setState(State::Sweeping);
  // False means the window went. The answer is still true, because it tells whether the sweep
  // started, not how it ended.
  if (!runSweep(summary)) return true;
  const int count = static_cast<int>(plan.values.size());
  const int64_t writeMs = current_loop::nominalGainWriteMs(link_.state().BaudFactor);
  // An index equal to the count means that no Test is left, only the two gain writes.
  emit sweepProgress({plan.gain, 0, count, count, 2 * writeMs});
  // A line that has gone (the adapter pulled) cannot take the gains back; its failure has been
  // reported. A drive that fell silent may answer again, and is asked.
  if (link_.port().isOpen())
    summary.writtenBack =
        test_.writeGains(summary.restored.kp, summary.restored.ki, hooks(Failure::GainsBack, gone));
  if (gone()) return true;
  summary.choice = chooseFastestStep(summary.outcomes, plan.target);
  // Idle comes before the summary, so a handler of sweepEnded finds the runner no longer busy.
  setState(State::Idle);
  emit sweepEnded(summary);
  return true;
}

bool CurrentLoopRunner::runSweep(SweepSummary& summary) {
  const SweepPlan& plan = summary.plan;
  const int count = static_cast<int>(plan.values.size());
  const int64_t writeMs = current_loop::nominalGainWriteMs(link_.state().BaudFactor);
  const int64_t began = link_.clock().nowMs();
  for (int i = 0; i < count; ++i) {
    if (state_ == State::Stopping) {
      summary.end = SweepEnd::Stopped;
      return true;
    }
    const int64_t testMs = testEstimateMs(link_.clock().nowMs() - began, i);
    emit sweepProgress(
        {plan.gain, plan.values[size_t(i)], i, count, sweepTimeLeftMs(i, count, testMs, writeMs)});
    const CurrentLoopValues values = sweepStepValues(plan, size_t(i));
    const TestEnd end = runTest(values);
    if (end == TestEnd::Gone) return false;
    if (end == TestEnd::NotStarted) {
      summary.end = SweepEnd::StepFailed;
      return true;
    }
    summary.written.push_back(values);
    summary.runNumbers.push_back(lastRun_);
    // A Test that tripped the drive or was not read whole is no candidate.
    StepOutcome outcome{std::nullopt, samplePeriodMs};
    if (end == TestEnd::Recorded) outcome.figures = stepFigures(lastResponse_);
    summary.outcomes.push_back(outcome);
    if (end == TestEnd::Failed) summary.end = SweepEnd::StepFailed;
    if (end == TestEnd::Tripped) summary.end = SweepEnd::Tripped;
    if (end != TestEnd::Recorded) return true;
  }
  summary.end = SweepEnd::Done;
  return true;
}

}  // namespace kestrune
