// One Position Mode capture pass drawn at the window's own size: the relabelling at level 0 and
// the drawing of the five curves with the axis labels coloured after them, as the window does
// after every capture of a run; the same with the decoding of the capture before it; and the
// figures of the capture. Then the full redraw after a capture (labels, curves, the repaint and
// the flush) at three plot sizes beside the drawing alone and one fill and blit of a frame of
// that size.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cmath>
#include <memory>

#include "bench/support/printed_dialogs.h"
#include "bench/support/redraw_figures.h"
#include "platform/dialogs.h"
#include "platform/qt_clock.h"
#include "platform/qt_serial_port.h"
#include "traces/trace_decoding.h"
#include "windows/position_mode/position_mode_figures.h"
#include "windows/position_mode/position_mode_window.h"

using namespace kestrune;

namespace {

void fillCapture(TraceState& t) {
  t.traceTimeCode = 20;
  t.pulse = {1000, 20, 0, 40000, 200};
  for (int i = 0; i < kSamples; ++i) {
    t.captureWords[i] = static_cast<int16_t>(30 * std::sin(i * 0.11));
    t.captureWords[200 + i] = static_cast<int16_t>(600 * std::sin(i * 0.05));
    t.captureWords[400 + i] = static_cast<int16_t>(1500 * std::cos(i * 0.07));
  }
}

// The window as it stands after a capture, every curve shown.
struct Fixture {
  QtSerialPort port;
  QtClock clock;
  AppState app{port, clock};
  bench::PrintedDialogs dialogs;
  PositionModeWindow window{app, dialogs};
  Fixture() {
    // The size the window opens at on a screen with room for it (the offscreen one is small).
    window.resize(window.sizeHint());
    window.show();
    fillCapture(app.traces);
    decodeCapture(app.traces);
    app.traces.posBakOn = app.traces.posRefOn = true;
    window.view()->setCurvesAllowed(true);
  }
};

// Built on first use, and gone before the application: a window must not outlive it.
std::unique_ptr<Fixture> built;

Fixture& fixture() {
  if (!built) built = std::make_unique<Fixture>();
  return *built;
}

void CapturePassDrawn(benchmark::State& state) {
  Fixture& f = fixture();
  TraceView* view = f.window.view();
  for (auto _ : state) {
    view->relabel();
    view->drawTraces();
    benchmark::DoNotOptimize(view->image().constBits());
  }
  state.counters["width"] = view->image().width();
  state.counters["height"] = view->image().height();
}
BENCHMARK(CapturePassDrawn)->Unit(benchmark::kMicrosecond);

// The same pass with the five curves of an earlier capture kept faint under the live ones.
void CapturePassDrawnOverAReference(benchmark::State& state) {
  Fixture& f = fixture();
  TraceView* view = f.window.view();
  view->relabel();
  ReferenceCurves kept = referenceOf(f.app.traces);
  for (PlotArray& curve : kept.plot)
    for (float& v : curve) v = 0.8f * v + 20;
  view->setReferences({kept});
  for (auto _ : state) {
    view->relabel();
    view->drawTraces();
    benchmark::DoNotOptimize(view->image().constBits());
  }
  view->setReferences({});
}
BENCHMARK(CapturePassDrawnOverAReference)->Unit(benchmark::kMicrosecond);

void CaptureDecodedAndDrawn(benchmark::State& state) {
  Fixture& f = fixture();
  TraceView* view = f.window.view();
  for (auto _ : state) {
    decodeCapture(f.app.traces);
    f.app.traces.posBakOn = f.app.traces.posRefOn = true;
    view->relabel();
    view->drawTraces();
    benchmark::DoNotOptimize(view->image().constBits());
  }
}
BENCHMARK(CaptureDecodedAndDrawn)->Unit(benchmark::kMicrosecond);

// The figures line shown under the plot after each capture.
void CaptureFigures(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    const PositionFigures figures = positionFigures(f.app.traces.posErr, f.app.traces.currentMa);
    benchmark::DoNotOptimize(positionFiguresText(figures));
  }
}
BENCHMARK(CaptureFigures)->Unit(benchmark::kMicrosecond);

void printPositionModeRedrawFigures(const bench::RedrawOptions& options) {
  Fixture& f = fixture();
  TraceView* view = f.window.view();
  bench::printRedrawFigures(
      {"Position Mode", &f.window, static_cast<PlotSurface*>(view->plotArea()),
       [view] {
         view->relabel();
         view->drawTraces();
       },
       [view] { view->drawTraces(); }},
      options);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const bench::RedrawOptions redraw = bench::redrawOptions(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  printPositionModeRedrawFigures(redraw);
  built.reset();
  return 0;
}
