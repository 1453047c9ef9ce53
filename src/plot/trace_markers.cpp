/*
 * Picks what the two markers stand on, then paints them over the plot. A marker's sample index
 * goes through markerX to a plot x and through toPixels to a pixel column, so the markers follow
 * the view. What they will cover goes to `covered` before anything is drawn, since it stores the
 * pixels as they are at that moment.
 */
#include "plot/trace_markers.h"

#include <cmath>

#include "plot/plot_painter.h"
#include "traces/trace_channels.h"

namespace kestrune {

MarkerSubject markerSubject(const TraceState& traces, bool spectrum) {
  if (spectrum) return {spectrumMarkerAxis(traces.traceTimeCode), {spectrumMarkerChannel(traces)}};
  const std::vector<Channel> shown = shownChannels(traces);
  return {captureMarkerAxis(traces), captureMarkerChannels(traces, shown)};
}

namespace {

void paintMarker(QPainter& p, QSize size, const PlotWindow& view, const MarkerAxis& axis,
                 const std::optional<int>& sample, const QString& letter, const QColor& colour,
                 CoveredPixels* covered) {
  if (!sample) return;
  const std::optional<double> x = markerX(axis, *sample, view);
  if (!x) return;
  const QRect inside = plotInterior(size);
  const double px = toPixels(view, size, {*x, view.top}).x();
  const QFontMetrics fm = p.fontMetrics();
  // Leaves 3 pixels either side of the centred letter. With w = 14 and an interior ending at 498,
  // a line at 490 would need 506, so the box starts at 474.
  const int w = fm.horizontalAdvance(letter) + 6;
  // The letter sits right of its line, or left of it at the right edge.
  const double left = px + w + 2 > inside.right() ? px - w - 2 : px + 2;
  const QRectF box(left, inside.top() + 2, w, fm.height());
  // The line and the box are kept a pixel wider all round, for the rounding of their edges.
  if (covered && p.device()->devType() == QInternal::Image) {
    const auto& image = *static_cast<const QImage*>(p.device());
    covered->keep(image, QRect(int(std::floor(px)) - 1, inside.top(), 3, inside.height()) & inside);
    covered->keep(image, box.toAlignedRect().adjusted(-1, -1, 1, 1) & inside);
  } else if (covered) {
    covered->keepAll();
  }
  p.setPen(QPen(colour, 1, Qt::DashLine));
  p.drawLine(QPointF(px, inside.top()), QPointF(px, inside.bottom()));
  p.fillRect(box, kPlotBackground);
  p.setPen(colour);
  p.drawText(box, Qt::AlignCenter, letter);
}

}  // namespace

void paintMarkers(QPainter& p, QSize size, const PlotWindow& view, const MarkerAxis& axis,
                  const PlotMarkers& markers, CoveredPixels* covered) {
  p.save();
  p.setClipRect(plotInterior(size));
  paintMarker(p, size, view, axis, markers.a, QStringLiteral("A"), kMarkerAColour, covered);
  // Drawn second, B lies over A where they meet; its kept pixels then include A's marks, so they
  // must be put back before A's.
  paintMarker(p, size, view, axis, markers.b, QStringLiteral("B"), kMarkerBColour, covered);
  p.restore();
}

}  // namespace kestrune
