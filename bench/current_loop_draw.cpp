// One frame of the Current Loop window's 100 ms redraw at the window's own plot size: the
// painting alone, and the whole tick with the widget's repaint, after a Test against the
// in-process simulated drive.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <cstdio>

#include "analysis/step_figures.h"
#include "bench/support/printed_dialogs.h"
#include "platform/dialogs.h"
#include "platform/qt_clock.h"
#include "sim/sim_drive.h"
#include "sim/sim_port.h"
#include "windows/current_loop/current_loop_painter.h"
#include "windows/current_loop/current_loop_window.h"

using namespace kestrune;

namespace {

// The window as the engineer sees it after one Test at 1 A.
struct TestedWindow {
  TestedWindow() {
    port.open("COM1", 38400, nullptr);
    state.link.state().DriveAddress = 1;
    state.link.state().BaudFactor = 38;
    window.show();
    window.runOpening();
    window.findChild<QLineEdit*>("Text1(2)")->setText("1");
    window.onTestClicked();
    window.onRedrawTick();  // from here on the response is drawn two pixels wide
    QApplication::processEvents();
  }
  QtClock clock;
  sim::SimDrive drive;
  sim::SimPort port{drive, clock};
  AppState state{port, clock};
  bench::PrintedDialogs dialogs;
  CurrentLoopWindow window{state, dialogs};
};

TestedWindow* tested = nullptr;

void PaintFrame(benchmark::State& state) {
  CurrentLoopWindow& w = tested->window;
  StepPlot plot;
  plot.response = &w.response();
  plot.view = w.zoom().current();
  plot.testCurrent = w.lastTestCurrent();
  plot.lineWidth = 2;
  QImage image(w.plot()->drawingSize(), QImage::Format_RGB32);
  for (auto _ : state) {
    paintStepResponse(image, plot);
    benchmark::DoNotOptimize(image.constBits());
  }
  state.SetLabel(QString("%1 x %2 px").arg(image.width()).arg(image.height()).toStdString());
}
BENCHMARK(PaintFrame)->Unit(benchmark::kMicrosecond);

// The redraw timer's tick with nothing changed since the last frame (the window sitting open):
// the readout labels and the repaint of the plot (Picture1) from its kept image.
void RedrawTick(benchmark::State& state) {
  CurrentLoopWindow& w = tested->window;
  for (auto _ : state) {
    w.onRedrawTick();
    w.plot()->repaint();
  }
  const QSize s = w.plot()->drawingSize();
  state.SetLabel(QString("%1 x %2 px").arg(s.width()).arg(s.height()).toStdString());
}
BENCHMARK(RedrawTick)->Unit(benchmark::kMicrosecond);

// The figures line under the plot: rise, overshoot and settling of the recorded response.
void StepFiguresOfTheResponse(benchmark::State& state) {
  const StepResponse& response = tested->window.response();
  for (auto _ : state) benchmark::DoNotOptimize(stepFigures(response));
}
BENCHMARK(StepFiguresOfTheResponse)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  TestedWindow window;
  if (!window.drive.stepTestMode()) {
    std::fprintf(stderr, "the simulated drive did not run the step\n");
    return 1;
  }
  tested = &window;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  window.window.close();
  return 0;
}
