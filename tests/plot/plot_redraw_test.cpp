// What a redraw of the trace view repaints: a capture on the same scales repaints the drawing
// of the plot and nothing else, new scales add only the labels that changed, and the plot
// surface, which paints over nothing of the window behind it, paints every pixel it shows. A
// drawing over the last one takes the last curves off and copies only the pixels that changed
// onto the window, and gives the picture a whole drawing gives.
#include <gtest/gtest.h>

#include <QBackingStore>
#include <QLabel>
#include <cmath>
#include <functional>
#include <string>

#include "plot/plot_painter.h"
#include "plot/trace_view.h"
#include "tests/support/paint_recorder.h"
#include "traces/autoscale.h"
#include "traces/curve_colours.h"

namespace kestrune {
namespace {

using test::PaintRecorder;

TraceViewOptions scopeLikeOptions() {
  TraceViewOptions o;
  o.curves = {{kPosErr, QColor(255, 36, 255)},
              {kVelocity, QColor(128, 255, 128)},
              {kCurrent, QColor(255, 0, 0)}};
  return o;
}

// A Scope-like view shown with a first capture drawn.
struct PlotRig {
  PlotRig() {
    setScale(kCurrent, 2500);
    setScale(kVelocity, 1000);
    setScale(kPosErr, 100);
    capture(1.0f);
    view.resize(view.sizeHint());
    view.show();
    view.setCurvesAllowed(true);
    view.relabel();
    view.drawTraces();
    PaintRecorder::settle();
  }
  void setScale(Channel c, float fullScale) {
    t.scale[c] = {fullScale, fullScale / 5, plotFactor(400, fullScale)};
  }
  // A capture whose curves stay well inside the scales above, `gain` times the first one.
  void capture(float gain) {
    for (int i = 0; i < kSamples; ++i) {
      t.currentMa[i] = gain * 800 * std::sin(i * 0.11f);
      t.velocityRpm[i] = gain * 300 * std::cos(i * 0.05f);
      t.posErr[i] = gain * 40 * std::sin(i * 0.07f);
    }
  }
  PlotSurface* surface() const { return static_cast<PlotSurface*>(view.plotArea()); }
  // The window's picture, as the window's backing store holds it (offscreen, an image), and
  // where the surface shows its drawing in it.
  QImage* windowPicture() const {
    return static_cast<QImage*>(view.window()->backingStore()->paintDevice());
  }
  QPoint drawingOnWindow() const {
    return surface()->mapTo(view.window(), surface()->drawingRect().topLeft());
  }
  QImage shownOnWindow() const {
    return windowPicture()->copy(QRect(drawingOnWindow(), surface()->drawingSize()));
  }
  // The region `widget` painted, in the view's coordinates.
  QRegion inView(const PaintRecorder& r, const QWidget* widget) const {
    return r.regionOf(widget).translated(widget->mapTo(&view, QPoint(0, 0)));
  }

