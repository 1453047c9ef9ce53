// The values of a gain sweep and the choice of the best run, on synthetic figures.
#include "analysis/gain_sweep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kestrune {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Only the second range admits 0, so the cases that start from 0 use it.
const GainLimits kKp{1, 65535};
const GainLimits kKi{0, 32767};

// Values follow a constant ratio: number k is from × (to / from)^(k / (steps − 1)), so 100 to 1600
// in 3 steps multiplies by 4 each time. A start of 0 has no ratio, and the values are then evenly
// spaced. A doubled gain beyond the maximum is held there before the ratio is taken: 15000 ×
// (32767 / 15000)^(1/4) = 18236. Values that round to the same count appear once.
TEST(SweepValues, GeometricStepsRoundedToWholeCounts) {
  const struct {
    const char* what;
    SweepRange range;
    GainLimits limits;
    std::vector<int> values;
  } cases[] = {
      // 500 × 2^(k/2) for k = 0..4: 500, 707.1, 1000, 1414.2, 2000.
      {"default around 1000", defaultSweepRange(1000, kKp), kKp, {500, 707, 1000, 1414, 2000}},
      {"three steps by four", {100, 1600, 3}, kKp, {100, 400, 1600}},
      {"downwards", {1600, 100, 3}, kKp, {1600, 400, 100}},
      // 0.5, 0.71, 1, 1.41, 2 round to 0 (held at the minimum 1), 1, 1, 1, 2.
      {"duplicates after rounding", defaultSweepRange(1, kKp), kKp, {1, 2}},
      // 2.5 and 3.5 round to the even neighbour, as a request rounds them.
      {"ties to even", {2.5, 3.5, 2}, kKp, {2, 4}},
      {"even steps from 0", {0, 40, 5}, kKi, {0, 10, 20, 30, 40}},
      {"a present value of 0", defaultSweepRange(0, kKi), kKi, {0}},
      {"To held at the maximum",
       defaultSweepRange(30000, kKi),
       kKi,
       {15000, 18236, 22170, 26953, 32767}},
      {"twelve steps", {1, 2048, 12}, kKp, {1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048}},
  };
  for (const auto& c : cases) {
    // Both functions are asked, so that the check and the list of values agree on which ranges are
    // valid.
    EXPECT_EQ(sweepRangeProblem(c.range, c.limits), std::nullopt) << c.what;
    EXPECT_EQ(sweepValues(c.range, c.limits), c.values) << c.what;
  }
}

// The range keeps its fraction, 87 / 2 = 43.5; rounding to whole counts is left to sweepValues.
TEST(SweepValues, DefaultIsFiveStepsFromHalfToDouble) {
  const SweepRange r = defaultSweepRange(87, kKi);
  EXPECT_EQ(r.from, 43.5);
  EXPECT_EQ(r.to, 174);
  EXPECT_EQ(r.steps, 5);
}

// NaN and infinity get the same message as a finite value out of range. NaN makes every ordered
// comparison false, so a test written only as "below the minimum or above the maximum" would let
// it through.
TEST(SweepValues, ARangeThatCannotBeSweptSaysWhyAndGivesNoValues) {
  const struct {
    SweepRange range;
    const char* problem;
  } cases[] = {
      {{100, 200, 1}, "A sweep takes 2 to 12 steps"},
      {{100, 200, 13}, "A sweep takes 2 to 12 steps"},
      {{-1, 200, 5}, "From and To must lie between 0 and 32767"},
      {{100, 40000, 5}, "From and To must lie between 0 and 32767"},
      {{100, std::numeric_limits<double>::infinity(), 5},
       "From and To must lie between 0 and 32767"},
      {{kNaN, 200, 5}, "From and To must lie between 0 and 32767"},
  };
  for (const auto& c : cases) {
    // value_or turns "no problem" into an empty text, so a range accepted by mistake fails the
    // comparison instead of throwing.
    EXPECT_EQ(sweepRangeProblem(c.range, kKi).value_or("").toStdString(), c.problem);
    EXPECT_TRUE(sweepValues(c.range, kKi).empty());
  }
  // The smallest and largest step counts are themselves allowed.
  EXPECT_EQ(sweepRangeProblem({100, 200, 2}, kKi), std::nullopt);
  EXPECT_EQ(sweepRangeProblem({100, 200, 12}, kKi), std::nullopt);
}

StepOutcome step(std::optional<double> rise, double overshoot, std::optional<double> settling,
                 double periodMs = 0.05) {
  StepFigures f;
  f.riseSamples = rise;
  f.overshootPercent = overshoot;
  f.settlingSamples = settling;
  return {f, periodMs};
}
// A run without any figures, judged NoFigures. This differs from figures whose rise or settling is
// empty, which are judged MissesTarget.
const StepOutcome kNoStep{std::nullopt, 0.05};

using V = SweepVerdict;

