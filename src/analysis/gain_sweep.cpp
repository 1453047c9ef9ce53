#include "analysis/gain_sweep.h"

#include <algorithm>
#include <cmath>

#include "common/numeric_text.h"

namespace kestrune {

namespace {

bool within(double v, double lo, double hi) {
  return std::isfinite(v) && v >= lo && v <= hi;
}

// The i-th of `steps` values from `from` to `to`, both ends included.
double stepValue(const SweepRange& r, int i) {
  // Needs at least two steps, or this divides by zero; sweepValues checks the range before
  // calling. From 375 to 1500 in five steps, the ratio 4 is raised to 0, 0.25, 0.5, 0.75 and 1,
  // giving 375, 530.3, 750, 1060.7 and 1500.
  const double t = static_cast<double>(i) / (r.steps - 1);
  // A zero end has no usable ratio, so such a range is spaced evenly: 0 to 100 in five steps gives
  // 0, 25, 50, 75, 100.
  if (r.from > 0 && r.to > 0) return r.from * std::pow(r.to / r.from, t);
  return r.from + (r.to - r.from) * t;
}

// The run that wins among those that meet the target, by a key compared lexicographically.
template <typename Key>
void pickBest(SweepChoice& choice, const std::vector<Key>& keys) {
  for (size_t i = 0; i < choice.verdicts.size(); ++i) {
    // Runs that do not meet the target keep a key of zeros, which would beat real figures if they
    // were not skipped here.
    if (choice.verdicts[i] != SweepVerdict::Meets) continue;
    // The strict comparison leaves the earlier run chosen when two keys are equal.
    if (!choice.chosen || keys[i] < keys[*choice.chosen]) choice.chosen = i;
  }
}

struct StepKey {
  double riseMs = 0, settlingMs = 0;
  bool operator<(const StepKey& o) const {
    return riseMs != o.riseMs ? riseMs < o.riseMs : settlingMs < o.settlingMs;
  }
};

SweepVerdict stepVerdict(const StepOutcome& run, const StepTarget& target, StepKey& key) {
  if (!run.figures) return SweepVerdict::NoFigures;
  const StepFigures& f = *run.figures;
  // A figure that is present but not finite voids the run, while an absent rise or settling time
  // passes here and counts as a missed target below. Keeping NaN out of the keys also keeps their
  // ordering consistent.
  const bool numbers = std::isfinite(f.overshootPercent) &&
                       (!f.riseSamples || std::isfinite(*f.riseSamples)) &&
                       (!f.settlingSamples || std::isfinite(*f.settlingSamples));
  if (!numbers || !std::isfinite(run.samplePeriodMs)) return SweepVerdict::NoFigures;
  if (!f.riseSamples || !f.settlingSamples) return SweepVerdict::MissesTarget;
  // Written as a negated <= so that a NaN target rejects the run instead of letting it through.
  if (!(f.overshootPercent <= target.maxOvershootPercent)) return SweepVerdict::MissesTarget;
  // Times are compared in ms because sample periods can differ: 6 samples at 0.5 ms (3 ms) beat 4
  // samples at 1 ms (4 ms).
  key = {*f.riseSamples * run.samplePeriodMs, *f.settlingSamples * run.samplePeriodMs};
  return SweepVerdict::Meets;
}

struct MotionKey {
  double rms = 0, peak = 0;
  bool operator<(const MotionKey& o) const { return rms != o.rms ? rms < o.rms : peak < o.peak; }
};

SweepVerdict motionVerdict(const std::optional<PositionFigures>& run, const MotionTarget& target,
                           MotionKey& key) {
  if (!run) return SweepVerdict::NoFigures;
  if (!std::isfinite(run->rmsFollowingError) || !std::isfinite(run->peakFollowingError) ||
      !std::isfinite(run->peakCurrentA))
    return SweepVerdict::NoFigures;
  // The default limit is infinity, which every finite peak current satisfies.
  if (!(run->peakCurrentA <= target.maxPeakCurrentA)) return SweepVerdict::MissesTarget;
  key = {run->rmsFollowingError, run->peakFollowingError};
  return SweepVerdict::Meets;
}

}  // namespace

SweepRange defaultSweepRange(double present, const GainLimits& limits) {
  // A negative present value counts as 0, which makes both ends 0 and leaves a single value to
  // run.
  const double p = std::max(present, 0.0);
  // Only To is capped: with a maximum of 32767, a present value of 20000 gives 10000 to 32767.
  return {p / 2, std::min(p * 2, static_cast<double>(limits.maximum)), kDefaultSweepSteps};
}

std::optional<QString> sweepRangeProblem(const SweepRange& range, const GainLimits& limits) {
  if (range.steps < kMinSweepSteps || range.steps > kMaxSweepSteps)
    return QStringLiteral("A sweep takes %1 to %2 steps").arg(kMinSweepSteps).arg(kMaxSweepSteps);
  if (!within(range.from, 0, limits.maximum) || !within(range.to, 0, limits.maximum))
    return QStringLiteral("From and To must lie between 0 and %1").arg(limits.maximum);
  return std::nullopt;
}

std::vector<int> sweepValues(const SweepRange& range, const GainLimits& limits) {
  std::vector<int> values;
  if (sweepRangeProblem(range, limits)) return values;
  for (int i = 0; i < range.steps; ++i) {
    const double word = roundHalfEven(stepValue(range, i));
    // The clamp matters at the low end, because a range may start at 0 while the gain's minimum is
    // 1; that step then runs as 1.
    const int v =
        static_cast<int>(std::clamp(word, double(limits.minimum), double(limits.maximum)));
    // From 1 to 4 in five steps the rounded values are 1, 1, 2, 3, 4, so four remain. Callers must
    // count the returned values, not the steps.
    if (std::find(values.begin(), values.end(), v) == values.end()) values.push_back(v);
  }
  return values;
}

SweepChoice chooseFastestStep(std::span<const StepOutcome> runs, const StepTarget& target) {
  SweepChoice choice;
  // Sized up front so that keys[i], verdicts[i] and runs[i] all refer to the same run.
  std::vector<StepKey> keys(runs.size());
  for (size_t i = 0; i < runs.size(); ++i)
    choice.verdicts.push_back(stepVerdict(runs[i], target, keys[i]));
  pickBest(choice, keys);
  return choice;
}

SweepChoice chooseSmoothestMotion(std::span<const std::optional<PositionFigures>> runs,
                                  const MotionTarget& target) {
  SweepChoice choice;
  std::vector<MotionKey> keys(runs.size());
  for (size_t i = 0; i < runs.size(); ++i)
    choice.verdicts.push_back(motionVerdict(runs[i], target, keys[i]));
  pickBest(choice, keys);
  return choice;
}

QString sweepProgressLine(const QString& gain, int value, int index, int count,
                          std::optional<int64_t> msLeft) {
  QString text = QStringLiteral("Sweeping %1: putting the gains back").arg(gain);
  // The index counts from zero and is shown from one; when it reaches count, the value is not
  // used.
  if (index < count)
    text =
        QStringLiteral("Sweeping %1: %2 (%3 of %4)").arg(gain).arg(value).arg(index + 1).arg(count);
  // Adding 999 before the integer division rounds up: 6001 ms shows 7 s, 6000 ms shows 6 s.
  if (msLeft) text += QStringLiteral(", about %1 s left").arg((*msLeft + 999) / 1000);
  return text;
}

QString sweepEndLine(const QString& gain, SweepEnd end, int ran, int planned, const QString& step) {
  switch (end) {
    case SweepEnd::Done:
      return QStringLiteral("%1 sweep done, %2 runs").arg(gain).arg(ran);
    case SweepEnd::Stopped:
      return QStringLiteral("%1 sweep stopped after %2 of %3 runs").arg(gain).arg(ran).arg(planned);
    case SweepEnd::StepFailed:
      return QStringLiteral("%1 sweep ended at run %2 of %3: a %4 failed")
          .arg(gain)
          .arg(ran)
          .arg(planned)
          .arg(step);
    case SweepEnd::Tripped:
      return QStringLiteral("%1 sweep ended at run %2 of %3: the drive tripped")
          .arg(gain)
          .arg(ran)
          .arg(planned);
  }
  return {};
}

QString sweepGainsBackLine(const QString& gains, bool writtenBack) {
  return writtenBack ? QStringLiteral(" Gains back at %1.").arg(gains)
                     : QStringLiteral(" The drive's gains could not be put back to %1.").arg(gains);
}

}  // namespace kestrune
