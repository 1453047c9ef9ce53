/*
 * Drives a trace view with synthetic left-button mouse events and checks its two time markers, A
 * and B, through the stored sample numbers, the readout text and the pixels of the drawn image.
 * The fixture fills a capture with straight ramps, so a sample number alone tells the expected
 * current and velocity. Clicks and drags are given in plot coordinates and turned into pixels
 * through the window shown at that moment, so the same calls work zoomed, unzoomed and on the
 * spectrum.
 */
#include "plot/trace_markers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QShortcut>

#include "analysis/frequency_characteristic.h"
#include "plot/plot_painter.h"
#include "plot/trace_view.h"
#include "state/app_state.h"
#include "traces/autoscale.h"
#include "traces/curve_colours.h"

namespace kestrune {
namespace {

// Three channels get a curve here, but the fixture switches position error off, so a readout that
// names it would be listing a hidden channel.
TraceViewOptions scopeOptions() {
  TraceViewOptions o;
  o.plotSize = {601, 400};
  o.curves = {{kPosErr, QColor(255, 36, 255)},
              {kVelocity, QColor(128, 255, 128)},
              {kCurrent, QColor(255, 0, 0)}};
  return o;
}

// A Scope-like view over a 2000 ms capture (sample i at i × 10 ms) whose current rises by 10 mA
// and whose velocity by 1 rpm a sample.
class TraceMarkers : public ::testing::Test {
 protected:
  void SetUp() override {
    // At 0.5 ms per unit of the code, 20 gives 10 ms a sample: sample 50 lies at 500 ms.
    t.traceTimeCode = 20;
    t.samplesPerChannel = kSamples;
    for (int i = 0; i < kSamples; ++i) {
      t.currentMa[i] = 10.0f * i;
      t.velocityRpm[i] = float(i);
      t.posErr[i] = 0;
    }
    t.currentOn = t.velocityOn = true;
    t.posErrOn = false;
    // The 400 is the plot height set in scopeOptions; change the two together.
    for (Channel c : {kCurrent, kVelocity, kPosErr})
      t.scale[c] = {2500, 500, plotFactor(400, 2500)};
    view.setCurvesAllowed(true);
    view.resize(800, 520);
    view.show();
    view.relabel();
    view.drawTraces();
  }
  // The pixel of the plot area (bezel included) where sample x, plot height y lies in the view.
  QPointF pixelOf(double x, double y = 0) {
    // The window is read at each call, so after a zoom the same sample gives another pixel.
    // toPixels counts from the screen inside the bezel, while mouse positions count from the plot
    // area's corner, hence the added offset.
    const QSize size = view.screenRect().size();
    return toPixels(view.shownWindow(), size, {x, y}) +
           QPointF(PlotSurface::kBezel, PlotSurface::kBezel);
  }
  void mouse(QEvent::Type type, QPointF at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* plot = view.plotArea();
    // Qt reports the buttons still down after the event, so a release of the left button carries
    // none. sendEvent delivers at once, and a test can check the result on its next line.
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    QMouseEvent e(type, at, plot->mapToGlobal(at), Qt::LeftButton, held, modifiers);
    QApplication::sendEvent(plot, &e);
  }
  // A click with Ctrl drops a marker (Ctrl+Shift: B); a plain click keeps its zoom meaning.
  void click(double x, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
    const QPointF at = pixelOf(x);
    mouse(QEvent::MouseButtonPress, at, modifiers);
    mouse(QEvent::MouseButtonRelease, at, modifiers);
  }
  void drag(PlotPoint from, PlotPoint to) {
    mouse(QEvent::MouseButtonPress, pixelOf(from.x, from.y));
    QMouseEvent move(QEvent::MouseMove, pixelOf(to.x, to.y),
                     view.plotArea()->mapToGlobal(QPointF()), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(view.plotArea(), &move);
    mouse(QEvent::MouseButtonRelease, pixelOf(to.x, to.y));
  }
  // Pixels of the marker colour in the column of the sample's line.
  int markerPixelsAt(double x, QColor colour) {
    // Three columns are counted so that a line rounded to a neighbouring pixel is still found.
    // Columns beyond the image add nothing, and the bounds are tested before the pixel is read; a
    // sample outside the shown window therefore counts 0.
    const QImage& img = view.image();
    const int column = qRound(toPixels(view.shownWindow(), img.size(), {x, 0}).x());
    int n = 0;
    for (int dx = -1; dx <= 1; ++dx)
      for (int y = 0; y < img.height(); ++y)
        n += column + dx >= 0 && column + dx < img.width() &&
             img.pixelColor(column + dx, y) == colour;
    return n;
  }

  // The view is built from the trace state and the colours, so both must be declared before it.
  TraceState t;
  CurveColours colours;
  TraceView view{t, &colours, scopeOptions()};
  QStringList readouts;
};

// The left button keeps its zoom: a drag zooms in and a plain click steps back, with no marker.
TEST_F(TraceMarkers, APlainClickStillStepsTheZoomBack) {
  drag({20, 0.5}, {120, -0.5});
  ASSERT_EQ(view.zoom().level(), 1);
  click(60, Qt::NoModifier);
  EXPECT_EQ(view.zoom().level(), 0);
  EXPECT_FALSE(view.markers().a);
  EXPECT_FALSE(view.markers().b);
}

TEST_F(TraceMarkers, CtrlClicksDropAAndCtrlShiftClicksBOnTheNearestSample) {
  QObject::connect(&view, &TraceView::markersChanged, [this](const QString& r) { readouts << r; });
  // 50.3 lies nearest to sample 50. With B at 80 the markers are 30 samples apart, which is 300
  // ms, and 1 / 0.3 s gives the 3.33 Hz of the readout.
  click(50.3);
  EXPECT_EQ(view.markers().a, 50);
  EXPECT_FALSE(view.markers().b);
  click(80, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(view.markers().b, 80);
  EXPECT_EQ(view.zoom().level(), 0) << "a click drops a marker, it does not zoom";
  ASSERT_FALSE(readouts.isEmpty());
  EXPECT_EQ(readouts.last(), view.markerText());
  const QString text = view.markerText();
  // From the samples: 500 mA and 50 rpm at A, 800 mA and 80 rpm at B.
  for (const char* part :
       {"A 500.00 ms", "B 800.00 ms", "Δt 300.00 ms (3.33 Hz)",
        "Current A 0.50 A  B 0.80 A  Δ 0.30 A", "Velocity A 50.0 rpm  B 80.0 rpm  Δ 30.0 rpm"})
    EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part << " in " << text.toStdString();
  EXPECT_FALSE(text.contains("Position")) << "only the shown channels";
  EXPECT_GT(markerPixelsAt(50, kMarkerAColour), 20);
  EXPECT_GT(markerPixelsAt(80, kMarkerBColour), 20);
}

TEST_F(TraceMarkers, ReadoutFollowsTheSamplesOfTheNextCapture) {
  click(20);
  click(40, Qt::ControlModifier | Qt::ShiftModifier);
  // The markers keep their sample numbers while the values under them change: A at 20 now reads -5
  // × 20 = -100 mA, or −0.10 A, and B at 40 reads −0.20 A.
  for (int i = 0; i < kSamples; ++i) t.currentMa[i] = -5.0f * i;
  view.relabel();
  view.drawTraces();
  EXPECT_TRUE(view.markerText().contains(QString::fromUtf8("Current A −0.10 A  B −0.20 A")))
      << view.markerText().toStdString();
}

TEST_F(TraceMarkers, ADragStillZoomsAndMarkersStayOnTheirSamples) {
  click(60);
  click(150, Qt::ControlModifier | Qt::ShiftModifier);
  // The zoom spans samples 50 to 90, which leaves A at 60 in view and B at 150 out of it.
  drag({50, 300}, {90, -300});
  ASSERT_EQ(view.zoom().level(), 1);
  EXPECT_EQ(view.markers().a, 60);
  EXPECT_EQ(view.markers().b, 150);
  EXPECT_GT(markerPixelsAt(60, kMarkerAColour), 20) << "inside the zoomed view";
  EXPECT_EQ(markerPixelsAt(150, kMarkerBColour), 0) << "outside the zoomed view: not drawn";
  EXPECT_TRUE(view.markerText().contains("B 1500.00 ms")) << "the readout keeps both";
  view.zoomOut();
  EXPECT_EQ(view.zoom().level(), 0);
  EXPECT_GT(markerPixelsAt(150, kMarkerBColour), 20);
}

TEST_F(TraceMarkers, ClearedByTheirCommandAndBySwitchingToTheSpectrum) {
  click(30);
  view.clearMarkers();
  EXPECT_FALSE(view.markers().a);
  EXPECT_TRUE(view.markerText().isEmpty());
  // No drawTraces comes between the clearing and this check, so clearMarkers itself must take the
  // line off the image.
  EXPECT_EQ(markerPixelsAt(30, kMarkerAColour), 0);

  click(30);
  t.spectrumMagnitude.fill(0);
  for (int k = 0; k < kSpectrumBins; ++k) t.spectrumMagnitude[k] = 100.0f * k;
  view.setSpectrum(spectrumLayout(t.spectrumMagnitude, 10));
  EXPECT_FALSE(view.markers().a) << "the time marker does not carry over to the bins";
  view.drawTraces();
  // On the spectrum x counts bins, and the magnitudes rise by 100 a bin: bins 4 and 8 read 400 and
  // 800.
  click(4);
  click(8, Qt::ControlModifier | Qt::ShiftModifier);
  const QString text = view.markerText();
  EXPECT_TRUE(text.contains("Magnitude A 400  B 800")) << text.toStdString();
  EXPECT_TRUE(text.contains(" Hz")) << text.toStdString();
}

TEST_F(TraceMarkers, NoMarkerWithoutCurvesOrWhileTheMouseIsGated) {
  bool idle = false;
  // The gate captures the flag by reference, so setting it later opens the gate without a new
  // call. Each click is then stopped by one condition alone: first the closed gate with curves
  // allowed, then disallowed curves with the gate open.
  view.setMouseGate([&] { return idle; });
  click(50);
  EXPECT_FALSE(view.markers().a);
  idle = true;
  view.setCurvesAllowed(false);
  click(50);
  EXPECT_FALSE(view.markers().a);
}

TEST_F(TraceMarkers, EscapeClearsOnlyWhileAMarkerStands) {
  QWidget window;
  view.addMarkerShortcuts(&window);
  // The shortcut is looked up by object name among the window's children, so the name and the
  // parent are both part of what this test relies on.
  auto* escape = window.findChild<QShortcut*>("clearMarkersShortcut");
  ASSERT_NE(escape, nullptr);
  EXPECT_FALSE(escape->isEnabled());
  click(50);
  EXPECT_TRUE(escape->isEnabled());
  view.clearMarkers();
  EXPECT_FALSE(escape->isEnabled());
  view.dropMarkerAtPointer(Marker::B);
  EXPECT_TRUE(view.markers().b) << "M without a pointer: the middle of the view";
}

}  // namespace
}  // namespace kestrune
