// The Position Mode gain sweep against kd440-sim on a pseudo-terminal at 38400 baud, in real
// time: one move as a step makes it (Start, its first capture, the rest of the run time, Stop),
// the write that puts Kp back, and a five-step sweep of Kp of loop 1 from the window's Sweep
// button. The sweep should cost five moves and the write: its wall time against that sum of the
// parts measured alone, against the nominal time of its waits, and against the estimate the
// dialog shows before it starts.
#include <QApplication>
#include <cmath>
#include <cstdio>

#include "bench/support/window_on_sim.h"
#include "windows/position_mode/position_mode_form.h"
#include "windows/position_mode/position_mode_window.h"

using namespace kestrune;

namespace {

// The boxes as the window's Start reads them, Kp of loop 1 at `kp`, one capture.
PositionTest moveWith(PositionModeWindow& window, int kp) {
  PositionTest t;
  for (int i = 0; i < kPositionBoxCount; ++i) {
    const auto box = static_cast<PositionBox>(i);
    valueOf(t.boxes, box) = boxValue(window.box(box)->text());
  }
  valueOf(t.boxes, PositionBox::Kp1) = float(kp);
  t.traceTimeCode = 20;
  t.oneCapture = true;
  return t;
}

// One step by hand: the Start, the wait until the move has come to rest, the Stop.
bool oneMove(PositionModeWindow& window, Clock& clock, int kp) {
  PositionModeController& run = window.run();
  run.start(moveWith(window, kp));
  if (run.state() != PositionRunState::Running) return false;
  const int64_t end = run.startTime() + int64_t(std::ceil(run.runTime())) + kMoveEndMarginMs;
  while (clock.nowMs() < end) clock.delay(int(std::min<int64_t>(50, end - clock.nowMs())));
  run.stop();
  return run.state() == PositionRunState::Idle;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication qt(argc, argv);
  bench::WindowOnSim sim;
  if (!sim.ok()) return 1;
  sim.state.ToolWindowOpen = true;
  PositionModeWindow window(sim.state, sim.dialogs);
  if (!sim.open(window)) return 1;
  const GainValues before = window.run().driveGains();
  const int kp = int(before[0]);

  bench::Timed move, back;
  for (int i = 0; i < 3; ++i) {
    move = bench::measure("position_mode_move", sim.line.clock, [&] {
      if (!oneMove(window, sim.line.clock, kp * 2)) ++sim.dialogs.messages;
    });
    back = bench::measure("position_mode_gain_back", sim.line.clock, [&] {
      std::vector<NamedGain> written;
      if (!window.run().putGainsBack(before, 0, written)) ++sim.dialogs.messages;
    });
    if (sim.dialogs.messages > 0) return 1;
  }

  int64_t estimate = 0;
  window.askSweep = [&](const PositionModeWindow::SweepSetup& s) {
    const auto request =
        checkPositionSweepForm(defaultPositionSweepForm(PositionBox::Kp1, kp, 0)).request;
    if (request)
      estimate = positionSweepTimeLeftMs(0, int(request->range.steps), s.stepMs, s.gainWriteMs);
    return request;
  };
  const bench::Timed sweep =
      bench::measure("position_mode_sweep_5", sim.line.clock, [&] { window.onSweepClicked(); });
  const auto& last = window.lastSweep();
  if (sim.dialogs.messages > 0 || !last || last->values.size() != 5 || !last->writtenBack) return 1;
  const double parts = 5 * move.wall + back.wall;
  std::printf(
      "position_mode_sweep_5: wall %.0f ms against five moves and the gain back measured alone "
      "%.0f ms (%+.2f%%); nominal of its waits %.0f ms (%+.2f%%); the dialog's estimate %lld ms "
      "(%+.2f%%)\n",
      sweep.wall, parts, 100 * (sweep.wall - parts) / parts, sweep.nominal,
      100 * (sweep.wall - sweep.nominal) / sweep.nominal, static_cast<long long>(estimate),
      100 * (sweep.wall - double(estimate)) / double(estimate));
  std::printf("position_mode_sweep_5: %s\n", qPrintable(positionSweepSummaryText(*last)));
  window.close();
  return 0;
}
