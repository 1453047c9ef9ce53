// The per-capture work of a capturing window besides the drive: decoding and autoscaling one
// capture, and one drawing pass of five curves at the Scope's plot size (601 × 400 px).
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cmath>

#include "plot/trace_painter.h"
#include "traces/trace_decoding.h"
#include "traces/trace_zoom.h"

using namespace kestrune;

namespace {

// A fixed capture, so that runs can be compared: three waves written from words 0, 200 and 400 on,
// with amplitudes of 30, 600 and 1500. Their periods differ too, about 57, 126 and 90 samples.
TraceState sampleCapture() {
  TraceState t;
  t.traceTimeCode = 20;
  t.pulse = {1000, 20, 0, 40000, 200};
  for (int i = 0; i < kSamples; ++i) {
    t.captureWords[i] = static_cast<int16_t>(30 * std::sin(i * 0.11));
    t.captureWords[200 + i] = static_cast<int16_t>(600 * std::sin(i * 0.05));
    t.captureWords[400 + i] = static_cast<int16_t>(1500 * std::cos(i * 0.07));
  }
  return t;
}

void DecodeAndScale(benchmark::State& state) {
  TraceState t = sampleCapture();
  for (auto _ : state) {
    decodeCapture(t);
    scaleTraces(t, 0, scaleFactors(t));
    // Without this the compiler could drop the work, as nothing else reads the result.
    benchmark::DoNotOptimize(t.plot);
  }
}
BENCHMARK(DecodeAndScale)->Unit(benchmark::kMicrosecond);

void DrawFiveCurves(benchmark::State& state) {
  TraceState t = sampleCapture();
  decodeCapture(t);
  t.posBakOn = t.posRefOn = true;
  TraceZoom zoom;
  zoom.reset(t);
  const std::vector<CurveStyle> curves = {{kPosErr, QColor(255, 36, 255)},
                                          {kPosBak, QColor(130, 0, 255)},
                                          {kPosRef, QColor(132, 128, 255)},
                                          {kVelocity, QColor(128, 255, 128)},
                                          {kCurrent, QColor(255, 0, 0)}};
  const QSize size(601, 400);
  QImage image(size, QImage::Format_RGB32);
  // The painter is created and ended within each pass, so its set-up counts towards the figure,
  // while decoding and the zoom's reset stay outside.
  for (auto _ : state) {
    QPainter p(&image);
    paintPlotFrame(p, size);
    paintTraces(p, size, t, zoom.window(t), 0, 199, curves);
    p.end();
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(DrawFiveCurves)->Unit(benchmark::kMicrosecond);

// The same with an earlier capture of all five curves kept faint under them.
void DrawFiveCurvesOverAReference(benchmark::State& state) {
  TraceState t = sampleCapture();
  decodeCapture(t);
  t.posBakOn = t.posRefOn = true;
  // Scaling comes before referenceOf, so the kept curves are taken from the scaled state.
  scaleTraces(t, 0, scaleFactors(t));
  // The kept capture lies a little beside the live one, as after a gain change.
  ReferenceCurves kept = referenceOf(t);
  // The curves are squeezed towards 100, which stays where it is: 0 becomes 20 and 200 becomes
  // 180.
  for (PlotArray& curve : kept.plot)
    for (float& v : curve) v = 0.8f * v + 20;
  TraceZoom zoom;
  zoom.reset(t);
  const std::vector<CurveStyle> curves = {{kPosErr, QColor(255, 36, 255)},
                                          {kPosBak, QColor(130, 0, 255)},
                                          {kPosRef, QColor(132, 128, 255)},
                                          {kVelocity, QColor(128, 255, 128)},
                                          {kCurrent, QColor(255, 0, 0)}};
  const QSize size(601, 400);
  QImage image(size, QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter p(&image);
    paintPlotFrame(p, size);
    // The kept curves go first, so that the live ones are painted over them.
    paintReferenceTraces(p, size, kept, zoom.window(t), 0, 199, curves);
    paintTraces(p, size, t, zoom.window(t), 0, 199, curves);
    p.end();
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(DrawFiveCurvesOverAReference)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // Must be set before the application object exists, which picks its platform then. It replaces a
  // value from the environment, so this benchmark needs no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  // Qt has already taken its own options out of argc and argv here, and the benchmark library now
  // takes out its own.
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
