#pragma once
// The run controller of the Position Mode window's gain sweep, without widgets: one step per
// value, each the window's own Start (through the window's run controller, so the drive gets
// the same requests with the same waits as a Start clicked by hand) with its first capture,
// then the Stop once the move's run time is over; and however the sweep ends (done, stopped,
// a step failed, the drive tripped) the gains the drive held before it are written back. It
// owns the sweep's state and emits what the window shows; the window forwards its clicks.

#include <QObject>
#include <cstdint>
#include <optional>

#include "windows/position_mode/position_mode_controller.h"
#include "windows/position_mode/position_mode_sweep.h"

namespace kestrune {

class PositionSweepRunner final : public QObject {
  Q_OBJECT
 public:
  enum class State { Idle, Sweeping, Stopping };

  PositionSweepRunner(AppState& app, PositionModeController& run, QObject* parent = nullptr);

  State state() const { return state_; }
  bool busy() const { return state_ != State::Idle; }

  // One step per value of the plan, then the gains put back. False, with nothing sent, when it
  // cannot start: a sweep or a run is going, or the plan has no value.
  bool sweep(const PositionSweepPlan& plan);
  // The sweep ends after the running move.
  void stop();
  // A step's exchange gave up and the window is about to report it and close: the gains are put
  // back first, and the sweep ends there.
  void stepFailed();
  // How long one step of `test` takes: as long as the steps so far did, or as the drive's waits
  // add up for a first one.
  int64_t oneStepMs(const PositionTest& test) const;
  // What putting the gains back costs.
  int64_t gainsBackMs() const;

 signals:
  void stateChanged(PositionSweepRunner::State state);
  void progress(const PositionSweepProgress& progress);
  void ended(const PositionSweepSummary& summary);

 private:
  enum class StepEnd { Moved, Stopped, Tripped, Failed, Gone };

  void setState(State state);
  // The steps of the plan; false when the runner went during a wait.
  bool runSteps();
  StepEnd runStep(size_t index);
  StepEnd awaitMoveEnd();
  void keepStep(int value, bool candidate);
  void finish();

  AppState& app_;
  PositionModeController& run_;
  State state_ = State::Idle;
  PositionSweepSummary summary_;
  GainValues before_{};           // the drive's gains as the sweep began
  std::optional<int> stepValue_;  // the value of the step that runs and is not yet kept
  bool stepStarted_ = false;      // the controller took this step's Start
  bool tripped_ = false;          // the controller found a trip after this step's capture
  bool ended_ = false;
  int64_t stepsMs_ = 0;  // how long the steps so far took
  int stepsTimed_ = 0;
};

}  // namespace kestrune
