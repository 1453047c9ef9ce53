#include "plot/plot_painter.h"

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

// The same picture as the filled rectangles below, row by row: one row of the background with
// its grid columns, copied down, and the grid rows and the frame's edges drawn across.
void writePlotFrame(QImage& image) {
  const int w = image.width(), h = image.height();
  if (w < 1 || h < 1) return;
  std::vector<QRgb> plain(w, kPlotBackground.rgba());
  for (int i = 1; i < 10; ++i) plain[gridLine(w, i)] = kPlotGrid.rgba();
  plain[0] = plain[w - 1] = kPlotFrame.rgba();
  std::vector<QRgb> across(w, kPlotGrid.rgba());
  across[0] = across[w - 1] = kPlotFrame.rgba();
  const std::vector<QRgb> edge(w, kPlotFrame.rgba());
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

bool paintsDirectly(const QPainter& p, QColor colour) {
  if (p.device()->devType() != QInternal::Image || p.hasClipping() || colour.alpha() != 255 ||
      !p.deviceTransform().isIdentity())
    return false;
  const QImage::Format f = static_cast<const QImage*>(p.device())->format();
  return f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 ||
         f == QImage::Format_ARGB32_Premultiplied;
}

void paintPlotFrame(QPainter& p, QSize size) {
  if (paintsDirectly(p, kPlotBackground) &&
      static_cast<const QImage*>(p.device())->size() == size) {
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
    p.fillRect(edge, kPlotFrame);
}

namespace {

// Bresenham over the clipped segments; `put` writes the pixels of one point of the line.
template <typename Put>
void walkPolyline(const QPolygonF& points, QRect clip, Put put) {
  // Pixel (x, y) covers [x, x + 1), as QPainter's aliased lines count it.
  const QRectF bounds(clip.left(), clip.top(), clip.width() - 1e-6, clip.height() - 1e-6);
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
      put(x0, y0);
      if (x0 == x1 && y0 == y1) break;
      const int e2 = 2 * err;
      if (e2 >= dy) err += dy, x0 += sx;
      if (e2 <= dx) err += dx, y0 += sy;
    }
  }
}

}  // namespace

void paintPolyline(QImage& image, const QPolygonF& points, QColor colour, QRect clip,
                   int penWidth) {
  clip &= image.rect();
  if (clip.isEmpty() || points.size() < 2) return;
  const QRgb rgb = colour.rgba();
  uchar* bits = image.bits();
  const qsizetype stride = image.bytesPerLine();
  if (penWidth <= 1) {
    walkPolyline(points, clip,
                 [&](int x, int y) { reinterpret_cast<QRgb*>(bits + y * stride)[x] = rgb; });
    return;
  }
  // A wider pen is a square around each pixel of the line, kept inside the clip.
  const int back = (penWidth - 1) / 2;
  walkPolyline(points, clip, [&](int x, int y) {
    const int x0 = std::max(clip.left(), x - back);
    const int x1 = std::min(clip.right(), x - back + penWidth - 1);
    const int y0 = std::max(clip.top(), y - back);
    const int y1 = std::min(clip.bottom(), y - back + penWidth - 1);
    for (int yy = y0; yy <= y1; ++yy) {
      QRgb* row = reinterpret_cast<QRgb*>(bits + yy * stride);
      for (int xx = x0; xx <= x1; ++xx) row[xx] = rgb;
    }
  });
}

void paintRubberBand(QPainter& p, QSize size, const PlotWindow& w, PlotPoint a, PlotPoint b,
                     Qt::PenStyle style) {
  p.save();
  p.setPen(QPen(kPlotFrame, 0, style));
  const QPointF pa = toPixels(w, size, a);
  const QPointF pb = toPixels(w, size, b);
  p.drawLine(pa, QPointF(pb.x(), pa.y()));
  p.drawLine(pb, QPointF(pa.x(), pb.y()));
  p.drawLine(pa, QPointF(pa.x(), pb.y()));
  p.drawLine(QPointF(pb.x(), pa.y()), pb);
  p.restore();
}

}  // namespace kestrune
