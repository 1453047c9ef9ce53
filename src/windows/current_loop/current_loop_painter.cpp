#include "windows/current_loop/current_loop_painter.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPolygonF>
#include <algorithm>

#include "plot/plot_painter.h"
#include "windows/current_loop/current_loop_axes.h"

namespace kestrune {

namespace {

constexpr int kTick = 3;            // length of a scale's tick mark, in pixels
constexpr int kLabelGap = 2;        // between a tick mark and its label
constexpr int kSampleSpacing = 56;  // the least room a time label gets, in pixels
constexpr int kAmpereSpacing = 28;

const QFont& scaleFont() {
  static const QFont font = [] {
    QFont f = QGuiApplication::font();
    f.setPixelSize(11);
    return f;
  }();
  return font;
}

// The margin around the screen: room for the widest ampere label on the left, for the two
// rows of time labels below, for the unit above the ampere labels and for the last time label
// on the right.
struct Margins {
  int left, top, right, bottom, line;
};
const Margins& margins() {
  static const Margins m = [] {
    const QFontMetrics fm(scaleFont());
    const int labels = std::max(fm.horizontalAdvance("-00.000"), fm.horizontalAdvance("sample"));
    return Margins{labels + kTick + 2 * kLabelGap, fm.height(), fm.horizontalAdvance("000") / 2,
                   2 * fm.height() + kTick + kLabelGap, fm.height()};
  }();
  return m;
}

PlotWindow windowOf(const StepView& v) {
  return {double(v.left), double(v.width), v.top, v.height};
}

// Segments from sample i to i + 1 for i from the view's left edge over its width. A view that
// rounding has pushed one sample past the end stops at the last sample.
QPolygonF responseLine(const StepResponse& r, const StepView& v, QSize size) {
  const int first = std::clamp<int>(v.left, 0, kStepSamples - 1);
  const int last = std::clamp<int>(v.left + v.width, first, kStepSamples - 1);
  QPolygonF line;
  line.reserve(last - first + 1);
  for (int i = first; i <= last; ++i) line << stepToPixels(v, size, {double(i), r[i]});
  return line;
}

QPolygonF levelLine(double y, const StepView& v, QSize size) {
  return QPolygonF({stepToPixels(v, size, {double(v.left), y}),
                    stepToPixels(v, size, {double(v.left) + v.width, y})});
}

void paintScreen(QImage& image, const StepPlot& plot, const StepAxes& axes) {
  const QSize size = image.size();
  const QRect screen = stepScreen(size);
  QPainter p(&image);
  p.fillRect(image.rect(), plot.margin);
  p.fillRect(screen, kStepScreenColour);
  for (const AxisTick& t : axes.amperes) {
    const int y = int(stepToPixels(plot.view, size, {0, t.value}).y());
    p.fillRect(QRect(screen.left(), y, screen.width(), 1), kStepGridColour);
    p.fillRect(QRect(screen.left() - kTick, y, kTick, 1), kStepFrameColour);
  }
  for (const AxisTick& t : axes.samples) {
    const int x = int(stepToPixels(plot.view, size, {t.value, 0}).x());
    p.fillRect(QRect(x, screen.top(), 1, screen.height()), kStepGridColour);
    p.fillRect(QRect(x, screen.bottom() + 1, 1, kTick), kStepFrameColour);
  }
  p.setPen(kStepFrameColour);
  p.drawRect(screen.adjusted(0, 0, -1, -1));
}

// The ampere labels right-aligned beside their ticks, the time labels centred under theirs,
// each kept inside the margin; the units where the labels begin.
void paintScales(QImage& image, const StepPlot& plot, const StepAxes& axes) {
  const QSize size = image.size();
  const QRect screen = stepScreen(size);
  const Margins& m = margins();
  QPainter p(&image);
  p.setFont(scaleFont());
  p.setPen(kStepScaleTextColour);
  const int labelRight = screen.left() - kTick - kLabelGap;
  for (const AxisTick& t : axes.amperes) {
    const int y = int(stepToPixels(plot.view, size, {0, t.value}).y());
    const int top = std::clamp(y - m.line / 2, 0, screen.bottom() + 1 - m.line);
    p.drawText(QRect(0, top, labelRight, m.line), Qt::AlignRight | Qt::AlignVCenter, t.text);
  }
  p.drawText(QRect(kLabelGap, 0, labelRight, m.line), Qt::AlignLeft | Qt::AlignVCenter, "A");
  const int row = screen.bottom() + 1 + kTick;
  for (size_t i = 0; i < axes.samples.size(); ++i) {
    const int x = int(stepToPixels(plot.view, size, {axes.samples[i].value, 0}).x());
    const QString ms = i < axes.milliseconds.size() ? axes.milliseconds[i] : QString();
    const std::pair<QString, int> labels[] = {{axes.samples[i].text, row}, {ms, row + m.line}};
    for (const auto& [text, y] : labels) {
      const int w = p.fontMetrics().horizontalAdvance(text);
      const int left = std::clamp(x - w / 2, screen.left() - kTick, size.width() - w);
      p.drawText(QRect(left, y, w, m.line), Qt::AlignCenter, text);
    }
  }
  const QRect units(kLabelGap, row, labelRight - kLabelGap, m.line);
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
  if (plot.reference && !plot.referenceLabel.isEmpty())
    rows.push_back({kStepReferenceColour, kStepScreenColour, "Reference: " + plot.referenceLabel});
  return rows;
}

// In the screen's top right corner, where a step's curves seldom run: a short stroke of each
// curve's colour, drawn as the curve is, and the gains it was recorded with.
void paintLegend(QImage& image, const StepPlot& plot) {
  const std::vector<LegendRow> rows = legendRows(plot);
  if (rows.empty()) return;
  QPainter p(&image);
  p.setFont(scaleFont());
  const QFontMetrics fm = p.fontMetrics();
  constexpr int kStroke = 18, kPad = 4;
  int textWidth = 0;
  for (const LegendRow& row : rows) textWidth = std::max(textWidth, fm.horizontalAdvance(row.text));
  const QRect screen = stepScreen(image.size());
  const QSize box(kPad * 3 + kStroke + textWidth, kPad * 2 + fm.height() * int(rows.size()));
  const QRect frame(QPoint(screen.right() - kPad - box.width(), screen.top() + kPad + 1), box);
  p.fillRect(frame, kStepScreenColour);
  p.setPen(kStepGridColour);
  p.drawRect(frame.adjusted(0, 0, -1, -1));
  p.setPen(kStepScaleTextColour);
  for (size_t i = 0; i < rows.size(); ++i) {
    const int y = frame.top() + kPad + int(i) * fm.height();
    const int mid = y + fm.height() / 2;
    p.fillRect(QRect(frame.left() + kPad, mid - 2, kStroke, 4), rows[i].edge);
    p.fillRect(QRect(frame.left() + kPad, mid - 1, kStroke, 2), rows[i].colour);
    p.drawText(QRect(frame.left() + 2 * kPad + kStroke, y, textWidth, fm.height()),
               Qt::AlignLeft | Qt::AlignVCenter, rows[i].text);
  }
}

}  // namespace

QRect stepScreen(QSize size) {
  const Margins& m = margins();
  return QRect(m.left, m.top, std::max(2, size.width() - m.left - m.right),
               std::max(2, size.height() - m.top - m.bottom));
}

QPointF stepToPixels(const StepView& view, QSize size, PlotPoint p) {
  const QRect screen = stepScreen(size);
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
  const QRect screen = stepScreen(size);
  const StepAxes axes =
      plot.response
          ? stepAxes(plot.view, plot.samplePeriodMs, std::max(2, screen.height() / kAmpereSpacing),
                     std::max(2, screen.width() / kSampleSpacing), plot.separator)
          : StepAxes{};
  paintScreen(image, plot, axes);
  if (!plot.response) return;
  paintScales(image, plot, axes);
  const QRect interior = screen.adjusted(1, 1, -1, -1);
  if (plot.reference)
    paintPolyline(image, responseLine(*plot.reference, plot.view, size), kStepReferenceColour,
                  interior);
  const QPolygonF response = responseLine(*plot.response, plot.view, size);
  paintPolyline(image, response, kStepResponseEdgeColour, interior, plot.lineWidth + 2);
  paintPolyline(image, response, kStepResponseColour, interior, plot.lineWidth);
  paintPolyline(image, levelLine(0, plot.view, size), kZeroLineColour, interior);
  paintPolyline(image, levelLine(plot.testCurrent, plot.view, size), kTestCurrentLineColour,
                interior);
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
