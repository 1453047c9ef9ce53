// The Current Loop window against kd440-sim on a pseudo-terminal at 38400 baud, in real time:
// its opening (Kp, Ki and the fault history), one Test (the gains, the test current and the step
// written, the response read in four blocks, then the fault history), the fault history read on
// its own (what watching for trips adds to the opening and to each Test), and a Test that trips
// the drive on a peak current limit of 1 A. Wall time against the nominal time of the waits each
// asks for, and the CPU time of this process; then the CPU the window costs while it sits open
// with its redraw timer. Before them, the CPU of the window's construction and of its show and
// first paint, the one-off part that the tool runs inside the opening's first wait.
#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <cstdio>
#include <vector>

#include "bench/support/bench_support.h"
#include "bench/support/printed_dialogs.h"
#include "bench/support/window_build.h"
#include "platform/dialogs.h"
#include "settings/fault_history.h"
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
  bench::WindowBuild build;
  CurrentLoopWindow window(state, dialogs);
  if (!build.show("current_loop_window", window)) return 1;
  bench::measure("current_loop_opening", line.clock, [&] { window.runOpening(); });
  if (dialogs.messages > 0) return 1;
  window.findChild<QLineEdit*>("Text1(2)")->setText("1");

  for (int run = 0; run < 3; ++run) {
    bench::measure("current_loop_test", line.clock, [&] { window.onTestClicked(); });
    if (dialogs.messages > 0) return 1;
  }
  std::printf("current_loop_test: response at sample 150: %.3f A (test current 1 A)\n",
              window.response()[150]);
  for (int run = 0; run < 3; ++run) {
    bench::measure("current_loop_fault_history_read", line.clock, [&] {
      if (!readFaultHistory(state.link)) ++dialogs.messages;
    });
    if (dialogs.messages > 0) return 1;
  }

  // A peak current limit of 1 A (register 0xF5, in 1/100 A) and a 5 A step: over-current.
  if (!state.link.exchange(Exchange::write(0xF5, 100))) return 1;
  window.findChild<QLineEdit*>("Text1(2)")->setText("5");
  bench::measure("current_loop_test_tripped", line.clock, [&] { window.onTestClicked(); });
  std::printf("current_loop_test_tripped: %s\n",
              qPrintable(window.findChild<QLabel*>("stepFigures")->text()));
  if (dialogs.messages > 0 || !window.lastTrip()) return 1;
  if (!state.link.exchange(Exchange::write(0xF5, 0))) return 1;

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
