// The Position Mode window's tuning core without a window: the sweep dialog's texts read as a
// request, the Start of each step, the progress and summary lines, and what the history list
// shows of the runs.
#include <gtest/gtest.h>

#include <cmath>

#include "windows/position_mode/position_mode_history.h"
#include "windows/position_mode/position_mode_sweep.h"

namespace kestrune {
namespace {

// A sweep runs from half the box value to double it, and the peak current given fills the box that
// limits the motor current.
TEST(PositionSweepForm, TheDefaultRunsFiveWholeCountsFromHalfToDoubleTheBox) {
  const PositionSweepForm kp = defaultPositionSweepForm(PositionBox::Kp1, 60, 14.14);
  EXPECT_EQ(kp.from, "30");
  EXPECT_EQ(kp.to, "120");
  EXPECT_EQ(kp.steps, 5);
  EXPECT_EQ(kp.peakCurrent, "14.14");
  const auto check = checkPositionSweepForm(kp);
  // The checks below dereference the request, so the test has to stop here if the form was
  // refused.
  ASSERT_TRUE(check.request.has_value()) << check.problem.toStdString();
  EXPECT_DOUBLE_EQ(check.request->target.maxPeakCurrentA, 14.14);
  // The steps grow by a constant factor, not a constant difference. From 30 to 120 in five values
  // the factor is 4^(1/4), about 1.414: 42.4, 60 and 84.9 are rounded to 42, 60 and 85.
  EXPECT_EQ(positionSweepPlan(*check.request, {}).values, (std::vector{30, 42, 60, 85, 120}));
  // No peak current known: no limit, and an empty box means none.
  const PositionSweepForm vi = defaultPositionSweepForm(PositionBox::Vi1, 25, 0, ',');
  // Half of 25 is 12.5, and the box takes whole counts, so 12 is expected.
  EXPECT_EQ(vi.from, "12");
  EXPECT_EQ(vi.peakCurrent, "");
  EXPECT_TRUE(std::isinf(checkPositionSweepForm(vi, ',').request->target.maxPeakCurrentA));
  // Double 40000 would be 80000, so To is held at 65535, the highest value the form's check
  // accepts.
  EXPECT_EQ(defaultPositionSweepForm(PositionBox::KaffLow, 40000, 0).to, "65535");
}

// Each case breaks one rule at a time, so the expected text shows which rule refused it. 1e999 is
// beyond the range of a double and is refused with the same text as 0.
TEST(PositionSweepForm, TextsThatCannotBeSweptSayWhy) {
  struct Case {
    PositionSweepForm form;
    const char* problem;  // empty: accepted
  } cases[] = {
      {{PositionBox::Kp1, "30", "120", "8", 5}, ""},
      {{PositionBox::Kp1, "30", "120", "", 12}, ""},
      {{PositionBox::Kp1, "30", "120", "8", 1}, "A sweep takes 2 to 12 steps"},
      {{PositionBox::Vp1, "30", "70000", "8", 5}, "From and To must lie between 0 and 65535"},
      {{PositionBox::Kd1, "-1", "10", "8", 5}, "From and To must lie between 0 and 65535"},
      {{PositionBox::Kp1, "30", "120", "0", 5},
       "The peak current allowed must be above 0 A, or empty for no limit"},
      {{PositionBox::Kp1, "30", "120", "1e999", 5},
       "The peak current allowed must be above 0 A, or empty for no limit"},
      // Kvff of loop 1 may be 0, Kp of loop 1 never: 0 to 0 runs Kp at 1.
      {{PositionBox::Kvff1, "0", "0", "", 3}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form.from.toStdString() + ".." + c.form.to.toStdString() + " / " +
                 c.form.peakCurrent.toStdString());
    const PositionSweepFormCheck check = checkPositionSweepForm(c.form);
    EXPECT_EQ(check.problem.toStdString(), c.problem);
    // A request exists exactly when there is no problem text, so callers may test either one.
    EXPECT_EQ(check.request.has_value(), QString(c.problem).isEmpty());
  }
  // Three steps from 0 to 0 give one value, not three: Kp1 is lifted to 1 and equal values are
  // merged, so the same move is not run again.
  const auto kp = checkPositionSweepForm({PositionBox::Kp1, "0", "0", "", 3});
  EXPECT_EQ(positionSweepPlan(*kp.request, {}).values, std::vector{1});
}

// A step is a copy of the plan's base with one box replaced. The base must stay as it was, since
// later steps are built from it too.
TEST(PositionSweepPlan, EachStepStartsTheBoxesWithItsValueForOneCapture) {
  PositionTest boxes;
  valueOf(boxes.boxes, PositionBox::Kp1) = 60;
  valueOf(boxes.boxes, PositionBox::Vp1) = 3000;
  boxes.traceTimeCode = 10;
  const PositionSweepPlan plan{PositionBox::Vp1, {1500, 6000}, boxes, {}};
  // The step index counts from 0, so 1 takes the second value, 6000.
  const PositionTest second = positionSweepStep(plan, 1);
  EXPECT_EQ(valueOf(second.boxes, PositionBox::Vp1), 6000);
  EXPECT_EQ(valueOf(second.boxes, PositionBox::Kp1), 60);
  EXPECT_EQ(second.traceTimeCode, 10);
  EXPECT_TRUE(second.oneCapture);
  EXPECT_FALSE(plan.base.oneCapture);
  EXPECT_EQ(sweptGainNames(),
            QStringList({"Kp1", "Kvff1", "Kd1", "Vp1", "Vi1", "Kaff1", "Kvff_L", "Kaff_L"}));
  // The window's ordinary Start shows Kaff_L but never writes it, while Kaff1 goes out with every
  // Start.
  EXPECT_TRUE(writtenOnlyBySweep(PositionBox::KaffLow));
  EXPECT_FALSE(writtenOnlyBySweep(PositionBox::Kaff1));
}

TEST(PositionSweepProgress, ValueKOfNAndTheSecondsLeft) {
  // 38400 baud: a write's eight bytes, 8 × 10 / 38 + 50 ms before the reply, 8 / 38 + 50 ms
  // after its bytes, and the reply time once more after it.
  EXPECT_EQ(nominalPositionGainWriteMs(38), 8 + 52 + 50 + 52);
  PositionTest t;
  t.traceTimeCode = 20;
  const int64_t step = nominalPositionStepMs(t, 4250, 2, 38);
  // Before the motion: two gains and the profile's eleven writes. The capture (two polls a trace
  // length apart, twelve blocks, the fault history) ends before the move: the rest of the run
  // time and its margin, then the Stop with its 200 ms.
  EXPECT_EQ(step, 13 * 162 + 4250 + kMoveEndMarginMs + (200 + 162));
  // With a run time of only 100 ms the capture outlasts the move, so the step must still be longer
  // than its 13 writes plus one trace length of 2000 ms.
  EXPECT_GT(nominalPositionStepMs(t, 100, 2, 38), 13 * 162 + 2000);
  // Five steps of 7000 ms and the final 178 ms for putting the gains back. At index 5 of 5 only
  // those 178 ms remain.
  EXPECT_EQ(positionSweepTimeLeftMs(0, 5, 7000, 178), 35178);
  EXPECT_EQ(positionSweepTimeLeftMs(5, 5, 7000, 178), 178);
  // The index 2 is shown as run 3, and 21178 ms is rounded up to 22 s, so the text does not
  // promise too little time.
  EXPECT_EQ(positionSweepProgressText({PositionBox::Kp1, 60, 2, 5, 21178}),
            "Sweeping Kp1: 60 (3 of 5), about 22 s left");
  EXPECT_EQ(positionSweepProgressText({PositionBox::KvffLow, 0, 5, 5, 178}),
            "Sweeping Kvff_L: putting the gains back, about 1 s left");
  EXPECT_EQ(positionSweepValuesText({PositionBox::Kp1, {30, 120, 5}, {}}, 7000, 178),
            "Runs Kp1 at 30, 42, 60, 85, 120, one move each, about 36 s");
}

// Values, run numbers and figures are matched by index. The second figure is the RMS error and the
// third the peak current in A.
PositionSweepSummary summaryOfThree() {
  PositionSweepSummary s;
  s.plan = {PositionBox::Kp1, {30, 60, 120}, {}, {8}};
  s.values = {30, 60, 120};
  s.runNumbers = {4, 5, 6};
  s.figures = {PositionFigures{90, 31.24f, 2.1f}, PositionFigures{40, 12.36f, 4.5f},
               PositionFigures{20, 6.5f, 9.8f}};
  // The choice is stored, not worked out when read, so a test that changes the figures or the
  // target has to choose again.
  s.choice = chooseSmoothestMotion(s.figures, s.plan.target);
  s.restored = {{"Kp1", 60}};
  s.writtenBack = true;
  return s;
}

TEST(PositionSweepSummary, SaysHowItEndedWhichRunFollowedBestAndWhereTheGainsAre) {
  PositionSweepSummary s = summaryOfThree();
  // The stiffest run draws more current than allowed: the middle one follows best within it.
  EXPECT_EQ(s.chosenValue(), 60);
  EXPECT_EQ(s.chosenRun(), 5);
  EXPECT_EQ(positionSweepSummaryText(s),
            "Kp1 sweep done, 3 runs: lowest RMS following error within 8 A peak current is run 5, "
            "Kp1 60 (RMS 12.4 p, peak 4.50 A). Gains back at Kp1 60.");
  s.plan.target = {};
  s.choice = chooseSmoothestMotion(s.figures, s.plan.target);
  s.end = SweepEnd::Stopped;
  s.writtenBack = false;
  s.restored.push_back({"Vp1", 3000});
  EXPECT_EQ(positionSweepSummaryText(s, ','),
            "Kp1 sweep stopped after 3 of 3 runs: lowest RMS following error is run 6, Kp1 120 "
            "(RMS 6,5 p, peak 9,80 A). The drive's gains could not be put back to Kp1 60, "
            "Vp1 3000.");
  s.end = SweepEnd::Tripped;
  s.values.resize(2);
  s.runNumbers.resize(2);
  s.figures = {std::nullopt, std::nullopt};
  s.choice = chooseSmoothestMotion(s.figures, s.plan.target);
  EXPECT_FALSE(s.chosenValue().has_value());
  EXPECT_EQ(s.chosenRun(), 0);
  EXPECT_TRUE(positionSweepSummaryText(s).startsWith(
      "Kp1 sweep ended at run 2 of 3: the drive tripped: no run."));
  s.end = SweepEnd::StepFailed;
  EXPECT_TRUE(
      positionSweepSummaryText(s).startsWith("Kp1 sweep ended at run 2 of 3: a move failed"));
}

TuningRun runWith(float kp1, float vp1, float velocity = 300, float rms = 5) {
  TraceState t;
  // A constant error makes peak and RMS equal, so one number sets both columns.
  t.posErr.fill(rms);
  t.currentMa[7] = 1500;
  std::vector<NamedGain> gains;
  for (const GainBox& g : kGainBoxes) gains.push_back({g.name, 10});
  // Positions 0 and 3 are Kp1 and Vp1 in the order of kGainBoxes; reordering that table would put
  // these values on other gains.
  gains[0].value = kp1;
  gains[3].value = vp1;
  return positionModeRun(QDateTime({2026, 12, 18}, {19, 2, 5}), gains,
                         {velocity, 200, 40000, 100, 1}, t);
}

TEST(PositionHistory, ColumnsShowTheGainsThatDifferAndRowsTheFigures) {
  TuningHistory h;
  h.open({1, 2});
  h.record(runWith(60, 3000));
  const auto names = [](const std::vector<HistoryColumn>& columns) {
    QStringList n;
    for (const HistoryColumn& c : columns) n << c.caption;
    return n;
  };
  // One run: nothing differs, Kp of loop 1 stands for the gains.
  EXPECT_EQ(names(positionHistoryColumns(h)),
            QStringList({"Time", "Kp1", "Peak\np", "RMS\np", "Peak\nA"}));
  h.record(runWith(120, 3000));
  h.record(runWith(120, 1500, 600, 2.25f));
  EXPECT_EQ(names(positionHistoryColumns(h)),
            QStringList({"Time", "Kp1", "Vp1", "Move\nrpm", "Peak\np", "RMS\np", "Peak\nA"}));
  // The second argument is a run number, not a row: run 2 is marked best and stands at row 1,
  // between runs 3 and 1.
  const auto rows = positionHistoryRows(h, 2);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].run, 3);  // newest first
  // The error of 2.25 shows as 2 under Peak and 2.3 under RMS, because the columns round
  // differently; 1500 mA becomes 1.50 A.
  EXPECT_EQ(rows[0].texts, QStringList({"19:02:05", "120", "1500", "600", "2", "2.3", "1.50"}));
  EXPECT_EQ(rows[2].texts[1], "60");
  EXPECT_TRUE(rows[1].best);
  EXPECT_FALSE(rows[0].best);
  EXPECT_TRUE(rows[2].tip.contains("Kp1 60  Kvff1 10")) << rows[2].tip.toStdString();
  EXPECT_TRUE(rows[2].tip.contains("300 rpm, 200 r/s², 40000 p, 100 ms, 1×"));
  h.setTicked(1, true);
  EXPECT_TRUE(positionHistoryRows(h, 0)[2].ticked);
  // Only gains that differ between the runs enter the label, so those left at 10 are not named.
  const QStringList gains = varyingGains(h.runs(TuningTest::PositionMode));
  EXPECT_EQ(positionRunLabel(*h.find(3), gains), "Run 3: Kp1 120, Vp1 1500");
}

TEST(PositionHistory, ALabelNamesAtMostThreeGains) {
  TuningRun run = runWith(60, 3000);
  // This run was never recorded in a history, so it needs its number set by hand.
  run.number = 7;
  const QStringList all{"Kp1", "Kvff1", "Kd1", "Vp1", "Vi1"};
  EXPECT_EQ(positionRunLabel(run, all, ','), "Run 7: Kp1 60, Kvff1 10, Kd1 10, …");
  EXPECT_EQ(positionRunLabel(run, {"Kp1"}), "Run 7: Kp1 60");
}

}  // namespace
}  // namespace kestrune
