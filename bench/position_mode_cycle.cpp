// The Position Mode window against kd440-sim on a pseudo-terminal at 38400 baud, in real time:
// its opening, a Start up to the first capture drawn, and one capture cycle of the run's timer
// (2000 ms trace). Each is timed against the nominal time of the waits it asks for, with the CPU
// time of this process. Before them, the CPU of the window's construction and of its show and
// first paint, the one-off part that the tool runs inside the opening's first wait.
#include <QApplication>
#include <cstdio>

#include "bench/support/bench_support.h"
#include "bench/support/printed_dialogs.h"
#include "bench/support/window_build.h"
#include "platform/dialogs.h"
#include "windows/position_mode/position_mode_window.h"

using namespace kestrune;

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication qt(argc, argv);
  bench::SimLine line;
  if (!line.ok()) return 1;
  AppState app(line.port, line.clock);
  app.link.state().DriveAddress = 1;
  app.link.state().BaudFactor = 38;
  app.ToolWindowOpen = true;
  bench::PrintedDialogs dialogs;
  bench::WindowBuild build;
  PositionModeWindow window(app, dialogs);
  if (!build.show("position_mode_window", window)) return 1;

  bench::measure("position_mode_opening", line.clock, [&] { window.runOpening(); });
  // Twenty moves there and back: the run outlasts the first capture of the timer.
  window.box(PositionBox::Repeats)->setText("20");
  bench::measure("position_mode_start", line.clock, [&] { window.onStartStopClicked(); });
  bench::measure("position_mode_cycle", line.clock, [&] { window.onCaptureTick(); });
  const bool running = window.capturing();
  window.onStartStopClicked();  // Stop
  std::printf("position_mode_cycle: %s, %d messages\n",
              running ? "capture drawn, run going on" : "run ENDED", dialogs.messages);
  return running && dialogs.messages == 0 ? 0 : 1;
}
