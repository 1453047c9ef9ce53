/*
 * Draws the live traces, the kept reference curves with their legend, and the spectrum with its
 * peak, clipped to the plot's interior. Both kinds of trace pick a sample range and pass each
 * visible channel to paintCurve, which has the pixels written directly when it can and otherwise
 * uses QPainter. Traces and legend tell `covered` what they overwrite; the spectrum functions keep
 * no such record. Later calls paint over earlier ones.
 */
#include "plot/trace_painter.h"

#include <QFontMetrics>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <vector>

namespace kestrune {

namespace {

// Samples first .. last of one curve; `line` is reused between curves.
void paintCurve(QPainter& p, QSize size, const PlotWindow& w, const PlotArray& values, int first,
                int last, QColor colour, QPolygonF& line, CoveredPixels* covered) {
  const QRect interior = plotInterior(size);
  line.resize(last - first + 1);
  for (int i = first; i <= last; ++i) line[i - first] = toPixels(w, size, {double(i), values[i]});
  // QPainter spends most of a pass blending the curves pixel by pixel; on our own image the
  // pixels are simply written.
  if (paintsDirectly(p, colour)) {
    paintPolyline(*static_cast<QImage*>(p.device()), line, colour, interior, 1, covered);
    return;
  }
  if (covered) covered->keepAll();
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setClipRect(interior);
  // Width 0 is a cosmetic pen: one pixel wide under any transformation of the painter.
  p.setPen(QPen(colour, 0));
  p.drawPolyline(line);
  p.restore();
}

struct SampleRange {
  int first, last;
};

// Both ends are inclusive and stay inside the plot array. The right end counts from the unclamped
// `left`, so left = -5 and width = 20 give 0 .. 15, not 0 .. 20. With `first` as its lower bound,
// `last` never falls below it, and paintCurve gets at least one point.
SampleRange sampleRange(int left, int width) {
  const int first = std::clamp(left, 0, kPlotPoints - 1);
  return {first, std::clamp(left + width, first, kPlotPoints - 1)};
}

}  // namespace

void paintTraces(QPainter& p, QSize size, const TraceState& t, const PlotWindow& w, int left,
                 int width, const std::vector<CurveStyle>& curves, CoveredPixels* covered) {
  const SampleRange r = sampleRange(left, width);
  QPolygonF line;
  line.reserve(r.last - r.first + 1);
  for (const CurveStyle& c : curves)
    if (t.channelOn(c.channel))
      paintCurve(p, size, w, t.plot[c.channel], r.first, r.last, c.colour, line, covered);
}

// Label and colour are left unset: until the caller fills them in, the legend skips this reference
// and its curves take dimmed live colours.
ReferenceCurves referenceOf(const TraceState& t) {
  ReferenceCurves kept;
  for (int c = 0; c < kChannels; ++c) {
    kept.shown[c] = t.channelOn(Channel(c));
    if (kept.shown[c]) kept.plot[c] = t.plot[c];
  }
  return kept;
}

// The product comes before the division because 2 / 5 alone is 0 in integers. Red 255 over the
// background's 12 gives 12 + 243 * 2 / 5 = 109.
QColor referenceColour(QColor live) {
  // Two fifths of the way from the background to the live colour: plainly the same hue, yet
  // well behind any live curve.
  auto dim = [](int background, int colour) { return background + (colour - background) * 2 / 5; };
  return QColor(dim(kPlotBackground.red(), live.red()), dim(kPlotBackground.green(), live.green()),
                dim(kPlotBackground.blue(), live.blue()));
}

// Visibility comes from `kept`, not from the live switches, so a channel turned off since then
// still shows its reference.
void paintReferenceTraces(QPainter& p, QSize size, const ReferenceCurves& kept, const PlotWindow& w,
                          int left, int width, const std::vector<CurveStyle>& curves,
                          CoveredPixels* covered) {
  const SampleRange r = sampleRange(left, width);
  QPolygonF line;
  line.reserve(r.last - r.first + 1);
  for (const CurveStyle& c : curves)
    if (kept.shown[c.channel])
      paintCurve(p, size, w, kept.plot[c.channel], r.first, r.last,
                 kept.colour.value_or(referenceColour(c.colour)), line, covered);
}

void paintReferenceLegend(QPainter& p, QSize size, const std::vector<ReferenceCurves>& kept,
                          CoveredPixels* covered) {
  std::vector<std::pair<QColor, QString>> rows;
  for (const ReferenceCurves& r : kept)
    if (!r.label.isEmpty()) rows.emplace_back(r.colour.value_or(kLegendTextColour), r.label);
  if (rows.empty()) return;
  const int more = static_cast<int>(rows.size()) - kLegendRows;
  // Two labels too many become one extra row, "+ 2 more", below the first kLegendRows. Its invalid
  // colour means that no stroke is drawn beside it.
  if (more > 0) {
    rows.resize(kLegendRows);
    rows.emplace_back(QColor(), QStringLiteral("+ %1 more").arg(more));
  }
  const QFontMetrics fm = p.fontMetrics();
  constexpr int kPad = 4, kStroke = 18;
  // Rounded advances add up to a little less than the text drawn: a pixel or two to spare.
  int textWidth = 0;
  for (const auto& row : rows)
    textWidth = std::max(textWidth, fm.horizontalAdvance(row.second) + 2);
  const QRect interior = plotInterior(size);
  // Three pads and the stroke lie in the box, two more pads keep it off the interior's sides: 5 *
  // 4 + 18 = 38, so an interior 200 wide leaves 162 for text. Longer labels are elided.
  textWidth = std::min(textWidth, interior.width() - 5 * kPad - kStroke);
  const int width = kPad * 3 + kStroke + textWidth;
  const int lineHeight = fm.height();
  const QRect box(interior.right() - kPad - width, interior.top() + kPad, width,
                  lineHeight * static_cast<int>(rows.size()) + 2 * kPad);
  // The box's frame line reaches a pixel past it.
  if (covered && p.device()->devType() == QInternal::Image)
    covered->keep(*static_cast<const QImage*>(p.device()), box.adjusted(-1, -1, 1, 1) & interior);
  else if (covered)
    covered->keepAll();
  p.save();
  p.setClipRect(interior);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(kPlotGrid);
  p.setBrush(kPlotBackground);
  p.drawRect(box);
  int y = box.top() + kPad;
  for (const auto& [colour, text] : rows) {
    const int middle = y + lineHeight / 2;
    if (colour.isValid()) {
      p.setPen(QPen(colour, 2));
      p.drawLine(box.left() + kPad, middle, box.left() + kPad + kStroke, middle);
    }
    p.setPen(kLegendTextColour);
    const QRect textRect(box.left() + 2 * kPad + kStroke, y, textWidth, lineHeight);
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
               fm.elidedText(text, Qt::ElideRight, textRect.width()));
    y += lineHeight;
  }
  p.restore();
}

void paintSpectrum(QPainter& p, QSize size, const std::array<float, kSpectrumBins>& mags,
                   const SpectrumLayout& layout) {
  // The negative height turns the y axis upward: with yTop = 10, magnitude 0 lands on the bottom
  // edge and 2.5 at (2.5 - 10) / -10 = 0.75 of the way down. toPixels divides by both spans, so
  // neither may be 0.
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
  // Must stay the same window as in paintSpectrum, or the ring leaves the curve.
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
  // Text too wide for either side keeps its beginning and is clipped at the right.
  x = std::max<double>(x, interior.left() + 2);
  // Text reaches an ascent above its baseline, so a peak near the top gets its label pushed down
  // to stay 2 pixels inside.
  const double baseline = std::max<double>(at.y() - 6, interior.top() + 2 + fm.ascent());
  p.setPen(kPeakMarkerColour);
  p.drawText(QPointF(x, baseline), layout.peakText);
  p.restore();
}

}  // namespace kestrune
