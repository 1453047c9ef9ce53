#pragma once
// A gain sweep: one test per value of a gain, and the choice of the run that did best.
// The values run from From to To in a number of steps (2 to 12), spaced geometrically, so that
// each run changes the gain by the same factor; by default five values from half to double the
// gain's present value. The choice is a pure function of the runs' figures and a target:
// - Current Loop: the fastest step (shortest rise time, then shortest settling time) whose
//   overshoot stays within the target, 5 % unless the engineer sets another;
// - Position Mode: the lowest RMS following error among the runs whose peak current stays
//   within a limit (the drive's peak current limit, say).
//
// Wiring: the window's sweep form shows `defaultSweepRange` for the chosen gain, checks the
// typed range with `sweepRangeProblem` (a message for the form's box) and runs one test per
// entry of `sweepValues`; afterwards `chooseFastestStep` / `chooseSmoothestMotion` over the runs'
// figures, in run order, name the run to propose and say of every run why it was or was not.
// Both windows word a running and an ended sweep with `sweepProgressLine`, `sweepEndLine` and
// `sweepGainsBackLine`, in their own gains' names and their own word for a step.

#include <QString>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "analysis/position_figures.h"
#include "analysis/step_figures.h"

namespace kestrune {

inline constexpr int kMinSweepSteps = 2;
inline constexpr int kMaxSweepSteps = 12;
inline constexpr int kDefaultSweepSteps = 5;

// The whole counts a gain's register accepts: Kp of the current loop from 1, Ki from 0 to 32767.
struct GainLimits {
  int minimum = 0;
  int maximum = 65535;
};

struct SweepRange {
  double from = 0;
  double to = 0;
  int steps = kDefaultSweepSteps;
};

// Half to double the present value, five steps; To no higher than the gain's maximum.
SweepRange defaultSweepRange(double present, const GainLimits& limits);

// Why the range cannot be swept, for the engineer; nullopt when it can. From and To must lie
// between 0 and the gain's maximum (a value typed beyond a float is infinite and refused here).
std::optional<QString> sweepRangeProblem(const SweepRange& range, const GainLimits& limits);

// The values in the order they run, From first: geometric steps when From and To are both above
// 0, even steps when one of them is 0; each rounded to a whole count (ties to even, as a request
// rounds it), at least the gain's minimum and at most its maximum, duplicates after rounding left
// out. Fewer values than steps when rounding merges some; empty when the range has a problem.
std::vector<int> sweepValues(const SweepRange& range, const GainLimits& limits);

// Where a running sweep stands, as its run controller reports it: the swept gain (of the window's
// own kind) and its value, the step's index (0 for the first; the count once every value has
// run) and the time left, none when it is not known.
template <typename Gain>
struct SweepProgressOf {
  Gain gain{};
  int value = 0;
  int index = 0;
  int count = 0;
  std::optional<int64_t> msLeft;
};

// The line a running sweep shows: "Sweeping Kp: 750 (1 of 5), about 7 s left", or, once every
// value has run (index == count), "Sweeping Kp: putting the gains back". Time left in whole
// seconds, rounded up; none when it is not known.
QString sweepProgressLine(const QString& gain, int value, int index, int count,
                          std::optional<int64_t> msLeft);

// How a sweep ended. A step is the window's test of one value: a Test, a move.
enum class SweepEnd {
  Done,        // every value ran
  Stopped,     // the engineer stopped it
  StepFailed,  // an exchange of a step gave up its attempts, or a step could not start
  Tripped,     // the drive tripped during a step
};

// How the line of an ended sweep begins: "Kp sweep done, 5 runs", "Kp sweep stopped after 2 of 5
// runs", "Kp sweep ended at run 3 of 5: the drive tripped", or ": a Test failed" with the
// window's word for a step (`step`: "Test", "move").
QString sweepEndLine(const QString& gain, SweepEnd end, int ran, int planned, const QString& step);
// How that line ends: " Gains back at Kp 1500, Ki 40.", or " The drive's gains could not be put
// back to Kp 1500, Ki 40." when the drive did not take them.
QString sweepGainsBackLine(const QString& gains, bool writtenBack);

enum class SweepVerdict {
  Meets,         // within the target: a candidate
  MissesTarget,  // measured, but beyond the target (or it never rose or settled in the recording)
  NoFigures,     // the run failed, showed no step, or a figure is not a number
};

struct SweepChoice {
  std::optional<size_t> chosen;        // index of the run to propose; none when no run meets it
  std::vector<SweepVerdict> verdicts;  // one per run, in run order
};

// Current Loop. The overshoot allowed, in % of the step.
struct StepTarget {
  double maxOvershootPercent = 5;
};
// A run's figures are in samples; its sample period makes them comparable in ms.
struct StepOutcome {
  std::optional<StepFigures> figures;
  double samplePeriodMs = 1;
};
// Shortest rise time wins, then shortest settling time, then the earlier run.
SweepChoice chooseFastestStep(std::span<const StepOutcome> runs, const StepTarget& target = {});

// Position Mode. The peak current allowed, in A; no limit unless one is given.
struct MotionTarget {
  double maxPeakCurrentA = std::numeric_limits<double>::infinity();
};
// Lowest RMS following error wins, then lowest peak following error, then the earlier run.
SweepChoice chooseSmoothestMotion(std::span<const std::optional<PositionFigures>> runs,
                                  const MotionTarget& target = {});

}  // namespace kestrune
