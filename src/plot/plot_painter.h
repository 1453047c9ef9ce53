#pragma once
// Painting a plot area like an oscilloscope's screen: dark background, a faint grid at the ten
// divisions, the white frame and bright curves written straight into a 32-bit image. Shared by
// every window that plots (the trace view, the current step response) and the benchmarks.

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <QSize>
#include <cstdint>
#include <vector>

#include "common/plot_window.h"

namespace kestrune {

inline const QColor kPlotBackground{12, 16, 20};
inline const QColor kPlotGrid{48, 56, 64};
inline const QColor kPlotFrame{255, 255, 255};

// Pixel column (row) of grid line i of 0..10 on a surface `extent` pixels wide (high): 0 and 10
// are the frame's edges, the others the faint division lines. The axis labels are centred on
// these same positions.
int gridLine(int extent, int i);
// The surface inside the white frame, where curves may draw.
QRect plotInterior(QSize size);

// Maps plot coordinates of `window` onto a surface of `size` pixels. Inline: every point of
// every curve passes through it on each drawing.
inline QPointF toPixels(const PlotWindow& w, QSize size, PlotPoint p) {
  return {(p.x - w.left) / w.width * size.width(), (p.y - w.top) / w.height * size.height()};
}
PlotPoint fromPixels(const PlotWindow& window, QSize size, QPointF px);

// True when `painter` paints on a 32-bit image without clipping or transformation, so an opaque
// `colour` can be written into the pixels directly instead of through QPainter.
bool paintsDirectly(const QPainter& painter, QColor colour);

// What a drawing covered of the picture under it: each pixel it wrote with the value it had, and
// each rectangle it painted with the pixels that were there. Taken off again, last first, it
// leaves the picture as it was before the drawing, so the next drawing over the same
// background writes only what the curves cover instead of the whole frame; and only those
// pixels differ between the two pictures.
class CoveredPixels {
 public:
  struct Pixel {
    uint16_t x, y;
    QRgb was;
  };

  // Starts over on `image`, a 32-bit image about to be drawn on.
  void begin(const QImage& image);
  // The pixel (x, y), at `at` in the image begun on, is about to be written.
  void keep(const QRgb* at, int x, int y) { pixels_.push_back({uint16_t(x), uint16_t(y), *at}); }
  // `r` of the image is about to be painted.
  void keep(const QImage& image, const QRect& r);
  // What the drawing covers cannot be told (it was painted smoothed, say): nothing to take off,
  // the next drawing paints the whole frame.
  void keepAll() { whole_ = true; }
  bool coversAll() const { return whole_; }
  // Puts back what was kept into `image`, the image begun on or a copy of it as the drawing
  // left it; false, and nothing done, when that cannot be done.
  bool takeOff(QImage& image) const;
  const std::vector<Pixel>& pixels() const { return pixels_; }
  std::vector<QRect> rects() const;

 private:
  struct Patch {
    QRect rect;
    QImage under;
    size_t pixelsBefore;  // the pixels kept before this patch
  };
  QSize size_;
  QImage::Format format_ = QImage::Format_Invalid;
  bool whole_ = true;
  std::vector<Pixel> pixels_;
  std::vector<Patch> patches_;
};

// Background, grid and frame.
void paintPlotFrame(QPainter& painter, QSize size);
// One aliased polyline written straight into a 32-bit image, clipped to `clip`: one pixel wide,
// or `penWidth` pixels as a square pen. Non-finite points break the line. `covered`, begun on
// `image`, keeps each pixel before it is written.
void paintPolyline(QImage& image, const QPolygonF& points, QColor colour, QRect clip,
                   int penWidth = 1, CoveredPixels* covered = nullptr);
// The rectangle being dragged, drawn with the frame's lines.
void paintRubberBand(QPainter& painter, QSize size, const PlotWindow& window, PlotPoint from,
                     PlotPoint to, Qt::PenStyle style = Qt::SolidLine);

}  // namespace kestrune
