#pragma once
// A gain sweep of the Position Mode window without the window: which gain, the values it runs,
// the test each move is started with, how far it has come and how long it has left, why it
// ended, which run followed its command best within the peak current allowed, and the lines the
// window shows for all of that.
//
// One step of a sweep is one Start of the window with the swept gain in its box (its writes,
// its profile, its first capture) and the Stop once the motion's run time is over, so that the
// axis ends each move where it began. The low-speed feed-forward gains, which a Start never
// writes, are written just before their step's Start, paced as a gain write.

#include <QChar>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

#include "analysis/gain_sweep.h"
#include "windows/position_mode/position_mode_controller.h"

namespace kestrune {

// The gains a sweep runs, in the order the dialog lists them: loop 1's six, then the two
// feed-forward gains of loop 2.
inline constexpr PositionBox kSweptGains[] = {
    PositionBox::Kp1, PositionBox::Kvff1, PositionBox::Kd1,     PositionBox::Vp1,
    PositionBox::Vi1, PositionBox::Kaff1, PositionBox::KvffLow, PositionBox::KaffLow};
inline constexpr int kSweptGainCount = 8;

// The gain's name in the history: "Kp1", "Kvff_L".
QString positionGainName(PositionBox gain);
// The names of kSweptGains, in order.
QStringList sweptGainNames();
// The counts the gain's register takes, as its box accepts them: Kp of loop 1 from 1.
GainLimits positionGainLimits(PositionBox gain);
// A gain a Start never writes: its step writes it first, and "Use" writes it to the drive.
bool writtenOnlyBySweep(PositionBox gain);

// What the engineer asked for in the sweep dialog.
struct PositionSweepRequest {
  PositionBox gain = PositionBox::Kp1;
  SweepRange range;
  MotionTarget target;
};

// The dialog's texts, and the request they stand for or why they cannot be swept.
struct PositionSweepForm {
  PositionBox gain = PositionBox::Kp1;
  QString from, to;
  QString peakCurrent;  // A; empty for no limit
  int steps = kDefaultSweepSteps;
};
struct PositionSweepFormCheck {
  std::optional<PositionSweepRequest> request;
  QString problem;  // empty when the request is there
};
PositionSweepFormCheck checkPositionSweepForm(const PositionSweepForm& form, QChar separator = '.');
// Half to double the gain's present value in five steps, the drive's peak current allowed
// (`peakLimitA`, none when 0).
PositionSweepForm defaultPositionSweepForm(PositionBox gain, double present, double peakLimitA,
                                           QChar separator = '.');
// "Runs Kp1 at 30, 42, 60, 85, 120, one move each, about 31 s".
QString positionSweepValuesText(const PositionSweepRequest& request, int64_t stepMs,
                                int64_t gainWriteMs, QChar separator = '.');

// What the window runs: one Start per value, the other boxes as they stood.
struct PositionSweepPlan {
  PositionBox gain = PositionBox::Kp1;
  std::vector<int> values;
  PositionTest base;
  MotionTarget target;
};
PositionSweepPlan positionSweepPlan(const PositionSweepRequest& request, const PositionTest& boxes);
// The Start of step `index`: the boxes with the swept gain's value, and one capture.
PositionTest positionSweepStep(const PositionSweepPlan& plan, size_t index);

// How long past the run time a step's Stop waits, so that the last move has come to rest: a drive
// begins its move a little after the command (the simulated drive hands its normal command
// source over in 100 ms and holds the move for the capture's first samples), so the last move
// ends just after the run time.
inline constexpr int kMoveEndMarginMs = 250;

// How long one step takes when the drive answers every request at once: the gain writes of a
// Start (`gainWrites` of them) and its profile, the first capture (awaited a trace length at a
// time: two polls apart, its twelve blocks), the fault history read after it, the rest of the
// motion's run time and the margin after it, and the Stop.
int64_t nominalPositionStepMs(const PositionTest& test, float runTimeMs, int gainWrites,
                              int baudFactor);
// One gain put back, paced as a Start writes it.
int64_t nominalPositionGainWriteMs(int baudFactor);
// The time left as step `index` begins: that step and the ones after it, then the writes that
// put the gains back (one, the swept gain, unless the boxes had others changed).
int64_t positionSweepTimeLeftMs(int index, int count, int64_t stepMs, int64_t gainWritesMs);

using PositionSweepProgress = SweepProgressOf<PositionBox>;
// "Sweeping Kp1: 60 (3 of 5), about 12 s left"
QString positionSweepProgressText(const PositionSweepProgress& progress);

struct PositionSweepSummary {
  PositionSweepPlan plan;
  // Stopped by the engineer: after the running move, or at once with Stop.
  SweepEnd end = SweepEnd::Done;
  std::vector<int> values;      // the value of each step that ran
  std::vector<int> runNumbers;  // the history's run of each, 0 when nothing was kept
  std::vector<std::optional<PositionFigures>> figures;  // of each step's capture
  SweepChoice choice;                                   // over those figures, in their order
  std::vector<NamedGain> restored;                      // the gains put back, as they were
  bool writtenBack = false;                             // the drive took every one of them
  // The value of the chosen run, for its box; none when no run met the target.
  std::optional<int> chosenValue() const;
  // The history's number of that run; 0 when none (or it was not kept).
  int chosenRun() const;
};
// "Kp1 sweep done, 5 runs: lowest RMS following error within 8 A peak current is run 4, Kp1 85
// (RMS 3.1 p, peak 1.92 A). Gains back at Kp1 60."
QString positionSweepSummaryText(const PositionSweepSummary& summary, QChar separator = '.');

}  // namespace kestrune
