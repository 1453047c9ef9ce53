// What a redraw of the trace view repaints: a capture on the same scales repaints the drawing
// of the plot and nothing else, new scales add only the labels that changed, and the plot
// surface, which paints over nothing of the window behind it, paints every pixel it shows.
#include <gtest/gtest.h>

#include <QLabel>
#include <cmath>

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

class PlotRedraw : public ::testing::Test {
 protected:
  void SetUp() override {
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
  // The region `widget` painted, in the view's coordinates.
  QRegion inView(const PaintRecorder& r, const QWidget* widget) const {
    return r.regionOf(widget).translated(widget->mapTo(&view, QPoint(0, 0)));
  }

  TraceState t;
  CurveColours colours;
  TraceView view{t, &colours, scopeLikeOptions()};
};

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

}  // namespace
}  // namespace kestrune
