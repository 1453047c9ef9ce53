#pragma once
// Painting the plot area like an oscilloscope's screen: dark background, a faint grid at the
// ten divisions, the white frame and bright curves. Used by the trace view and the benchmark.

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QSize>
#include <vector>

#include "traces/trace_axes.h"
#include "traces/trace_state.h"
#include "traces/trace_zoom.h"

namespace kestrune {

struct CurveStyle {
  Channel channel;
  QColor colour;
};

inline const QColor kPlotBackground{12, 16, 20};
inline const QColor kPlotGrid{48, 56, 64};
inline const QColor kSpectrumColour{0, 208, 0};

// Pixel column (row) of grid line i of 0..10 on a surface `extent` pixels wide (high): 0 and 10
// are the frame's edges, the others the faint division lines. The axis labels are centred on
// these same positions.
int gridLine(int extent, int i);
// The surface inside the white frame, where curves may draw.
QRect plotInterior(QSize size);

// Maps plot coordinates of `window` onto a surface of `size` pixels.
QPointF toPixels(const PlotWindow& window, QSize size, PlotPoint p);
PlotPoint fromPixels(const PlotWindow& window, QSize size, QPointF px);

// Background, grid and frame.
void paintPlotFrame(QPainter& painter, QSize size);
// The curves whose channel switch is on, in the order given: samples left .. left + width,
// clipped to the interior so that a zoomed curve never paints over the frame.
void paintTraces(QPainter& painter, QSize size, const TraceState& traces, const PlotWindow& window,
                 int left, int width, const std::vector<CurveStyle>& curves);
// One aliased, one pixel wide polyline written straight into a 32-bit image, clipped to `clip`;
// what paintTraces uses when it paints on such an image.
void paintPolyline(QImage& image, const QPolygonF& points, QColor colour, QRect clip);
// Magnitudes of bins 0..65 over x 0..layout.xSpan and y 0..layout.yTop.
void paintSpectrum(QPainter& painter, QSize size, const std::array<float, kSpectrumBins>& mags,
                   const SpectrumLayout& layout);
// The peak bin of the spectrum: a marker on the curve, a faint line down to the frequency axis
// and layout.peakText beside it, kept inside the frame.
void paintSpectrumPeak(QPainter& painter, QSize size, const SpectrumLayout& layout);
inline const QColor kPeakMarkerColour{255, 220, 64};
// The rectangle being dragged, drawn with the frame's lines.
void paintRubberBand(QPainter& painter, QSize size, const PlotWindow& window, PlotPoint from,
                     PlotPoint to);

}  // namespace kestrune
