#pragma once
// The Current Loop's run controller: one Test at a click of the Test button, or a gain sweep
// of Tests, each Test through the same StepTest and kept in the tuning history; after a sweep,
// however it ends, the drive's gains are put back as they were before it. It owns the run's
// state and emits what the window shows; the window forwards its clicks.
//
// Every signal is delivered at once, in the middle of the sequence (a failed block is reported
// before the next block is read), so the window connects them directly.

#include <QDateTime>
#include <QObject>
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/app_settings.h"
#include "state/tuning_history.h"
#include "windows/current_loop/current_loop_sweep.h"
#include "windows/current_loop/step_test.h"

namespace kestrune {

class CurrentLoopRunner final : public QObject {
  Q_OBJECT
 public:
  enum class State { Idle, Testing, Sweeping, Stopping };
  // What one Test came to.
  enum class TestEnd {
    Recorded,    // the response was read whole and the drive did not trip
    NotStarted,  // a write gave up: nothing was recorded
    Failed,      // the response or the fault history after it was not read whole
    Tripped,     // the fault history has a new entry
    Gone,        // the window went during a wait
  };
  // Which exchange gave up: the window stops drawing for the Test's own, and only reports the
  // others.
  enum class Failure { TestExchange, FaultHistory, GainsBack };

  CurrentLoopRunner(DriveLink& link, SettingsImage& image, TuningHistory& history,
                    QObject* parent = nullptr);

  // The window closed during a wait: the runner returns without touching the drive or itself.
  std::function<bool()> gone = [] { return false; };
  // The time a run is kept with in the history.
  std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
  double samplePeriodMs = kDefaultStepSamplePeriodMs;

  StepTest& stepTest() { return test_; }
  const StepTest& stepTest() const { return test_; }
  State state() const { return state_; }
  bool busy() const { return state_ != State::Idle; }

  // One Test with these values (the boxes', checked by the window).
  TestEnd test(const CurrentLoopValues& values);
  // One Test per value of the plan, then the gains put back. False, with nothing sent, when it
  // cannot start: a run is going, the plan has no value, or the drive's gains are not known.
  bool sweep(const SweepPlan& plan);
  // The sweep ends after the Test that is running.
  void stop();
  // How long one Test takes: as long as the last one did, or as the drive's waits add up.
  int64_t oneTestMs() const;

 signals:
  void stateChanged(CurrentLoopRunner::State state);
  void exchangeFailed(CurrentLoopRunner::Failure failure);
  // A Test's response was read (failed blocks as zeros) and kept as run `run` of the history
  // (0 when no drive is connected).
  void responseRead(const StepTest::Result& result, int run);
  // The fault history after a Test was read: the faults it added, if the drive tripped.
  void tripChecked(std::optional<uint16_t> newFaults);
  void sweepProgress(const SweepProgress& progress);
  void sweepEnded(const SweepSummary& summary);

 private:
  TestEnd runTest(const CurrentLoopValues& values);
  TestEnd checkTrip(bool blocksReported, const std::function<bool()>& gone);
  StepTestHooks hooks(Failure failure, const std::function<bool()>& gone);
  void setState(State state);
  int64_t testEstimateMs(int64_t sweepMs, int done) const;
  // The Tests of the plan; returns false when the window went.
  bool runSweep(SweepSummary& summary);

  DriveLink& link_;
  TuningHistory& history_;
  StepTest test_;
  State state_ = State::Idle;
  std::optional<int64_t> lastTestMs_;  // how long the last Test took, for a sweep's estimate
  int lastRun_ = 0;
  StepResponse lastResponse_{};
};

}  // namespace kestrune
