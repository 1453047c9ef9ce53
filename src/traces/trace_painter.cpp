#include "traces/trace_painter.h"

#include <QFontMetrics>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <vector>

namespace kestrune {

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
    if (paintsDirectly(p, c.colour)) {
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

}  // namespace kestrune
