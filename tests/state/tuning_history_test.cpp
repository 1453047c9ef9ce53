// The tuning history of the connected drive: runs kept per drive, ticks, the limit, and the
// two CSV exports.
#include "state/tuning_history.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <cmath>
#include <vector>

namespace kestrune {
namespace {

// Checks how tuning runs are built, kept and exported. The two helper builders turn hand-made
// traces into runs through currentLoopRun and positionModeRun; the history tests record those
// runs, and the CSV tests compare the exported text literally. A history must be opened for a
// drive before it keeps anything, so each history test calls open before the records it expects to
// find. The expected figures and CSV lines are worked out from the constants and traces here, so
// changing one of these means reworking those strings.
const DriveId kDrive{4660, 22136};
// The Position Mode run is stamped 60 s later, which is why its CSV row reads 19:03:05 and the
// others 19:02:05.
const QDateTime kAt(QDate(2026, 12, 18), QTime(19, 2, 5));

// A first-order step to 1 A, 10 samples after the start of the recording.
std::vector<float> stepTo1A() {
  std::vector<float> r(200, 0.0f);
  // The step starts at sample 10, whose value is still 0, and has a time constant of 10 samples:
  // r[11] = 1 - e^-0.1 = 0.095. It is first within 2 % of 1 A at r[50] = 0.982, since r[49] =
  // 0.9798 falls just short, so settling takes 40 samples.
  for (int k = 11; k < 200; ++k) r[k] = float(1 - std::exp(-(k - 10) / 10.0));
  return r;
}

TuningRun someCurrentLoopRun(float kp = 1234, float ki = 87) {
  // The 1 is the test current in A and 0.05 the sample time in ms, as the CSV rows show.
  return currentLoopRun(kAt, kp, ki, 1, stepTo1A(), 0.05);
}

TuningRun somePositionModeRun() {
  TraceState t;
  // Code 20 stands for a 2000 ms trace, so its 200 samples are 10 ms apart in the export.
  t.traceTimeCode = 20;
  // The few non-zero samples sit at different indices, so a channel that is swapped or shifted
  // shows up in the figures or the sample rows.
  t.posErr[3] = -12;
  t.posErr[4] = 5;
  t.currentMa[7] = 2500;
  t.velocityRpm[1] = 300;
  const MotionProfile profile{300, 200, 40000, 100, 2};
  std::vector<NamedGain> gains{{"Kp1", 400}, {"Vp1", 3000}};
  return positionModeRun(kAt.addSecs(60), std::move(gains), profile, t);
}

TEST(TuningRuns, ACurrentLoopTestKeepsItsGainsResponseAndFigures) {
  const TuningRun run = someCurrentLoopRun();
  // Asserted rather than expected, because the checks below dereference this pointer.
  ASSERT_NE(run.currentLoop(), nullptr);
  EXPECT_EQ(run.positionMode(), nullptr);
  EXPECT_EQ(run.kind(), TuningTest::CurrentLoop);
  EXPECT_EQ(run.windowName(), "Current Loop");
  EXPECT_EQ(run.gain("Kp"), 1234);
  EXPECT_EQ(run.gain("Ki"), 87);
  EXPECT_EQ(run.gain("Vp1"), std::nullopt);
  EXPECT_EQ(run.currentLoop()->responseA.size(), 200u);
  ASSERT_TRUE(run.currentLoop()->figures.has_value());
  // 10-90 % of a first-order step: tau × ln 9 = 21.97 samples.
  EXPECT_NEAR(*run.currentLoop()->figures->riseSamples, 10 * std::log(9.0), 0.1);
  // A response that never steps keeps no figures, but is a run all the same.
  const TuningRun flat = currentLoopRun(kAt, 1, 0, 1, std::vector<float>(200, 0.0f), 0.05);
  EXPECT_FALSE(flat.currentLoop()->figures.has_value());
}

TEST(TuningRuns, APositionModeRunKeepsItsChannelsAndFigures) {
  const TuningRun run = somePositionModeRun();
  const PositionModeRun* pm = run.positionMode();
  ASSERT_NE(pm, nullptr);
  EXPECT_EQ(run.windowName(), "Position Mode");
  EXPECT_EQ(pm->traceTimeCode, 20);
  EXPECT_EQ(pm->profile.repeats, 2);
  EXPECT_EQ(pm->decoded[kVelocity][1], 300);
  EXPECT_EQ(pm->decoded[kPosErr][3], -12);
  ASSERT_TRUE(pm->figures.has_value());
  // The peak is a magnitude: the sample of -12 outweighs the +5.
  EXPECT_EQ(pm->figures->peakFollowingError, 12);
  // The mean runs over all 200 samples, zeros included: sqrt(169 / 200) = 0.919, exported as 0.92.
  EXPECT_FLOAT_EQ(pm->figures->rmsFollowingError, std::sqrt((144.0f + 25) / 200));
  EXPECT_FLOAT_EQ(pm->figures->peakCurrentA, 2.5f);
}

TEST(TuningHistory, KeepsRunsOnlyForTheConnectedDrive) {
  TuningHistory h;
  // Run numbers start at 1, so 0 can mean that nothing was recorded.
  EXPECT_EQ(h.record(someCurrentLoopRun()), 0);  // no drive: nothing kept
  EXPECT_TRUE(h.runs().empty());

  h.open(kDrive);
  EXPECT_EQ(h.drive(), kDrive);
  EXPECT_EQ(h.record(someCurrentLoopRun()), 1);
  EXPECT_EQ(h.record(somePositionModeRun()), 2);
  EXPECT_EQ(h.record(someCurrentLoopRun(2000)), 3);
  EXPECT_EQ(h.runs().size(), 3u);
  EXPECT_EQ(h.runs(TuningTest::CurrentLoop).size(), 2u);
  // Numbers are shared by both kinds of test, so the only Position Mode run is number 2, not 1.
  EXPECT_EQ(h.runs(TuningTest::PositionMode).at(0)->number, 2);

  h.open(kDrive);  // the same drive again keeps its runs
  EXPECT_EQ(h.runs().size(), 3u);
  h.open({4660, 1});  // another drive starts afresh, numbered from 1
  EXPECT_TRUE(h.runs().empty());
  EXPECT_EQ(h.record(someCurrentLoopRun()), 1);

  h.close();  // the connection closed
  EXPECT_FALSE(h.drive().has_value());
  EXPECT_TRUE(h.runs().empty());
  EXPECT_EQ(h.record(someCurrentLoopRun()), 0);
}

TEST(TuningHistory, TicksOutliveTheWindowAndTheOldestRunGoesBeyondTheLimit) {
  TuningHistory h;
  h.open(kDrive);
  // Runs 1, 2 and 3 get Kp 100, 101 and 102, so a run can be recognised by its gain as well as its
  // number.
  for (int i = 0; i < 3; ++i) h.record(someCurrentLoopRun(100 + i));
  EXPECT_TRUE(h.setTicked(2, true));
  // Ticking a number that no run has reports false.
  EXPECT_FALSE(h.setTicked(9, true));
  ASSERT_EQ(h.tickedRuns(TuningTest::CurrentLoop).size(), 1u);
  EXPECT_EQ(h.tickedRuns(TuningTest::CurrentLoop)[0]->gain("Kp"), 101);
  EXPECT_TRUE(h.tickedRuns(TuningTest::PositionMode).empty());
  EXPECT_TRUE(h.setTicked(2, false));
  EXPECT_TRUE(h.tickedRuns(TuningTest::CurrentLoop).empty());

  // Three runs exist already, so this brings the total recorded to kMaxRuns + 2, two more than are
  // kept.
  for (size_t i = 3; i < TuningHistory::kMaxRuns + 2; ++i) h.record(someCurrentLoopRun());
  EXPECT_EQ(h.runs().size(), TuningHistory::kMaxRuns);
  EXPECT_EQ(h.runs().front().number, 3);  // runs 1 and 2 went
  EXPECT_EQ(h.find(2), nullptr);
  ASSERT_NE(h.find(3), nullptr);
  // The third run still has its own gain, so dropping older runs changes neither the numbers nor
  // the contents of those that stay.
  EXPECT_EQ(h.find(3)->gain("Kp"), 102);
}

// A Position Mode Start keeps its run with the first capture it draws and replaces it with each
// later one: the run keeps its number, its place and the engineer's tick.
TEST(TuningHistory, ALaterCaptureOfTheSameStartReplacesItsRun) {
  TuningHistory h;
  h.open(kDrive);
  h.record(someCurrentLoopRun());
  const int run = h.record(somePositionModeRun());
  h.record(someCurrentLoopRun(2000));
  h.setTicked(run, true);
  TuningRun later = somePositionModeRun();
  // The replacement carries a wrong number and no tick on purpose: both must come from the run it
  // replaces, while its gains are taken over.
  later.number = 99;
  later.ticked = false;
  later.gains = {{"Kp1", 500}};
  ASSERT_TRUE(h.replace(run, std::move(later)));
  ASSERT_EQ(h.runs().size(), 3u);
  // Index 1 is the middle place, between the two Current Loop runs; a replacement that was removed
  // and appended would end up last.
  const TuningRun& kept = h.runs()[1];
  EXPECT_EQ(kept.number, run);
  EXPECT_TRUE(kept.ticked);
  EXPECT_EQ(kept.gain("Kp1"), 500);
  EXPECT_EQ(h.record(someCurrentLoopRun()), 4);  // numbering goes on where it was
  EXPECT_FALSE(h.replace(17, somePositionModeRun()));
  h.close();
  // After close the old number finds no run, and a failed replace must not add one.
  EXPECT_FALSE(h.replace(run, somePositionModeRun()));
  EXPECT_TRUE(h.runs().empty());
}

TEST(TuningHistoryCsv, OneRowPerRunWithItsGainsSetupAndFigures) {
  TuningHistory h;
  h.open(kDrive);
  h.record(someCurrentLoopRun());
  h.record(somePositionModeRun());
  h.record(currentLoopRun(kAt, 1, 0, 1, std::vector<float>(200, 0.0f), 0.05));  // no step
  const QStringList lines = tuningRunsCsv(h).split('\n');
  // A header, three runs and the empty string that split leaves after the final newline.
  ASSERT_EQ(lines.size(), 5);
  EXPECT_EQ(lines[0],
            "Run,Time,Drive ID,Test,Kp,Ki,Kp1,Vp1,Test current (A),Rise 10-90 % (ms),"
            "Overshoot (%),Settling 2 % (ms),Velocity (rpm),Acceleration (r/s^2),"
            "Distance (pulses),Interval (ms),Repeats,Trace time (ms),"
            "Peak following error (pulses),RMS following error (pulses),Peak current (A)");
  // Rise 21.97 samples and settling 40 samples of 0.05 ms.
  EXPECT_EQ(lines[1],
            "1,2026-12-18 19:02:05,4660 / 22136,Current Loop,1234,87,,,1,1.099,0.0,2.000,"
            ",,,,,,,,");
  EXPECT_EQ(lines[2],
            "2,2026-12-18 19:03:05,4660 / 22136,Position Mode,,,400,3000,,,,,300,200,40000,100,"
            "2,2000,12.0,0.92,2.500");
  // Without figures the rise, overshoot and settling cells stay empty, but the test current of 1 A
  // is still written.
  EXPECT_EQ(lines[3], "3,2026-12-18 19:02:05,4660 / 22136,Current Loop,1,0,,,1,,,,,,,,,,,,");
  EXPECT_TRUE(lines[4].isEmpty());

  TuningHistory onlyCurrentLoop;
  onlyCurrentLoop.open(kDrive);
  onlyCurrentLoop.record(someCurrentLoopRun());
  // Columns that belong only to Position Mode, gains included, appear only when such a run is
  // kept.
  EXPECT_TRUE(tuningRunsCsv(onlyCurrentLoop)
                  .startsWith("Run,Time,Drive ID,Test,Kp,Ki,Test current (A),Rise 10-90 % (ms),"
                              "Overshoot (%),Settling 2 % (ms)\n"));
}

TEST(TuningHistoryCsv, RunsSamplesSideBySide) {
  TuningHistory h;
  h.open(kDrive);
  h.record(someCurrentLoopRun());
  h.record(somePositionModeRun());
  std::vector<const TuningRun*> runs;
  for (const TuningRun& r : h.runs()) runs.push_back(&r);
  const QStringList lines = runsSamplesCsv(runs).split('\n');
  ASSERT_EQ(lines.size(), 202);
  EXPECT_EQ(lines[0],
            "Run 1 Time (ms),Run 1 Current (A),Run 2 Time (ms),Run 2 Current (A),"
            "Run 2 Velocity (rpm),Run 2 Position Error (pulses),Run 2 Position Feedback (pulses),"
            "Run 2 Position Reference (pulses)");
  EXPECT_EQ(lines[2], "0.050,0.0000,10.0,0.0000,300.000,0.0,0.00,0.00");
  EXPECT_EQ(lines[8], "0.350,0.0000,70.0,2.5000,0.000,0.0,0.00,0.00");
  EXPECT_EQ(lines[200], "9.950,1.0000,1990.0,0.0000,0.000,0.0,0.00,0.00");
}

}  // namespace
}  // namespace kestrune
