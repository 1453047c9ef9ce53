#include "traces/trace_painter.h"

#include <QPolygonF>

namespace kestrune {

int gridLine(int extent, int i) {
  if (i <= 0) return 0;
  if (i >= 10) return std::max(0, extent - 1);
  return extent * i / 10;
}

QRect plotInterior(QSize size) {
  return QRect(1, 1, std::max(0, size.width() - 2), std::max(0, size.height() - 2));
}

QPointF toPixels(const PlotWindow& w, QSize size, PlotPoint p) {
  const double x = (p.x - w.left) / w.width * size.width();
  const double y = (p.y - w.top) / w.height * size.height();
  return {x, y};
}

PlotPoint fromPixels(const PlotWindow& w, QSize size, QPointF px) {
  const double x = w.left + px.x() / std::max(1, size.width()) * w.width;
  const double y = w.top + px.y() / std::max(1, size.height()) * w.height;
  return {x, y};
}

void paintPlotFrame(QPainter& p, QSize size) {
  // Thin filled rectangles: the raster engine fills them far faster than it strokes lines.
  const int w = size.width();
  const int h = size.height();
  p.fillRect(QRect(0, 0, w, h), kPlotBackground);
  for (int i = 1; i < 10; ++i) {
    p.fillRect(QRect(gridLine(w, i), 0, 1, h), kPlotGrid);
    p.fillRect(QRect(0, gridLine(h, i), w, 1), kPlotGrid);
  }
  for (const QRect& edge :
       {QRect(0, 0, w, 1), QRect(0, h - 1, w, 1), QRect(0, 0, 1, h), QRect(w - 1, 0, 1, h)})
    p.fillRect(edge, Qt::white);
}

void paintTraces(QPainter& p, QSize size, const TraceState& t, const PlotWindow& w, int left,
                 int width, const std::vector<CurveStyle>& curves) {
  const int first = std::clamp(left, 0, kPlotPoints - 1);
  const int last = std::clamp(left + width, first, kPlotPoints - 1);
  QPolygonF line;
  line.reserve(last - first + 1);
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setClipRect(plotInterior(size));
  for (const CurveStyle& c : curves) {
    if (!t.channelOn(c.channel)) continue;
    const PlotArray& values = t.plot[c.channel];
    line.clear();
    for (int i = first; i <= last; ++i) line << toPixels(w, size, {double(i), values[i]});
    p.setPen(QPen(c.colour, 0));
    p.drawPolyline(line);
  }
  p.restore();
}

void paintSpectrum(QPainter& p, QSize size, const std::array<float, kSpectrumBins>& mags,
                   const SpectrumLayout& layout) {
  const PlotWindow w{0, layout.xSpan, layout.yTop, -layout.yTop};
  QPolygonF line;
  for (int k = 0; k <= 65; ++k) line << toPixels(w, size, {double(k), mags[k]});
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setClipRect(plotInterior(size));
  p.setPen(QPen(kSpectrumColour, 1.2));
  p.drawPolyline(line);
  p.restore();
}

void paintRubberBand(QPainter& p, QSize size, const PlotWindow& w, PlotPoint a, PlotPoint b) {
  p.save();
  p.setPen(QPen(Qt::white, 0));
  const QPointF pa = toPixels(w, size, a);
  const QPointF pb = toPixels(w, size, b);
  p.drawLine(pa, QPointF(pb.x(), pa.y()));
  p.drawLine(pb, QPointF(pa.x(), pb.y()));
  p.drawLine(pa, QPointF(pa.x(), pb.y()));
  p.drawLine(QPointF(pb.x(), pa.y()), pb);
  p.restore();
}

}  // namespace kestrune
