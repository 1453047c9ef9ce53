// The Current Loop's gain sweep against kd440-sim on a pseudo-terminal at 38400 baud, in real
// time: one Test, the two gain writes that put the gains back, and a five-step sweep of Kp from
// the window's Sweep button. The sweep should cost five Tests and the two writes: its wall time
// against that sum of the parts measured alone, and against the nominal time of its waits.
#include <QApplication>
#include <QLineEdit>
#include <cstdio>

#include "bench/support/window_on_sim.h"
#include "windows/current_loop/current_loop_window.h"

using namespace kestrune;

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  bench::WindowOnSim sim;
  if (!sim.ok()) return 1;
  CurrentLoopWindow window(sim.state, sim.dialogs);
  if (!sim.open(window)) return 1;
  window.findChild<QLineEdit*>("Text1(2)")->setText("1");
  const CurrentLoopValues before{window.lastKp(), window.lastKi(), 0};

  bench::Timed test, back;
  for (int run = 0; run < 3; ++run) {
    test = bench::measure("current_loop_test", sim.line.clock, [&] { window.onTestClicked(); });
    back = bench::measure("current_loop_gains_back", sim.line.clock, [&] {
      if (!window.runner()->stepTest().writeGains(before.kp, before.ki, {})) ++sim.dialogs.messages;
    });
    if (sim.dialogs.messages > 0) return 1;
  }

  window.askSweep = [](const SweepDialogSetup& s) {
    return checkSweepForm(defaultSweepForm(SweptGain::Kp, s.kp)).request;
  };
  const bench::Timed sweep =
      bench::measure("current_loop_sweep_5", sim.line.clock, [&] { window.onSweepClicked(); });
  if (sim.dialogs.messages > 0 || !window.lastSweep() || window.lastSweep()->written.size() != 5 ||
      !window.lastSweep()->writtenBack)
    return 1;
  const double parts = 5 * test.wall + back.wall;
  std::printf(
      "current_loop_sweep_5: wall %.0f ms against five Tests and the gains back measured alone "
      "%.0f ms (%+.2f%%); nominal of its waits %.0f ms (%+.2f%%)\n",
      sweep.wall, parts, 100 * (sweep.wall - parts) / parts, sweep.nominal,
      100 * (sweep.wall - sweep.nominal) / sweep.nominal);
  std::printf("current_loop_sweep_5: %s\n",
              qPrintable(sweepSummaryText(*window.lastSweep(), kDefaultStepSamplePeriodMs)));
  window.close();
  return 0;
}