// Only runs that meet the target compete. The shortest rise wins, then the shorter settling, then
// the earlier run. An empty target means 5 % overshoot, with 5 itself allowed. In the first case
// the rise of 5 samples is the fastest but overshoots by 9 %, so the rise of 6 at index 3 is
// chosen. A NaN in any figure excludes the run, and a NaN target is met by none.
TEST(ChooseFastestStep, FastestRunWithinTheOvershootTarget) {
  const struct {
    const char* what;
    std::vector<StepOutcome> runs;
    StepTarget target;
    // An index into runs, counted from 0 and including failed runs. The verdicts stand in the same
    // order, one for each run.
    std::optional<size_t> chosen;
    std::vector<V> verdicts;
  } cases[] = {
      {"the fastest within 5 %",
       {step(12, 0, 40), step(8, 2, 30), step(5, 9, 60), step(6, 4.9, 25)},
       {},
       3,
       {V::Meets, V::Meets, V::MissesTarget, V::Meets}},
      {"none meets the target",
       {step(5, 9, 60), step(4, 12, 70)},
       {},
       std::nullopt,
       {V::MissesTarget, V::MissesTarget}},
      {"exactly at the target meets it",
       {step(9, 5, 30), step(7, 5.01, 30)},
       {},
       0,
       {V::Meets, V::MissesTarget}},
      {"a looser target", {step(9, 1, 30), step(7, 8, 30)}, {10}, 1, {V::Meets, V::Meets}},
      {"equal rise: shorter settling",
       {step(8, 1, 40), step(8, 3, 30), step(8, 2, 35)},
       {},
       1,
       {V::Meets, V::Meets, V::Meets}},
      {"equal rise and settling: the earlier run",
       {step(8, 1, 30), step(8, 3, 30)},
       {},
       0,
       {V::Meets, V::Meets}},
      {"a failed run in the middle",
       {step(10, 1, 40), kNoStep, step(9, 2, 40)},
       {},
       2,
       {V::Meets, V::NoFigures, V::Meets}},
      {"never rises or never settles",
       {step(std::nullopt, 0, std::nullopt), step(6, 1, std::nullopt), step(9, 1, 50)},
       {},
       2,
       {V::MissesTarget, V::MissesTarget, V::Meets}},
      {"figures that are no numbers",
       {step(kNaN, 1, 30), step(7, kNaN, 30), step(7, 1, kNaN), step(9, 1, 30)},
       {},
       3,
       {V::NoFigures, V::NoFigures, V::NoFigures, V::Meets}},
      {"a target that is no number", {step(9, 1, 30)}, {kNaN}, std::nullopt, {V::MissesTarget}},
      // Figures in samples compare in ms: 8 samples of 0.1 ms are slower than 10 of 0.05 ms.
      {"different sample periods",
       {step(8, 1, 30, 0.1), step(10, 1, 30, 0.05)},
       {},
       1,
       {V::Meets, V::Meets}},
      {"no runs", {}, {}, std::nullopt, {}},
  };
  for (const auto& c : cases) {
    const SweepChoice choice = chooseFastestStep(c.runs, c.target);
    EXPECT_EQ(choice.chosen, c.chosen) << c.what;
    EXPECT_EQ(choice.verdicts, c.verdicts) << c.what;
  }
}

// Returns an optional so that the tables can list failed runs as nullopt beside it.
std::optional<PositionFigures> motion(float peak, float rms, float peakCurrent) {
  return PositionFigures{peak, rms, peakCurrent};
}

// The lowest RMS error wins, then the lower peak error, then the earlier run; peak current serves
// only as a limit, not as a tie-break. With a limit of 4, the run with RMS 6 drops out for its
// 4.5, and RMS 9 at index 2 beats RMS 12. An empty target sets no limit.
TEST(ChooseSmoothestMotion, LowestRmsFollowingErrorWithinTheCurrentLimit) {
  // A NaN in any one of the three figures gives NoFigures, the peak current included, even though
  // that case sets no current limit.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    const char* what;
    std::vector<std::optional<PositionFigures>> runs;
    MotionTarget target;
    std::optional<size_t> chosen;
    std::vector<V> verdicts;
  } cases[] = {
      {"no limit: lowest RMS",
       {motion(40, 12, 2), motion(20, 6, 4.5), motion(30, 9, 3)},
       {},
       1,
       {V::Meets, V::Meets, V::Meets}},
      {"the limit rules out the smoothest",
       {motion(40, 12, 2), motion(20, 6, 4.5), motion(30, 9, 3)},
       {4},
       2,
       {V::Meets, V::MissesTarget, V::Meets}},
      {"none within the limit",
       {motion(20, 6, 4.5), motion(30, 9, 5)},
       {4},
       std::nullopt,
       {V::MissesTarget, V::MissesTarget}},
      {"exactly at the limit meets it", {motion(20, 6, 4)}, {4}, 0, {V::Meets}},
      {"equal RMS: lower peak error",
       {motion(30, 6, 2), motion(25, 6, 2), motion(28, 6, 1)},
       {},
       1,
       {V::Meets, V::Meets, V::Meets}},
      {"equal RMS and peak: the earlier run",
       {motion(25, 6, 2), motion(25, 6, 1)},
       {},
       0,
       {V::Meets, V::Meets}},
      {"a failed run in the middle",
       {motion(40, 12, 2), std::nullopt, motion(30, 9, 2)},
       {},
       2,
       {V::Meets, V::NoFigures, V::Meets}},
      {"figures that are no numbers",
       {motion(nan, 1, 1), motion(10, nan, 1), motion(10, 1, nan), motion(30, 9, 2)},
       {},
       3,
       {V::NoFigures, V::NoFigures, V::NoFigures, V::Meets}},
  };
  for (const auto& c : cases) {
    const SweepChoice choice = chooseSmoothestMotion(c.runs, c.target);
    EXPECT_EQ(choice.chosen, c.chosen) << c.what;
    // Verdicts are compared even where no run is chosen, which tells runs that missed the target
    // from runs that had no figures.
    EXPECT_EQ(choice.verdicts, c.verdicts) << c.what;
  }
}

}  // namespace
}  // namespace kestrune
