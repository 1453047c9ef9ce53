#pragma once
// Painting a plot area like an oscilloscope's screen: dark background, a faint grid at the ten
// divisions, the white frame and bright curves written straight into a 32-bit image. Shared by
// every window that plots (the trace view, the current step response) and the benchmarks.

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <QSize>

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

// Maps plot coordinates of `window` onto a surface of `size` pixels.
QPointF toPixels(const PlotWindow& window, QSize size, PlotPoint p);
PlotPoint fromPixels(const PlotWindow& window, QSize size, QPointF px);

// True when `painter` paints on a 32-bit image without clipping or transformation, so an opaque
// `colour` can be written into the pixels directly instead of through QPainter.
bool paintsDirectly(const QPainter& painter, QColor colour);

// Background, grid and frame.
void paintPlotFrame(QPainter& painter, QSize size);
// One aliased polyline written straight into a 32-bit image, clipped to `clip`: one pixel wide,
// or `penWidth` pixels as a square pen. Non-finite points break the line.
void paintPolyline(QImage& image, const QPolygonF& points, QColor colour, QRect clip,
                   int penWidth = 1);
// The rectangle being dragged, drawn with the frame's lines.
void paintRubberBand(QPainter& painter, QSize size, const PlotWindow& window, PlotPoint from,
                     PlotPoint to, Qt::PenStyle style = Qt::SolidLine);

}  // namespace kestrune
