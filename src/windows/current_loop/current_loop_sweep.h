#pragma once
// A gain sweep of the Current Loop without the window: which gain, the values it runs, what each
// Test writes, how far it has come and how long it has left, why it ended, which run was the
// fastest within the target, and the lines the window shows for all of that.

#include <QChar>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "analysis/gain_sweep.h"
#include "windows/current_loop/current_loop_inputs.h"

namespace kestrune {

enum class SweptGain { Kp, Ki };

// "Kp" or "Ki".
QString gainName(SweptGain gain);
// The counts each gain's register takes, as the Kp and Ki boxes accept them.
GainLimits gainLimits(SweptGain gain);

// What the engineer asked for in the sweep dialog.
struct SweepRequest {
  SweptGain gain = SweptGain::Kp;
  SweepRange range;
  StepTarget target;
};

// The sweep dialog's texts, and the request they stand for or why they cannot be swept.
struct SweepForm {
  SweptGain gain = SweptGain::Kp;
  QString from, to, target;  // each read as its leading number
  int steps = kDefaultSweepSteps;
};
struct SweepFormCheck {
  std::optional<SweepRequest> request;
  QString problem;  // empty when the request is there
};
SweepFormCheck checkSweepForm(const SweepForm& form, QChar separator = '.');
// The dialog's texts for the default sweep of `gain` at its present value: half to double it
// in five steps, at most 5 % overshoot.
SweepForm defaultSweepForm(SweptGain gain, double present, QChar separator = '.');
// "Runs Kp at 750, 1061, 1500, 2121, 3000, about 7 s": the values, and the time at `testMs`
// a Test and `gainWriteMs` for each gain put back.
QString sweepValuesText(const SweepRequest& request, int testMs, int gainWriteMs,
                        QChar separator = '.');

// What the window runs: one Test per value of the swept gain, the other gain and the test
// current as they stood in the boxes.
struct SweepPlan {
  SweptGain gain = SweptGain::Kp;
  std::vector<int> values;
  CurrentLoopValues base;
  StepTarget target;
};
SweepPlan sweepPlan(const SweepRequest& request, const CurrentLoopValues& boxes);
// What Test `index` of the plan writes.
CurrentLoopValues sweepStepValues(const SweepPlan& plan, size_t index);

using SweepProgress = SweepProgressOf<SweptGain>;
// The time the sweep has left as Test `index` begins: that Test and the ones after it, each as
// long as `testMs`, then the two gain writes that put the drive's gains back.
int64_t sweepTimeLeftMs(int index, int count, int64_t testMs, int64_t gainWriteMs);
// "Sweeping Kp: 750 (1 of 5), about 7 s left"
QString sweepProgressText(const SweepProgress& progress);

struct SweepSummary {
  SweepPlan plan;
  // Stopped by the engineer: after the running Test.
  SweepEnd end = SweepEnd::Done;
  std::vector<int> runNumbers;  // the history's run of each Test that ran, 0 when not kept
  std::vector<CurrentLoopValues> written;  // what each Test that ran wrote
  std::vector<StepOutcome> outcomes;       // the figures of each Test that ran
  SweepChoice choice;                      // over those outcomes, in their order
  CurrentLoopValues restored;              // the gains put back (Kp, Ki; no test current)
  bool writtenBack = false;                // the drive took both of them
  // The gains of the fastest run within the target, for the boxes; none when no run met it.
  std::optional<CurrentLoopValues> chosen() const;
  // The history's number of that run; 0 when none (or it was not kept).
  int chosenRun() const;
};
// "Kp sweep done, 5 runs: fastest within 5 % overshoot is run 7, Kp 1500 (rise 0.31 ms,
// overshoot 3.2 %). Gains back at Kp 1500, Ki 40."
QString sweepSummaryText(const SweepSummary& summary, double samplePeriodMs, QChar separator = '.');

}  // namespace kestrune
