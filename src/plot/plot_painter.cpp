#include "plot/plot_painter.h"

#include <algorithm>
#include <cmath>
#include <limits>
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

PlotPoint fromPixels(const PlotWindow& w, QSize size, QPointF px) {
  const double x = w.left + px.x() / std::max(1, size.width()) * w.width;
  const double y = w.top + px.y() / std::max(1, size.height()) * w.height;
  return {x, y};
}

namespace {

bool inside(QPointF p, const QRectF& r) {
  return p.x() >= r.left() && p.x() <= r.right() && p.y() >= r.top() && p.y() <= r.bottom();
}

// Liang-Barsky: cuts the segment a-b down to the part inside `r`; false when nothing is left.
bool clipSegment(QPointF& a, QPointF& b, const QRectF& r) {
  // Nearly every segment of a curve lies wholly inside: kept as it is, without the divisions.
  // A point that is not a number or infinite is never inside.
  if (inside(a, r) && inside(b, r)) return true;
  if (!std::isfinite(a.x()) || !std::isfinite(a.y()) || !std::isfinite(b.x()) ||
      !std::isfinite(b.y()))
    return false;
  // A curve off the view passes wholly beside one edge: nothing to cut, no divisions.
  if ((a.x() < r.left() && b.x() < r.left()) || (a.x() > r.right() && b.x() > r.right()) ||
      (a.y() < r.top() && b.y() < r.top()) || (a.y() > r.bottom() && b.y() > r.bottom()))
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
  std::vector<const std::vector<QRgb>*> rows(h, &plain);
  for (int i = 1; i < 10; ++i) rows[gridLine(h, i)] = &across;
  rows[0] = rows[h - 1] = &edge;
  uchar* bits = image.bits();
  for (int y = 0; y < h; ++y)
    std::copy(rows[y]->begin(), rows[y]->end(),
              reinterpret_cast<QRgb*>(bits + y * image.bytesPerLine()));
}

}  // namespace

void CoveredPixels::begin(const QImage& image) {
  size_ = image.size();
  format_ = image.format();
  // The pixels are kept by their place in 16 bits.
  whole_ = image.depth() != 32 || size_.width() > 65535 || size_.height() > 65535;
  pixels_.clear();
  patches_.clear();
}

void CoveredPixels::keep(const QImage& image, const QRect& r) {
  const QRect in = r & QRect(QPoint(0, 0), size_);
  if (!in.isEmpty()) patches_.push_back({in, image.copy(in), pixels_.size()});
}

std::vector<QRect> CoveredPixels::rects() const {
  std::vector<QRect> out;
  for (const Patch& p : patches_) out.push_back(p.rect);
  return out;
}

bool CoveredPixels::takeOff(QImage& image) const {
  if (whole_ || image.size() != size_ || image.format() != format_) return false;
  uchar* bits = image.bits();
  const qsizetype stride = image.bytesPerLine();
  auto putBack = [&](size_t from, size_t to) {
    for (size_t i = to; i-- > from;) {
      const Pixel& px = pixels_[i];
      reinterpret_cast<QRgb*>(bits + px.y * stride)[px.x] = px.was;
    }
  };
  size_t end = pixels_.size();
  for (auto patch = patches_.rbegin(); patch != patches_.rend(); ++patch) {
    putBack(patch->pixelsBefore, end);
    end = patch->pixelsBefore;
    const QRect& r = patch->rect;
    for (int y = 0; y < r.height(); ++y)
      std::copy_n(reinterpret_cast<const QRgb*>(patch->under.constScanLine(y)), r.width(),
                  reinterpret_cast<QRgb*>(bits + (r.top() + y) * stride) + r.left());
  }
  putBack(0, end);
  return true;
}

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

// The clipped segments of a polyline in whole pixels; `segment` gets both ends of each.
template <typename Segment>
void clippedSegments(const QPolygonF& points, QRect clip, Segment segment) {
  // Pixel (x, y) covers [x, x + 1), as QPainter's aliased lines count it.
  const QRectF bounds(clip.left(), clip.top(), clip.width() - 1e-6, clip.height() - 1e-6);
  // The clip lies in the image, so `lo` is never negative and cutting off the fraction rounds
  // down wherever the result is not clamped.
  auto pixel = [&](double v, int lo, int hi) { return std::clamp(int(v), lo, hi); };
  for (qsizetype i = 0; i + 1 < points.size(); ++i) {
    QPointF a = points[i], b = points[i + 1];
    if (!clipSegment(a, b, bounds)) continue;
    segment(
        QPoint(pixel(a.x(), clip.left(), clip.right()), pixel(a.y(), clip.top(), clip.bottom())),
        QPoint(pixel(b.x(), clip.left(), clip.right()), pixel(b.y(), clip.top(), clip.bottom())));
  }
}

