#include "windows/current_loop/current_loop_painter.h"

#include <QPainter>
#include <QPolygonF>
#include <algorithm>

#include "plot/plot_painter.h"

namespace kestrune {

namespace {

// Segments from sample i to i + 1 for i from the view's left edge over its width. A view that
// rounding has pushed one sample past the end stops at the last sample.
QPolygonF responseLine(const StepResponse& r, const PlotWindow& w, const StepView& v, QSize size) {
  const int first = std::clamp<int>(v.left, 0, kStepSamples - 1);
  const int last = std::clamp<int>(v.left + v.width, first, kStepSamples - 1);
  QPolygonF line;
  line.reserve(last - first + 1);
  for (int i = first; i <= last; ++i) line << toPixels(w, size, {double(i), r[i]});
  return line;
}

QPolygonF levelLine(double y, const PlotWindow& w, QSize size) {
  return QPolygonF({toPixels(w, size, {w.left, y}), toPixels(w, size, {w.left + w.width, y})});
}

}  // namespace

void paintStepResponse(QImage& image, const StepPlot& plot) {
  const QSize size = image.size();
  {
    QPainter p(&image);
    paintPlotFrame(p, size);
  }
  if (!plot.response) return;
  const QRect interior = plotInterior(size);
  const PlotWindow w{double(plot.view.left), double(plot.view.width), plot.view.top,
                     plot.view.height};
  if (plot.reference)
    paintPolyline(image, responseLine(*plot.reference, w, plot.view, size), kStepReferenceColour,
                  interior);
  paintPolyline(image, responseLine(*plot.response, w, plot.view, size), kStepResponseColour,
                interior, plot.lineWidth);
  paintPolyline(image, levelLine(0, w, size), kZeroLineColour, interior);
  paintPolyline(image, levelLine(plot.testCurrent, w, size), kTestCurrentLineColour, interior);
}

}  // namespace kestrune
