#include "windows/position_mode/position_mode_sweep_runner.h"

#include <QPointer>
#include <cmath>

#include "link/drive_sequence.h"
#include "windows/position_mode/position_mode_profile.h"

namespace kestrune {

namespace {

// The wait for the end of a move goes in short slices, so that a Stop clicked meanwhile (which
// ends the motion at once) ends the wait too.
constexpr int kWaitSliceMs = 50;
// A first step's gain writes: the swept gain and Kaff of loop 1, which every Start writes.
constexpr int kStepGainWrites = 2;

}  // namespace

PositionSweepRunner::PositionSweepRunner(AppState& app, PositionModeController& run,
                                         QObject* parent)
    : QObject(parent), app_(app), run_(run) {
  connect(&run_, &PositionModeController::startTaken, this, [this] { stepStarted_ = true; });
  connect(&run_, &PositionModeController::tripped, this, [this] { tripped_ = true; });
}

void PositionSweepRunner::setState(State state) {
  if (state_ == state) return;
  state_ = state;
  emit stateChanged(state);
}

void PositionSweepRunner::stop() {
  if (state_ == State::Sweeping) setState(State::Stopping);
}

int64_t PositionSweepRunner::oneStepMs(const PositionTest& test) const {
  if (stepsTimed_ > 0) return stepsMs_ / stepsTimed_;
  const float runTime = runTimeMs(test.boxes, app_.traces.encoderResolution);
  return nominalPositionStepMs(test, runTime, kStepGainWrites, app_.link.state().BaudFactor);
}

int64_t PositionSweepRunner::gainsBackMs() const {
  return nominalPositionGainWriteMs(app_.link.state().BaudFactor);
}

bool PositionSweepRunner::sweep(const PositionSweepPlan& plan) {
  if (busy() || plan.values.empty() || run_.state() != PositionRunState::Idle) return false;
  const QPointer<PositionSweepRunner> self(this);
  // One sequence from the first Start to the gains put back: the plot keeps still and the drive
  // shows busy until it has its own gains again.
  const DriveSequence whole(app_.link);
  summary_ = {};
  summary_.plan = plan;
  before_ = run_.driveGains();
  stepsMs_ = 0;
  stepsTimed_ = 0;
  ended_ = false;
  setState(State::Sweeping);
  if (!runSteps() || !self || ended_) return true;
  finish();
  return true;
}

bool PositionSweepRunner::runSteps() {
  const QPointer<PositionSweepRunner> self(this);
  const int count = static_cast<int>(summary_.plan.values.size());
  for (int i = 0; i < count; ++i) {
    if (state_ == State::Stopping) {
      summary_.end = SweepEnd::Stopped;
      return true;
    }
    const PositionTest test = positionSweepStep(summary_.plan, size_t(i));
    const int64_t began = app_.link.clock().nowMs();
    emit progress({summary_.plan.gain, summary_.plan.values[size_t(i)], i, count,
                   positionSweepTimeLeftMs(i, count, oneStepMs(test), gainsBackMs())});
    const StepEnd end = runStep(size_t(i));
    if (!self) return false;
    if (ended_) return true;  // a failure ended it, gains and all, inside the step
    switch (end) {
      case StepEnd::Moved:
        stepsMs_ += app_.link.clock().nowMs() - began;
        ++stepsTimed_;
        keepStep(summary_.plan.values[size_t(i)], true);
        break;
      case StepEnd::Stopped:
        keepStep(summary_.plan.values[size_t(i)], true);
        summary_.end = SweepEnd::Stopped;
        return true;
      case StepEnd::Tripped:
        keepStep(summary_.plan.values[size_t(i)], false);
        summary_.end = SweepEnd::Tripped;
        return true;
      case StepEnd::Failed:
        keepStep(summary_.plan.values[size_t(i)], false);
        summary_.end = SweepEnd::StepFailed;
        return true;
      case StepEnd::Gone:
        return false;
    }
  }
  summary_.end = SweepEnd::Done;
  return true;
}

PositionSweepRunner::StepEnd PositionSweepRunner::runStep(size_t index) {
  const QPointer<PositionSweepRunner> self(this);
  const PositionSweepPlan& plan = summary_.plan;
  stepValue_ = plan.values[index];
  stepStarted_ = tripped_ = false;
  // A gain that no Start writes goes to the drive first, as the Start would write it.
  if (writtenOnlyBySweep(plan.gain)) {
    const bool written = run_.writeGain(gainIndexOfBox(plan.gain), float(*stepValue_));
    if (!self) return StepEnd::Gone;
    if (!written) return StepEnd::Failed;
  }
  run_.start(positionSweepStep(plan, index));
  if (!self) return StepEnd::Gone;
  if (!stepStarted_) return StepEnd::Failed;  // refused: the boxes changed under the sweep
  return awaitMoveEnd();
}

// After the Start's first capture the motion runs on to its run time, and the Stop goes out as
// the Stop button sends it once the last move has come to rest where the first one began.
PositionSweepRunner::StepEnd PositionSweepRunner::awaitMoveEnd() {
  const QPointer<PositionSweepRunner> self(this);
  const auto outcome = [this] {
    if (run_.state() == PositionRunState::Closing) return StepEnd::Failed;
    return tripped_ ? StepEnd::Tripped : StepEnd::Stopped;
  };
  if (run_.state() != PositionRunState::Running) return outcome();
  const int64_t end =
      run_.startTime() + static_cast<int64_t>(std::ceil(run_.runTime())) + kMoveEndMarginMs;
  Clock& clock = app_.link.clock();
  while (run_.state() == PositionRunState::Running && clock.nowMs() < end) {
    clock.delay(static_cast<int>(std::min<int64_t>(kWaitSliceMs, end - clock.nowMs())));
    if (!self) return StepEnd::Gone;
  }
  // Stopped meanwhile with the window's Stop: the motion ended at once, and so does the sweep.
  if (run_.state() != PositionRunState::Running) return outcome();
  run_.stop();
  if (!self) return StepEnd::Gone;
  return run_.state() == PositionRunState::Idle ? StepEnd::Moved : outcome();
}

void PositionSweepRunner::keepStep(int value, bool candidate) {
  if (!stepValue_) return;
  stepValue_.reset();
  const int number = stepStarted_ ? run_.lastRun() : 0;
  const TuningRun* run = number > 0 ? app_.tuningHistory.find(number) : nullptr;
  std::optional<PositionFigures> figures;
  if (candidate && run && run->positionMode()) figures = run->positionMode()->figures;
  summary_.values.push_back(value);
  summary_.runNumbers.push_back(number);
  summary_.figures.push_back(figures);
}

void PositionSweepRunner::stepFailed() {
  if (!busy() || ended_) return;
  if (stepValue_) keepStep(*stepValue_, false);
  summary_.end = SweepEnd::StepFailed;
  finish();
}

void PositionSweepRunner::finish() {
  const QPointer<PositionSweepRunner> self(this);
  const int count = static_cast<int>(summary_.plan.values.size());
  emit progress({summary_.plan.gain, 0, count, count, gainsBackMs()});
  summary_.writtenBack =
      run_.putGainsBack(before_, gainIndexOfBox(summary_.plan.gain), summary_.restored);
  if (!self) return;
  summary_.choice = chooseSmoothestMotion(summary_.figures, summary_.plan.target);
  ended_ = true;
  setState(State::Idle);
  emit ended(summary_);
}

}  // namespace kestrune
