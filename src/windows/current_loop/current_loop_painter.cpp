#include "windows/current_loop/current_loop_painter.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPolygonF>
#include <algorithm>
#include <iterator>

#include "plot/plot_painter.h"
#include "windows/current_loop/current_loop_axes.h"

namespace kestrune {

namespace {

// Lengths in pixels at scale 1.
constexpr int kTick = 3;            // length of a scale's tick mark
constexpr int kLabelGap = 2;        // between a tick mark and its label
constexpr int kSampleSpacing = 56;  // the least room a time label gets
constexpr int kAmpereSpacing = 28;
constexpr int kFontPixels = 11;

QFont makeScaleFont(int scale) {
  QFont f = QGuiApplication::font();
  f.setPixelSize(kFontPixels * scale);
  return f;
}

const QFont& scaleFont(int scale) {
  static const QFont once = makeScaleFont(1), twice = makeScaleFont(2);
  return scale == 2 ? twice : once;
}

// The margin around the screen: room for the widest ampere label on the left, for the two
// rows of time labels below, for the unit above the ampere labels and for the last time label
// on the right.
struct Margins {
  int left, top, right, bottom, line;
};
Margins makeMargins(int scale) {
  const QFontMetrics fm(scaleFont(scale));
  const int labels = std::max(fm.horizontalAdvance("-00.000"), fm.horizontalAdvance("sample"));
  return Margins{labels + (kTick + 2 * kLabelGap) * scale, fm.height(),
                 fm.horizontalAdvance("000") / 2, 2 * fm.height() + (kTick + kLabelGap) * scale,
                 fm.height()};
}
const Margins& margins(int scale) {
  static const Margins once = makeMargins(1), twice = makeMargins(2);
  return scale == 2 ? twice : once;
}

PlotWindow windowOf(const StepView& v) {
  return {double(v.left), double(v.width), v.top, v.height};
}

// Segments from sample i to i + 1 for i from the view's left edge over its width. A view that
// rounding has pushed one sample past the end stops at the last sample.
QPolygonF responseLine(std::span<const float> r, const StepPlot& plot, QSize size) {
  const StepView& v = plot.view;
  const int end = std::min<int>(kStepSamples, static_cast<int>(r.size())) - 1;
  if (end < 0) return {};
  const int first = std::clamp<int>(v.left, 0, end);
  const int last = std::clamp<int>(v.left + v.width, first, end);
  QPolygonF line;
  line.reserve(last - first + 1);
  for (int i = first; i <= last; ++i)
    line << stepToPixels(v, size, {double(i), r[size_t(i)]}, plot.scale);
  return line;
}

QPolygonF levelLine(double y, const StepPlot& plot, QSize size) {
  const StepView& v = plot.view;
  return QPolygonF({stepToPixels(v, size, {double(v.left), y}, plot.scale),
                    stepToPixels(v, size, {double(v.left) + v.width, y}, plot.scale)});
}

void paintScreen(QImage& image, const StepPlot& plot, const StepAxes& axes) {
  const QSize size = image.size();
  const int s = plot.scale;
  const QRect screen = stepScreen(size, s);
  QPainter p(&image);
  p.fillRect(image.rect(), plot.margin);
  p.fillRect(screen, kStepScreenColour);
  for (const AxisTick& t : axes.amperes) {
    const int y = int(stepToPixels(plot.view, size, {0, t.value}, s).y());
    p.fillRect(QRect(screen.left(), y, screen.width(), s), kStepGridColour);
    p.fillRect(QRect(screen.left() - kTick * s, y, kTick * s, s), kStepFrameColour);
  }
  for (const AxisTick& t : axes.samples) {
    const int x = int(stepToPixels(plot.view, size, {t.value, 0}, s).x());
    p.fillRect(QRect(x, screen.top(), s, screen.height()), kStepGridColour);
    p.fillRect(QRect(x, screen.bottom() + 1, s, kTick * s), kStepFrameColour);
  }
  p.setPen(QPen(kStepFrameColour, s));
  p.setBrush(Qt::NoBrush);
  const int half = s / 2;
  p.drawRect(screen.adjusted(half, half, -1 - half, -1 - half));
}

// The ampere labels right-aligned beside their ticks, the time labels centred under theirs,
// each kept inside the margin; the units where the labels begin.
void paintScales(QImage& image, const StepPlot& plot, const StepAxes& axes) {
  const QSize size = image.size();
  const int s = plot.scale;
  const QRect screen = stepScreen(size, s);
  const Margins& m = margins(s);
  QPainter p(&image);
  p.setFont(scaleFont(s));
  p.setPen(kStepScaleTextColour);
  const int gap = kLabelGap * s;
  const int labelRight = screen.left() - kTick * s - gap;
  for (const AxisTick& t : axes.amperes) {
    const int y = int(stepToPixels(plot.view, size, {0, t.value}, s).y());
    const int top = std::clamp(y - m.line / 2, 0, screen.bottom() + 1 - m.line);
    p.drawText(QRect(0, top, labelRight, m.line), Qt::AlignRight | Qt::AlignVCenter, t.text);
  }
  p.drawText(QRect(gap, 0, labelRight, m.line), Qt::AlignLeft | Qt::AlignVCenter, "A");
  const int row = screen.bottom() + 1 + kTick * s;
  for (size_t i = 0; i < axes.samples.size(); ++i) {
    const int x = int(stepToPixels(plot.view, size, {axes.samples[i].value, 0}, s).x());
    const QString ms = i < axes.milliseconds.size() ? axes.milliseconds[i] : QString();
    const std::pair<QString, int> labels[] = {{axes.samples[i].text, row}, {ms, row + m.line}};
    for (const auto& [text, y] : labels) {
      const int w = p.fontMetrics().horizontalAdvance(text);
      const int left = std::clamp(x - w / 2, screen.left() - kTick * s, size.width() - w);
      p.drawText(QRect(left, y, w, m.line), Qt::AlignCenter, text);
    }
  }
  const QRect units(gap, row, labelRight - gap, m.line);
  p.drawText(units, Qt::AlignRight | Qt::AlignVCenter, "sample");
  p.drawText(units.translated(0, m.line), Qt::AlignRight | Qt::AlignVCenter, "ms");
}

struct LegendRow {
  QColor colour, edge;
  QString text;
};

std::vector<LegendRow> legendRows(const StepPlot& plot) {
  std::vector<LegendRow> rows;
  if (!plot.responseLabel.isEmpty())
    rows.push_back(
        {kStepResponseColour, kStepResponseEdgeColour, "Response: " + plot.responseLabel});
  const int kept = static_cast<int>(plot.kept.size());
  for (int i = 0; i < std::min(kept, kLegendKeptRows); ++i)
    rows.push_back({plot.kept[size_t(i)].colour, kStepScreenColour, plot.kept[size_t(i)].label});
  if (kept > kLegendKeptRows)
    rows.push_back(
        {kStepScreenColour, kStepScreenColour, QString("+ %1 more").arg(kept - kLegendKeptRows)});
  return rows;
}

// In the screen's top right corner, where a step's curves seldom run: a short stroke of each
// curve's colour, drawn as the curve is, and the gains it was recorded with.
void paintLegend(QImage& image, const StepPlot& plot) {
  const std::vector<LegendRow> rows = legendRows(plot);
  if (rows.empty()) return;
  const int s = plot.scale;
  QPainter p(&image);
  p.setFont(scaleFont(s));
  const QFontMetrics fm = p.fontMetrics();
  const int stroke = 18 * s, pad = 4 * s;
  int textWidth = 0;
  for (const LegendRow& row : rows) textWidth = std::max(textWidth, fm.horizontalAdvance(row.text));
  const QRect screen = stepScreen(image.size(), s);
  const QSize box(pad * 3 + stroke + textWidth, pad * 2 + fm.height() * int(rows.size()));
  const QRect frame(QPoint(screen.right() - pad - box.width(), screen.top() + pad + s), box);
  p.fillRect(frame, kStepScreenColour);
  p.setPen(QPen(kStepGridColour, s));
  p.drawRect(frame.adjusted(0, 0, -1, -1));
  p.setPen(kStepScaleTextColour);
  for (size_t i = 0; i < rows.size(); ++i) {
    const int y = frame.top() + pad + int(i) * fm.height();
    const int mid = y + fm.height() / 2;
    p.fillRect(QRect(frame.left() + pad, mid - 2 * s, stroke, 4 * s), rows[i].edge);
    p.fillRect(QRect(frame.left() + pad, mid - s, stroke, 2 * s), rows[i].colour);
    p.drawText(QRect(frame.left() + 2 * pad + stroke, y, textWidth, fm.height()),
               Qt::AlignLeft | Qt::AlignVCenter, rows[i].text);
  }
}

// A marker: a vertical line over the screen's height at its sample, its letter in a small
// box at the top, beside the other marker's when both stand on one sample.
void paintMarker(QImage& image, const StepPlot& plot, int sample, const QString& letter,
                 const QColor& colour, int slot) {
  const StepView& v = plot.view;
  if (sample < v.left || sample > v.left + v.width) return;
  const int s = plot.scale;
  const QRect screen = stepScreen(image.size(), s);
  const int x = int(stepToPixels(v, image.size(), {double(sample), 0}, s).x());
  QPainter p(&image);
  p.fillRect(QRect(x, screen.top() + s, s, screen.height() - 2 * s), colour);
  p.setFont(scaleFont(s));
  const QFontMetrics fm = p.fontMetrics();
  const QSize box(fm.horizontalAdvance(letter) + 4 * s, fm.height());
  int left = x + s + slot * box.width();
  if (left + box.width() > screen.right()) left = x - box.width() * (1 + slot);
  const QRect label(QPoint(left, screen.top() + s), box);
  p.fillRect(label, colour);
  p.setPen(kStepScreenColour);
  p.drawText(label, Qt::AlignCenter, letter);
}

void paintMarkers(QImage& image, const StepPlot& plot) {
  if (plot.markerA) paintMarker(image, plot, *plot.markerA, "A", kMarkerAColour, 0);
  const int slot = plot.markerA && plot.markerB && *plot.markerA == *plot.markerB ? 1 : 0;
  if (plot.markerB) paintMarker(image, plot, *plot.markerB, "B", kMarkerBColour, slot);
}

}  // namespace

QColor keptRunColour(int run) {
  static const QColor colours[] = {kStepReferenceColour, {214, 150, 80},  {150, 120, 200},
                                   {80, 170, 200},       {200, 120, 140}, {150, 160, 80},
                                   {110, 140, 220},      {180, 140, 100}};
  constexpr int count = static_cast<int>(std::size(colours));
  return colours[((run - 1) % count + count) % count];
}

QRect stepScreen(QSize size, int scale) {
  const Margins& m = margins(scale);
  return QRect(m.left, m.top, std::max(2, size.width() - m.left - m.right),
               std::max(2, size.height() - m.top - m.bottom));
}

QPointF stepToPixels(const StepView& view, QSize size, PlotPoint p, int scale) {
  const QRect screen = stepScreen(size, scale);
  return toPixels(windowOf(view), screen.size(), p) + screen.topLeft();
}

PlotPoint stepFromPixels(const StepView& view, QSize size, QPointF px) {
  const QRect screen = stepScreen(size);
  const QPointF inside(std::clamp<double>(px.x(), screen.left(), screen.left() + screen.width()),
                       std::clamp<double>(px.y(), screen.top(), screen.top() + screen.height()));
  return fromPixels(windowOf(view), screen.size(), inside - screen.topLeft());
}

void paintStepResponse(QImage& image, const StepPlot& plot) {
  const QSize size = image.size();
  const int s = plot.scale;
  const QRect screen = stepScreen(size, s);
  const StepAxes axes =
      plot.response ? stepAxes(plot.view, plot.samplePeriodMs,
                               std::max(2, screen.height() / (kAmpereSpacing * s)),
                               std::max(2, screen.width() / (kSampleSpacing * s)), plot.separator)
                    : StepAxes{};
  paintScreen(image, plot, axes);
  if (!plot.response) return;
  paintScales(image, plot, axes);
  const QRect interior = screen.adjusted(s, s, -s, -s);
  for (const KeptCurve& k : plot.kept)
    paintPolyline(image, responseLine(k.samples, plot, size), k.colour, interior, s);
  const QPolygonF response = responseLine(*plot.response, plot, size);
  paintPolyline(image, response, kStepResponseEdgeColour, interior, (plot.lineWidth + 2) * s);
  paintPolyline(image, response, kStepResponseColour, interior, plot.lineWidth * s);
  paintPolyline(image, levelLine(0, plot, size), kZeroLineColour, interior, s);
  paintPolyline(image, levelLine(plot.testCurrent, plot, size), kTestCurrentLineColour, interior,
                s);
  paintMarkers(image, plot);
  paintLegend(image, plot);
}

void paintDragRectangle(QPainter& p, QSize size, const StepView& view, PlotPoint from,
                        PlotPoint to) {
  p.save();
  p.setPen(QPen(kDragRectangleColour, 1, Qt::DotLine));
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRectF(stepToPixels(view, size, from), stepToPixels(view, size, to)).normalized());
  p.restore();
}

}  // namespace kestrune
