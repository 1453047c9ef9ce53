#include "traces/trace_painter.h"

#include <QFontMetrics>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <vector>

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

namespace {

// Liang-Barsky: cuts the segment a-b down to the part inside `r`; false when nothing is left.
bool clipSegment(QPointF& a, QPointF& b, const QRectF& r) {
  if (!std::isfinite(a.x()) || !std::isfinite(a.y()) || !std::isfinite(b.x()) ||
      !std::isfinite(b.y()))
    return false;
  const QPointF d = b - a;
  const double p[4] = {-d.x(), d.x(), -d.y(), d.y()};
  const double q[4] = {a.x() - r.left(), r.right() - a.x(), a.y() - r.top(), r.bottom() - a.y()};
  double t0 = 0, t1 = 1;
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
    if (t0 > t1) return false;
  }
  b = a + t1 * d;
  a = a + t0 * d;
  return true;
}

bool drawsDirectly(const QPainter& p, QColor colour) {
  if (p.device()->devType() != QInternal::Image || p.hasClipping() || colour.alpha() != 255 ||
      !p.deviceTransform().isIdentity())
    return false;
  const QImage::Format f = static_cast<const QImage*>(p.device())->format();
  return f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 ||
         f == QImage::Format_ARGB32_Premultiplied;
}

// The same picture as the filled rectangles below, row by row: one row of the background with
// its grid columns, copied down, and the grid rows and the frame's edges drawn across.
void writePlotFrame(QImage& image) {
  const int w = image.width(), h = image.height();
  if (w < 1 || h < 1) return;
  std::vector<QRgb> plain(w, kPlotBackground.rgba());
  for (int i = 1; i < 10; ++i) plain[gridLine(w, i)] = kPlotGrid.rgba();
  plain[0] = plain[w - 1] = QColor(Qt::white).rgba();
  std::vector<QRgb> across(w, kPlotGrid.rgba());
  across[0] = across[w - 1] = QColor(Qt::white).rgba();
  const std::vector<QRgb> edge(w, QColor(Qt::white).rgba());
  uchar* bits = image.bits();
  for (int y = 0; y < h; ++y) {
    const std::vector<QRgb>* row = &plain;
    for (int i = 1; i < 10; ++i)
      if (y == gridLine(h, i)) row = &across;
    if (y == 0 || y == h - 1) row = &edge;
    std::copy(row->begin(), row->end(), reinterpret_cast<QRgb*>(bits + y * image.bytesPerLine()));
  }
}

}  // namespace

void paintPlotFrame(QPainter& p, QSize size) {
  if (drawsDirectly(p, kPlotBackground) && static_cast<const QImage*>(p.device())->size() == size) {
    writePlotFrame(*static_cast<QImage*>(p.device()));
    return;
  }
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

void paintPolyline(QImage& image, const QPolygonF& points, QColor colour, QRect clip) {
  clip &= image.rect();
  if (clip.isEmpty() || points.size() < 2) return;
  // Pixel (x, y) covers [x, x + 1), as QPainter's aliased lines count it.
  const QRectF bounds(clip.left(), clip.top(), clip.width() - 1e-6, clip.height() - 1e-6);
  const QRgb rgb = colour.rgba();
  uchar* bits = image.bits();
  const qsizetype stride = image.bytesPerLine();
  auto pixel = [&](double v, int lo, int hi) { return std::clamp(int(std::floor(v)), lo, hi); };
  for (qsizetype i = 0; i + 1 < points.size(); ++i) {
    QPointF a = points[i], b = points[i + 1];
    if (!clipSegment(a, b, bounds)) continue;
    int x0 = pixel(a.x(), clip.left(), clip.right()), y0 = pixel(a.y(), clip.top(), clip.bottom());
    const int x1 = pixel(b.x(), clip.left(), clip.right());
    const int y1 = pixel(b.y(), clip.top(), clip.bottom());
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    for (int err = dx + dy;;) {
      reinterpret_cast<QRgb*>(bits + y0 * stride)[x0] = rgb;
      if (x0 == x1 && y0 == y1) break;
      const int e2 = 2 * err;
      if (e2 >= dy) err += dy, x0 += sx;
      if (e2 <= dx) err += dx, y0 += sy;
    }
  }
}

void paintTraces(QPainter& p, QSize size, const TraceState& t, const PlotWindow& w, int left,
                 int width, const std::vector<CurveStyle>& curves) {
  const int first = std::clamp(left, 0, kPlotPoints - 1);
  const int last = std::clamp(left + width, first, kPlotPoints - 1);
  const QRect interior = plotInterior(size);
  QPolygonF line;
  line.reserve(last - first + 1);
  for (const CurveStyle& c : curves) {
    if (!t.channelOn(c.channel)) continue;
    const PlotArray& values = t.plot[c.channel];
    line.clear();
    for (int i = first; i <= last; ++i) line << toPixels(w, size, {double(i), values[i]});
    // QPainter spends most of a pass blending the curves pixel by pixel; on our own image the
    // pixels are simply written.
    if (drawsDirectly(p, c.colour)) {
      paintPolyline(*static_cast<QImage*>(p.device()), line, c.colour, interior);
      continue;
    }
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setClipRect(interior);
    p.setPen(QPen(c.colour, 0));
    p.drawPolyline(line);
    p.restore();
  }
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

void paintSpectrumPeak(QPainter& p, QSize size, const SpectrumLayout& layout) {
  if (layout.peakText.isEmpty()) return;
  const PlotWindow w{0, layout.xSpan, layout.yTop, -layout.yTop};
  const QRect interior = plotInterior(size);
  const QPointF at = toPixels(w, size, {double(layout.peakBin), layout.peakMagnitude});
  p.save();
  p.setClipRect(interior);
  // Crisp like the frame: an aliased ring and text in the one marker colour.
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setRenderHint(QPainter::TextAntialiasing, false);
  QColor faint = kPeakMarkerColour;
  faint.setAlpha(110);
  p.setPen(QPen(faint, 1, Qt::DashLine));
  p.drawLine(at, QPointF(at.x(), interior.bottom()));
  p.setPen(QPen(kPeakMarkerColour, 1.5));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(at, 4, 4);
  // The text right of the marker, or left of it near the right edge; below the top edge.
  const QFontMetrics fm = p.fontMetrics();
  const int width = fm.horizontalAdvance(layout.peakText);
  double x = at.x() + 8;
  if (x + width > interior.right() - 2) x = at.x() - 8 - width;
  x = std::max<double>(x, interior.left() + 2);
  const double baseline = std::max<double>(at.y() - 6, interior.top() + 2 + fm.ascent());
  p.setPen(kPeakMarkerColour);
  p.drawText(QPointF(x, baseline), layout.peakText);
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