  TraceState t;
  CurveColours colours;
  TraceView view{t, &colours, scopeLikeOptions()};
};

class PlotRedraw : public ::testing::Test, public PlotRig {};

TEST_F(PlotRedraw, ACaptureOnTheSameScalesRepaintsOnlyTheDrawing) {
  PaintRecorder recorder;
  capture(0.5f);
  view.relabel();
  view.drawTraces();
  PaintRecorder::settle();

  ASSERT_EQ(recorder.widgets(), std::vector<QWidget*>{surface()});
  EXPECT_EQ(recorder.regionOf(surface()), QRegion(surface()->drawingRect()));
}

TEST_F(PlotRedraw, NewScalesRepaintTheLabelsThatChangedAndTheDrawing) {
  PaintRecorder recorder;
  setScale(kVelocity, 2000);
  view.relabel();
  view.drawTraces();
  PaintRecorder::settle();

  // Of the labels only the velocity ones, whose texts changed.
  QRegion allowed = QRegion(surface()->drawingRect()).translated(surface()->pos());
  for (int i = 0; i < 11; ++i) allowed += view.label(Axis::Velocity, i)->geometry();
  for (QWidget* w : recorder.widgets()) {
    SCOPED_TRACE(w->objectName().toStdString());
    EXPECT_TRUE(w == &view || w == surface() || w->parentWidget() == &view);
    EXPECT_TRUE((inView(recorder, w) - allowed).isEmpty());
  }
  for (Axis still : {Axis::Current, Axis::Time, Axis::Position})
    for (int i = 0; i < 11; ++i) EXPECT_TRUE(recorder.regionOf(view.label(still, i)).isEmpty());
  EXPECT_FALSE(recorder.regionOf(view.label(Axis::Velocity, 10)).isEmpty());
}

TEST_F(PlotRedraw, TheSurfacePaintsTheBezelAndTheDrawingInEveryPixel) {
  // The grab fills nothing under a widget that paints opaquely: a pixel the surface leaves
  // unpainted keeps whatever the new picture held.
  const QImage shown = surface()->grab().toImage();
  const QImage& drawing = surface()->image();
  ASSERT_EQ(shown.size(), drawing.size() + QSize(6, 6));
  int wrong = 0;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x) {
      const QPoint in(x - PlotSurface::kBezel, y - PlotSurface::kBezel);
      const QColor expected =
          drawing.rect().contains(in) ? drawing.pixelColor(in) : kPlotBackground;
      wrong += shown.pixelColor(x, y) != expected;
    }
  EXPECT_EQ(wrong, 0);
}

TEST_F(PlotRedraw, APartOfTheDrawingRepaintsThatPartAlone) {
  PaintRecorder recorder;
  const QRect part(40, 30, 25, 12);
  surface()->updateDrawing(part);
  PaintRecorder::settle();

  ASSERT_EQ(recorder.widgets(), std::vector<QWidget*>{surface()});
  EXPECT_EQ(recorder.regionOf(surface()),
            QRegion(part.translated(PlotSurface::kBezel, PlotSurface::kBezel)));
}

// One step of the engineer's work on the plot, run on the view under test and again on a view
// that draws the result from nothing.
using PlotStep = std::function<void(PlotRig&)>;

PlotStep newCapture(float gain) {
  return [gain](PlotRig& r) {
    r.capture(gain);
    r.view.relabel();
    r.view.drawTraces();
  };
}

PlotStep mouse(const PlotSurface::Mouse& press, QPointF to, bool release) {
  return [=](PlotRig& r) {
    PlotSurface& s = *r.surface();
    s.onPress(press);
    s.onMove({Qt::NoButton, Qt::LeftButton, to, {}});
    PaintRecorder::settle();
    if (release) s.onRelease({Qt::LeftButton, {}, to, {}});
  };
}

TEST_F(PlotRedraw, EveryDrawingOverTheLastGivesTheWholeDrawingsPicture) {
  const PlotSurface::Mouse press{Qt::LeftButton, Qt::LeftButton, {100, 90}, {}};
  const std::vector<std::pair<const char*, PlotStep>> steps = {
      {"a new capture", newCapture(0.5f)},
      {"marker A", [](PlotRig& r) { r.view.dropMarker(Marker::A, 50); }},
      {"marker B", [](PlotRig& r) { r.view.dropMarker(Marker::B, 120); }},
      {"a run kept under the curves",
       [](PlotRig& r) {
         ReferenceCurves kept = referenceOf(r.t);
         for (PlotArray& curve : kept.plot)
           for (float& value : curve) value = 0.7f * value + 15;
         r.view.setReferences({kept});
       }},
      {"two runs kept, named in a legend",
       [](PlotRig& r) {
         ReferenceCurves first = r.view.references().front(), second = first;
         first.label = "Run 1: Kp1 900";
         second.colour = QColor(150, 120, 200);
         second.label = "Run 2: Kp1 1200";
         for (PlotArray& curve : second.plot)
           for (float& value : curve) value -= 30;
         r.view.setReferences({first, second});
       }},
      {"a larger capture", newCapture(1.2f)},
      {"the spectrum",
       [](PlotRig& r) {
         for (int k = 0; k < kSpectrumBins; ++k) r.t.spectrumMagnitude[k] = 30.0f * k;
         r.view.setSpectrum(spectrumLayout(r.t.spectrumMagnitude, 10));
         r.view.drawTraces();
       }},
      {"the traces again",
       [](PlotRig& r) {
         r.view.setSpectrum(std::nullopt);
         r.view.drawTraces();
       }},
      {"a rubber band dragged", mouse(press, {220, 160}, false)},
      {"and let go where it started", mouse(press, {100, 90}, true)},
      {"no kept run", [](PlotRig& r) { r.view.setReferences({}); }},
      {"the markers cleared", [](PlotRig& r) { r.view.clearMarkers(); }},
      {"the curves not allowed",
       [](PlotRig& r) {
         r.view.setCurvesAllowed(false);
         r.view.drawTraces();
       }},
      {"and allowed again",
       [](PlotRig& r) {
         r.view.setCurvesAllowed(true);
         r.view.drawTraces();
       }},
      {"the window made wider", [](PlotRig& r) { r.view.resize(r.view.size() + QSize(40, 0)); }},
      {"a capture on the wider plot", newCapture(0.8f)},
      {"a capture like the first", newCapture(1.0f)},
  };
  for (size_t n = 0; n < steps.size(); ++n) {
    SCOPED_TRACE(steps[n].first);
    steps[n].second(*this);
    PaintRecorder::settle();
    // The window shows the image, with the rubber band over it while it is dragged.
    if (std::string(steps[n].first).starts_with("a rubber band"))
      EXPECT_NE(shownOnWindow(), view.image()) << "the band on the window";
    else
      EXPECT_EQ(shownOnWindow(), view.image()) << "on the window";

    // The same steps on a view of its own, whose last drawing is made on a new image.
    PlotRig whole;
    for (size_t i = 0; i <= n; ++i) steps[i].second(whole);
    for (QSize size : {view.size() + QSize(1, 0), view.size()}) {
      whole.view.resize(size);
      PaintRecorder::settle();
    }
    ASSERT_EQ(whole.surface()->drawingSize(), surface()->drawingSize());
    EXPECT_EQ(view.image(), whole.view.image());
  }
}

// A capture on the same scales copies onto the window the pixels its curves changed and no
// others: a pixel of the window's picture away from every curve stays as it was left there,
// until the whole drawing is shown again.
TEST_F(PlotRedraw, ACaptureCopiesOnlyThePixelsItsCurvesChanged) {
  const QPoint away = drawingOnWindow() + QPoint(20, 6);
  const QRgb mark = qRgb(1, 2, 3);
  // Written as the surface writes the picture, without taking a copy of it.
  auto markWindow = [&] {
    QImage* picture = windowPicture();
    reinterpret_cast<QRgb*>(const_cast<uchar*>(picture->constScanLine(away.y())))[away.x()] = mark;
  };
  markWindow();
  capture(0.5f);
  view.relabel();
  view.drawTraces();
  PaintRecorder::settle();
  EXPECT_EQ(windowPicture()->pixel(away), mark);
  EXPECT_NE(view.image().pixel(away - drawingOnWindow()), mark);

  surface()->updateDrawing();
  PaintRecorder::settle();
  EXPECT_EQ(windowPicture()->pixel(away), view.image().pixel(away - drawingOnWindow()));
}

// A copy of the image taken between two drawings keeps its pixels.
TEST_F(PlotRedraw, AHeldCopyOfTheImageKeepsItsPixels) {
  const QImage held = view.image();
  const QImage before = held.copy();
  capture(0.5f);
  view.relabel();
  view.drawTraces();
  EXPECT_EQ(held, before);
  EXPECT_NE(view.image(), before);
}

}  // namespace
}  // namespace kestrune