// Bresenham from a to b; `put` writes the pixels of one point of the line.
template <typename Put>
void walkSegment(QPoint a, QPoint b, Put put) {
  int x0 = a.x(), y0 = a.y();
  const int x1 = b.x(), y1 = b.y();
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

// The same steps for a one-pixel line, walking a pointer through the image instead of working
// out each pixel's address: most of a curve's cost is in this loop. `keep` sees each pixel
// before it is written. A segment that starts where the last one ended leaves out its first
// pixel, written already.
template <typename Keep>
void writeSegment(QRgb* origin, qsizetype stride, QPoint a, QPoint b, QRgb rgb, bool fromSecond,
                  Keep keep) {
  const int dx = std::abs(b.x() - a.x()), dy = -std::abs(b.y() - a.y());
  const int sx = a.x() < b.x() ? 1 : -1, sy = a.y() < b.y() ? 1 : -1;
  const qsizetype stepY = sy * stride;
  QRgb* at = origin + a.y() * stride + a.x();
  int x = a.x(), y = a.y();
  // Each step moves along the longer axis, so the line has that many steps and one pixel more.
  int steps = std::max(dx, -dy), err = dx + dy;
  auto step = [&] {
    const int e2 = 2 * err;
    if (e2 >= dy) err += dy, at += sx, x += sx;
    if (e2 <= dx) err += dx, at += stepY, y += sy;
  };
  if (fromSecond) {
    if (steps == 0) return;
    step();
    --steps;
  }
  for (;; --steps) {
    keep(at, x, y);
    *at = rgb;
    if (steps == 0) break;
    step();
  }
}

// A polyline drawn with a square pen `pen` pixels wide. Each step of the line moves the square
// by one pixel, so past the first square of a segment only the column and the row it moves into
// are new: the same pixels for a fraction of the writes. `keep` sees each pixel before it is
// written.
template <typename Keep>
void writeWideLine(uchar* bits, qsizetype stride, const QPolygonF& points, QRect clip, int pen,
                   QRgb rgb, Keep keep) {
  const int back = (pen - 1) / 2, front = pen - 1 - back;
  const int left = clip.left(), right = clip.right(), top = clip.top(), bottom = clip.bottom();
  auto column = [&](int x, int y0, int y1) {
    if (x < left || x > right) return;
    y0 = std::max(y0, top), y1 = std::min(y1, bottom);
    for (int y = y0; y <= y1; ++y) {
      QRgb* at = reinterpret_cast<QRgb*>(bits + y * stride) + x;
      keep(at, x, y);
      *at = rgb;
    }
  };
  auto row = [&](int y, int x0, int x1) {
    if (y < top || y > bottom) return;
    x0 = std::max(x0, left), x1 = std::min(x1, right);
    QRgb* line = reinterpret_cast<QRgb*>(bits + y * stride);
    for (int x = x0; x <= x1; ++x) {
      keep(line + x, x, y);
      line[x] = rgb;
    }
  };
  int lastX = std::numeric_limits<int>::min() / 2, lastY = 0;
  auto square = [&](int x, int y) {
    if (std::abs(x - lastX) > 1 || std::abs(y - lastY) > 1) {
      for (int yy = y - back; yy <= y + front; ++yy) row(yy, x - back, x + front);
    } else {
      if (x != lastX) column(x > lastX ? x + front : x - back, y - back, y + front);
      if (y != lastY) row(y > lastY ? y + front : y - back, x - back, x + front);
    }
    lastX = x, lastY = y;
  };
  clippedSegments(points, clip, [&](QPoint a, QPoint b) { walkSegment(a, b, square); });
}

}  // namespace

void paintPolyline(QImage& image, const QPolygonF& points, QColor colour, QRect clip, int penWidth,
                   CoveredPixels* covered) {
  clip &= image.rect();
  if (clip.isEmpty() || points.size() < 2) return;
  const QRgb rgb = colour.rgba();
  uchar* bits = image.bits();
  const qsizetype stride = image.bytesPerLine();
  if (penWidth <= 1) {
    auto* origin = reinterpret_cast<QRgb*>(bits);
    const qsizetype pixelsPerLine = stride / qsizetype(sizeof(QRgb));
    QPoint end(-1, -1);  // where the last segment ended
    if (!covered) {
      clippedSegments(points, clip, [&](QPoint a, QPoint b) {
        writeSegment(origin, pixelsPerLine, a, b, rgb, a == end, [](const QRgb*, int, int) {});
        end = b;
      });
      return;
    }
    clippedSegments(points, clip, [&](QPoint a, QPoint b) {
      writeSegment(origin, pixelsPerLine, a, b, rgb, a == end,
                   [covered](const QRgb* at, int x, int y) { covered->keep(at, x, y); });
      end = b;
    });
    return;
  }
  // A wider pen is a square around each pixel of the line, kept inside the clip.
  if (covered)
    writeWideLine(bits, stride, points, clip, penWidth, rgb,
                  [covered](const QRgb* at, int x, int y) { covered->keep(at, x, y); });
  else
    writeWideLine(bits, stride, points, clip, penWidth, rgb, [](const QRgb*, int, int) {});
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
