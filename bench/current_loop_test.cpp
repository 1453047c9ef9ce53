// One Test of the Current Loop window against kd440-sim on a pseudo-terminal at 38400 baud, in
// real time: the gains, the test current and the step written, the response read in four
// blocks. Wall time against the nominal time of the waits the Test asks for, and the CPU time
// of this process; then the CPU the window costs while it sits open with its redraw timer.
#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QTimer>
#include <cstdio>
#include <vector>

#include "bench/support/bench_support.h"
#include "bench/support/printed_dialogs.h"
#include "platform/dialogs.h"
#include "windows/current_loop/current_loop_window.h"

using namespace kestrune;

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  bench::SimLine line;
  if (!line.ok()) return 1;
  AppState state(line.port, line.clock);
  state.link.state().DriveAddress = 1;
  state.link.state().BaudFactor = 38;
  bench::PrintedDialogs dialogs;
  CurrentLoopWindow window(state, dialogs);
  window.show();
  window.runOpening();
  if (dialogs.messages > 0) return 1;
  window.findChild<QLineEdit*>("Text1(2)")->setText("1");

  for (int run = 0; run < 3; ++run) {
    bench::measure("current_loop_test", line.clock, [&] { window.onTestClicked(); });
    if (dialogs.messages > 0) return 1;
  }
  std::printf("current_loop_test: response at sample 150: %.3f A (test current 1 A)\n",
              window.response()[150]);

  // The window sitting open after the Test, its DataSource timer redrawing every 100 ms.
  QEventLoop idle;
  QTimer::singleShot(3000, &idle, &QEventLoop::quit);
  const double wall0 = bench::wallMs(), cpu0 = bench::processCpuMs();
  idle.exec();
  const double wall = bench::wallMs() - wall0, cpu = bench::processCpuMs() - cpu0;
  std::printf(
      "current_loop_idle: %.0f ms open with the redraw timer, cpu %.1f ms (%.2f%% of wall)\n", wall,
      cpu, 100 * cpu / wall);
  window.close();
  return 0;
}
