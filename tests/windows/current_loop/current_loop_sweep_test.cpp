// The Current Loop's sweep and markers without a window: the sweep dialog's texts read as a
// request, the values each Test writes, the progress and summary lines, the time estimate, and
// the markers' click, keys and readout.
#include "windows/current_loop/current_loop_sweep.h"

#include <gtest/gtest.h>

#include <cmath>

#include "windows/current_loop/current_loop_markers.h"

namespace kestrune {
namespace {

TEST(SweepForm, TheDefaultRunsFiveWholeCountsFromHalfToDoubleTheBox) {
  const SweepForm kp = defaultSweepForm(SweptGain::Kp, 1500);
  EXPECT_EQ(kp.from, "750");
  // The default ends are half and double the gain in the box: 1500 gives 750 and 3000.
  EXPECT_EQ(kp.to, "3000");
  EXPECT_EQ(kp.steps, 5);
  EXPECT_EQ(kp.target, "5");
  const auto check = checkSweepForm(kp);
  ASSERT_TRUE(check.request.has_value()) << check.problem.toStdString();
  const SweepPlan plan = sweepPlan(*check.request, {1500, 40, 1});
  // From 750 to 3000 is a factor of 4 across four gaps, so each value is 1.414 times the one
  // before it. The exact values 1060.7 and 2121.3 are rounded to 1061 and 2121, which is why the
  // ratios below are only near the square root of two.
  EXPECT_EQ(plan.values, (std::vector<int>{750, 1061, 1500, 2121, 3000}));
  // Each step is the same factor: the square root of two.
  for (size_t i = 1; i < plan.values.size(); ++i)
    EXPECT_NEAR(double(plan.values[i]) / plan.values[i - 1], std::sqrt(2.0), 0.002);
  // Ki of 25: half is 12.5, rounded to an even whole count.
  const SweepForm ki = defaultSweepForm(SweptGain::Ki, 25);
  EXPECT_EQ(ki.from, "12");
  EXPECT_EQ(ki.to, "50");
  // Kp near its top: To stops at the register's maximum.
  EXPECT_EQ(defaultSweepForm(SweptGain::Kp, 40000).to, "65535");
}

// The same texts can pass for one gain and fail for the other, because Kp may go up to 65535 and
// Ki only up to 32767. The texts 1e400 and 1e999 lie beyond what a double holds and have to end in
// the ordinary refusals, not in an infinite bound or target.
TEST(SweepForm, TextsThatCannotBeSweptSayWhy) {
  struct Case {
    SweepForm form;
    const char* problem;  // empty: accepted
  } cases[] = {
      {{SweptGain::Kp, "750", "3000", "5", 5}, ""},
      {{SweptGain::Kp, "750", "3000", "5", 1}, "A sweep takes 2 to 12 steps"},
      {{SweptGain::Kp, "750", "3000", "5", 13}, "A sweep takes 2 to 12 steps"},
      {{SweptGain::Kp, "750", "70000", "5", 5}, "From and To must lie between 0 and 65535"},
      {{SweptGain::Ki, "10", "40000", "5", 5}, "From and To must lie between 0 and 32767"},
      {{SweptGain::Ki, "-1", "40", "5", 5}, "From and To must lie between 0 and 32767"},
      {{SweptGain::Kp, "1e400", "3000", "5", 5}, "From and To must lie between 0 and 65535"},
      {{SweptGain::Kp, "750", "3000", "-1", 5}, "The overshoot target must be 0 % or more"},
      {{SweptGain::Kp, "750", "3000", "1e999", 5}, "The overshoot target must be 0 % or more"},
      // Ki may be 0, which a sweep of Ki from 0 to 0 runs once.
      {{SweptGain::Ki, "0", "0", "5", 3}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form.from.toStdString() + ".." + c.form.to.toStdString() + " / " +
                 c.form.target.toStdString());
    const SweepFormCheck check = checkSweepForm(c.form);
    EXPECT_EQ(check.problem.toStdString(), c.problem);
    // A request comes back exactly when there is no problem text, so a caller may test either one.
    EXPECT_EQ(check.request.has_value(), QString(c.problem).isEmpty());
  }
  const auto once = checkSweepForm({SweptGain::Ki, "0", "0", "5", 3});
  // Three steps were asked for, but with equal ends the plan holds a single value. A start of 0
  // also has no constant factor that could lead away from it.
  EXPECT_EQ(sweepPlan(*once.request, {1500, 40, 1}).values, std::vector<int>{0});
}

TEST(SweepForm, TheDecimalSeparatorOfTheUserIsRead) {
  // The separator is the second argument; with a comma the target "2,5" reads as 2.5 %.
  const auto check = checkSweepForm({SweptGain::Kp, "750", "3000", "2,5", 5}, ',');
  ASSERT_TRUE(check.request.has_value());
  EXPECT_DOUBLE_EQ(check.request->target.maxOvershootPercent, 2.5);
}

TEST(SweepPlan, EachTestWritesItsValueWithTheOtherGainAndTheTestCurrentOfTheBoxes) {
  // The third member holds the values of the boxes: Kp 1200, Ki 40 and 1.5 A. A step copies them
  // and replaces only the swept gain.
  SweepPlan plan{SweptGain::Kp, {750, 1500}, {1200, 40, 1.5f}, {}};
  EXPECT_EQ(sweepStepValues(plan, 0), (CurrentLoopValues{750, 40, 1.5f}));
  EXPECT_EQ(sweepStepValues(plan, 1), (CurrentLoopValues{1500, 40, 1.5f}));
  // The same list now stands for Ki, so 1500 moves to the second field and Kp falls back to the
  // 1200 of the boxes.
  plan.gain = SweptGain::Ki;
  EXPECT_EQ(sweepStepValues(plan, 1), (CurrentLoopValues{1200, 1500, 1.5f}));
}

TEST(SweepProgress, ValueKOfNAndTheSecondsLeft) {
  // Each Test still to run counts 1256 ms, and putting the gains back adds 2 x 162 ms however many
  // are left. Before the first of five that makes 6280 + 324 = 6604 ms.
  EXPECT_EQ(sweepTimeLeftMs(0, 5, 1256, 162), 5 * 1256 + 2 * 162);
  EXPECT_EQ(sweepTimeLeftMs(4, 5, 1256, 162), 1256 + 2 * 162);
  EXPECT_EQ(sweepTimeLeftMs(5, 5, 1256, 162), 2 * 162);
  // The third member counts from 0 and the text from 1. The 6604 ms show as 7 s, and the 324 ms
  // further down as 1 s where rounding to the nearest second would say 0.
  EXPECT_EQ(sweepProgressText({SweptGain::Kp, 750, 0, 5, 6604}),
            "Sweeping Kp: 750 (1 of 5), about 7 s left");
  EXPECT_EQ(sweepProgressText({SweptGain::Ki, 80, 4, 5, std::nullopt}), "Sweeping Ki: 80 (5 of 5)");
  // An index equal to the count means that every value has run and only the gains remain to be put
  // back, so the value itself is not shown.
  EXPECT_EQ(sweepProgressText({SweptGain::Kp, 0, 5, 5, 324}),
            "Sweeping Kp: putting the gains back, about 1 s left");
  const SweepRequest request{SweptGain::Kp, {750, 3000, 5}, {}};
  EXPECT_EQ(sweepValuesText(request, 1256, 162),
            "Runs Kp at 750, 1061, 1500, 2121, 3000, about 7 s");
}

// Plan values, written values, run numbers and outcomes go together by index. The run numbers
// start at 4, so a mix-up of index and run number shows in the checks.
SweepSummary summaryOfThree() {
  SweepSummary s;
  s.plan = {SweptGain::Kp, {750, 1500, 3000}, {1500, 40, 1}, {5}};
  s.written = {{750, 40, 1}, {1500, 40, 1}, {3000, 40, 1}};
  s.runNumbers = {4, 5, 6};
  StepFigures slow, fast, ringing;
  slow.riseSamples = 12;
  slow.settlingSamples = 30;
  fast.riseSamples = 6.2;
  fast.overshootPercent = 3.24;
  fast.settlingSamples = 18;
  ringing.riseSamples = 3;
  ringing.overshootPercent = 12;
  ringing.settlingSamples = 50;
  for (const StepFigures& f : {slow, fast, ringing}) s.outcomes.push_back({f, 0.05});
  s.choice = chooseFastestStep(s.outcomes, s.plan.target);
  // The summary names only the gains it put back, so the test current here plays no part in the
  // text.
  s.restored = {1500, 40, 0};
  s.writtenBack = true;
  return s;
}

TEST(SweepSummary, SaysHowItEndedWhichRunWasFastestAndWhereTheGainsAre) {
  SweepSummary s = summaryOfThree();
  ASSERT_EQ(s.choice.chosen, std::optional<size_t>(1));
  EXPECT_EQ(s.chosenRun(), 5);
  EXPECT_EQ(s.chosen(), (CurrentLoopValues{1500, 40, 1}));
  EXPECT_EQ(sweepSummaryText(s, 0.05),
            "Kp sweep done, 3 runs: fastest within 5 % overshoot is run 5, Kp 1500 (rise 0.31 ms, "
            "overshoot 3.2 %). Gains back at Kp 1500, Ki 40.");
  s.end = SweepEnd::Stopped;
  s.writtenBack = false;
  EXPECT_EQ(sweepSummaryText(s, 0.05, ','),
            "Kp sweep stopped after 3 of 3 runs: fastest within 5 % overshoot is run 5, Kp 1500 "
            "(rise 0,31 ms, overshoot 3,2 %). The drive's gains could not be put back to Kp 1500, "
            "Ki 40.");
  s.end = SweepEnd::Tripped;
  s.plan.target.maxOvershootPercent = 2;
  s.choice = chooseFastestStep(s.outcomes, s.plan.target);
  s.writtenBack = true;
  EXPECT_EQ(s.chosenRun(), 4);
  s.outcomes = {{std::nullopt, 0.05}};
  s.written.resize(1);
  s.choice = chooseFastestStep(s.outcomes, s.plan.target);
  EXPECT_FALSE(s.chosen().has_value());
  EXPECT_EQ(s.chosenRun(), 0);
  EXPECT_EQ(sweepSummaryText(s, 0.05),
            "Kp sweep ended at run 1 of 3: the drive tripped: no run within 2 % overshoot. Gains "
            "back at Kp 1500, Ki 40.");
  s.end = SweepEnd::StepFailed;
  EXPECT_TRUE(sweepSummaryText(s, 0.05).startsWith("Kp sweep ended at run 1 of 3: a Test failed"));
}

TEST(StepMarkers, AMarkerClickIsACtrlPressAndReleaseWithinAFewPixels) {
  EXPECT_FALSE(isDrag({100, 50}, {100, 50}));
  // Four pixels both ways is still a click although the diagonal is 5.7, so each axis is measured
  // by itself. Five pixels along one axis make a drag.
  EXPECT_FALSE(isDrag({100, 50}, {104, 46}));
  EXPECT_TRUE(isDrag({100, 50}, {105, 50}));
  EXPECT_TRUE(isDrag({100, 50}, {100, 44.5}));
  EXPECT_FALSE(isMarkerClick(Qt::NoModifier));
  EXPECT_FALSE(isMarkerClick(Qt::ShiftModifier));
  EXPECT_TRUE(isMarkerClick(Qt::ControlModifier));
  EXPECT_TRUE(isMarkerClick(Qt::ControlModifier | Qt::ShiftModifier));
  EXPECT_EQ(markerOf(Qt::ControlModifier), Marker::A);
  // Shift alone picks B here although it is no marker click, so markerOf() has a meaning only
  // after isMarkerClick() has said yes.
  EXPECT_EQ(markerOf(Qt::ShiftModifier), Marker::B);
  EXPECT_EQ(markerOf(Qt::ShiftModifier | Qt::ControlModifier), Marker::B);
  EXPECT_EQ(markerOf(Qt::ControlModifier), Marker::A);
}

TEST(StepMarkers, TheReadoutTakesTheSamplesAtEachMarker) {
  std::vector<float> response(200), kept(200);
  // One curve rises and the other falls, so a readout can be worked out by hand: sample 40 gives
  // 0.4 and 0.8, sample 120 gives 1.2 and 0.4.
  for (int i = 0; i < 200; ++i) {
    response[size_t(i)] = i / 100.0f;
    kept[size_t(i)] = 1 - i / 200.0f;
  }
  const StepMarkerCurve curves[] = {{"Current", response}, {"Run 3", kept}};
  PlotMarkers markers;
  EXPECT_EQ(stepMarkerText(markers, 0.05, curves), "");
  markers.drop(Marker::A, 40);
  EXPECT_EQ(stepMarkerText(markers, 0.05, curves),
            "A 2.00 ms | Current A 0.400 A | Run 3 A 0.800 A");
  // The difference is B minus A, so the falling curve gives 0.4 - 0.8 = -0.4, written with the
  // true minus sign U+2212 and not a hyphen.
  markers.drop(Marker::B, 120);
  // 80 samples of 0.05 ms: 4 ms, 250 Hz; with the period of another preference, 8 ms, 125 Hz.
  EXPECT_EQ(stepMarkerText(markers, 0.05, curves),
            "A 2.00 ms  B 6.00 ms  Δt 4.00 ms (250 Hz) | Current A 0.400 A  B 1.200 A  Δ 0.800 A | "
            "Run 3 A 0.800 A  B 0.400 A  Δ −0.400 A");
  EXPECT_TRUE(stepMarkerText(markers, 0.1, curves)
                  .startsWith("A 4.00 ms  B 12.00 ms  Δt 8.00 ms (125 Hz)"));
  // Both on one sample: no time between them, so no frequency.
  markers.drop(Marker::B, 40);
  EXPECT_TRUE(
      stepMarkerText(markers, 0.05, curves).startsWith("A 2.00 ms  B 2.00 ms  Δt 0.00 ms |"));
  const MarkerAxis axis = stepMarkerAxis(0.05);
  EXPECT_EQ(nearestSample(axis, 40.4), 40);
  // Positions outside the response are held at its first and last sample, 0 and 199.
  EXPECT_EQ(nearestSample(axis, -3), 0);
  EXPECT_EQ(nearestSample(axis, 250), 199);
}

}  // namespace
}  // namespace kestrune
