#include "windows/current_loop/current_loop_painter.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPolygonF>
#include <algorithm>
#include <iterator>
#include <optional>
#include <vector>

#include "plot/plot_painter.h"
#include "windows/current_loop/current_loop_axes.h"
#include "windows/current_loop/current_loop_legend.h"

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

// The margin around the screen: room for the widest ampere label on the left, for the two
// rows of time labels below, for the unit above the ampere labels and for the last time label
// on the right.
struct Margins {
  int left, top, right, bottom, line;
};
// Between the name of a row of time labels and the row's first label.
int rowNameGap(const QFontMetrics& fm) {
  return fm.horizontalAdvance(QStringLiteral("  "));
}

Margins makeMargins(int scale) {
  const QFontMetrics fm(stepScaleFont(scale));
  // The time labels start at the tick mark's length left of the screen, the row names a gap
  // further left, and a label gap in from the margin's edge.
  const int rowName = fm.horizontalAdvance("sample") + rowNameGap(fm) - kLabelGap * scale;
  const int labels = std::max(fm.horizontalAdvance("-00.000"), rowName);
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
  // stepToPixels for every sample, with the screen worked out once.
  const QRect screen = stepScreen(size, plot.scale);
  const PlotWindow w = windowOf(v);
  QPolygonF line(last - first + 1);
  for (int i = first; i <= last; ++i)
    line[i - first] = toPixels(w, screen.size(), {double(i), r[size_t(i)]}) + screen.topLeft();
  return line;
}

QPolygonF levelLine(double y, const StepPlot& plot, QSize size) {
  const StepView& v = plot.view;
  return QPolygonF({stepToPixels(v, size, {double(v.left), y}, plot.scale),
                    stepToPixels(v, size, {double(v.left) + v.width, y}, plot.scale)});
}

// The margin around the screen.
void fillMargin(QImage& image, const QRect& screen, const QColor& margin) {
  const QRect all = image.rect();
  QPainter p(&image);
  p.fillRect(QRect(all.left(), all.top(), all.width(), screen.top()), margin);
  p.fillRect(QRect(QPoint(all.left(), screen.bottom() + 1), all.bottomRight()), margin);
  p.fillRect(QRect(all.left(), screen.top(), screen.left(), screen.height()), margin);
  p.fillRect(QRect(QPoint(screen.right() + 1, screen.top()), QPoint(all.right(), screen.bottom())),
             margin);
}

// The first pixel row of each ampere tick's grid line and the first pixel column of each sample
// tick's; a line is `scale` pixels thick.
struct GridLines {
  std::vector<int> rows, columns;
};

GridLines gridLines(QSize size, const StepPlot& plot, const StepAxes& axes) {
  GridLines g;
  for (const AxisTick& t : axes.amperes)
    g.rows.push_back(int(stepToPixels(plot.view, size, {0, t.value}, plot.scale).y()));
  for (const AxisTick& t : axes.samples)
    g.columns.push_back(int(stepToPixels(plot.view, size, {t.value, 0}, plot.scale).x()));
  return g;
}

// The screen's colour crossed by the grid lines, written row by row from two patterns (a row of
// the screen's colour with the grid's columns, a row of the grid's colour): the same pixels as
// filling the screen and then each line, at the cost of one fill.
void writeScreen(QImage& image, const QRect& screen, const GridLines& g, int scale) {
  std::vector<QRgb> plain(size_t(screen.width()), kStepScreenColour.rgba());
  const std::vector<QRgb> across(size_t(screen.width()), kStepGridColour.rgba());
  for (int x : g.columns)
    for (int c = x; c < x + scale; ++c)
      if (c >= screen.left() && c <= screen.right()) plain[size_t(c - screen.left())] = across[0];
  std::vector<const std::vector<QRgb>*> rows(size_t(screen.height()), &plain);
  for (int y : g.rows)
    for (int r = y; r < y + scale; ++r)
      if (r >= screen.top() && r <= screen.bottom()) rows[size_t(r - screen.top())] = &across;
  uchar* bits = image.bits();
  for (int y = screen.top(); y <= screen.bottom(); ++y)
    std::copy(rows[size_t(y - screen.top())]->begin(), rows[size_t(y - screen.top())]->end(),
              reinterpret_cast<QRgb*>(bits + y * image.bytesPerLine()) + screen.left());
}

// The screen with its grid, the scales' tick marks in the margin and the frame. A grid line on
// the view's very edge reaches just outside the screen; that part and the ticks are painted in
// the order in which the bottom ticks cover the bottom line.
void paintScreen(QImage& image, const StepPlot& plot, const StepAxes& axes) {
  const QSize size = image.size();
  const int s = plot.scale;
  const QRect screen = stepScreen(size, s);
  const GridLines g = gridLines(size, plot, axes);
  writeScreen(image, screen, g, s);
  QPainter p(&image);
  for (int y : g.rows) {
    for (int r = y; r < y + s; ++r)
      if (r < screen.top() || r > screen.bottom())
        p.fillRect(QRect(screen.left(), r, screen.width(), 1), kStepGridColour);
    p.fillRect(QRect(screen.left() - kTick * s, y, kTick * s, s), kStepFrameColour);
  }
  for (int x : g.columns) {
    for (int c = x; c < x + s; ++c)
      if (c < screen.left() || c > screen.right())
        p.fillRect(QRect(c, screen.top(), 1, screen.height()), kStepGridColour);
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
  p.setFont(stepScaleFont(s));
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
  // Each row's name ends a gap before the row's first label.
  int nameRight[2] = {labelRight, labelRight};
  for (size_t i = 0; i < axes.samples.size(); ++i) {
    const int x = int(stepToPixels(plot.view, size, {axes.samples[i].value, 0}, s).x());
    const QString ms = i < axes.milliseconds.size() ? axes.milliseconds[i] : QString();
    const QString texts[] = {axes.samples[i].text, ms};
    for (int r = 0; r < 2; ++r) {
      const int w = p.fontMetrics().horizontalAdvance(texts[r]);
      const int left = std::clamp(x - w / 2, screen.left() - kTick * s, size.width() - w);
      p.drawText(QRect(left, row + r * m.line, w, m.line), Qt::AlignCenter, texts[r]);
      if (i == 0) nameRight[r] = std::min(labelRight, left - rowNameGap(p.fontMetrics()));
    }
  }
  const char* const names[] = {"sample", "ms"};
  for (int r = 0; r < 2; ++r)
    p.drawText(QRect(0, row + r * m.line, nameRight[r], m.line), Qt::AlignRight | Qt::AlignVCenter,
               names[r]);
}

// The box of a marker's letter at the top of the screen, beside the other marker's when both
// stand on one sample; empty for a marker outside the view.
QRect markerLabel(QSize size, const StepPlot& plot, int sample, const QString& letter, int slot) {
  const StepView& v = plot.view;
  if (sample < v.left || sample > v.left + v.width) return {};
  const int s = plot.scale;
  const QRect screen = stepScreen(size, s);
  const int x = int(stepToPixels(v, size, {double(sample), 0}, s).x());
  const QFontMetrics fm(stepScaleFont(s));
  const QSize box(fm.horizontalAdvance(letter) + 4 * s, fm.height());
  int left = x + s + slot * box.width();
  if (left + box.width() > screen.right()) left = x - box.width() * (1 + slot);
  return QRect(QPoint(left, screen.top() + s), box);
}

struct MarkerMark {
  std::optional<int> sample;
  QString letter;
  QColor colour;
  int slot;
};

std::vector<MarkerMark> markerMarks(const StepPlot& plot) {
  const int slot = plot.markerA && plot.markerB && *plot.markerA == *plot.markerB ? 1 : 0;
  return {{plot.markerA, "A", kMarkerAColour, 0}, {plot.markerB, "B", kMarkerBColour, slot}};
}

// A marker: a vertical line over the screen's height at its sample, its letter in its box.
void paintMarkers(QImage& image, const StepPlot& plot, CoveredPixels& covered) {
  const int s = plot.scale;
  const QRect screen = stepScreen(image.size(), s);
  for (const MarkerMark& m : markerMarks(plot)) {
    if (!m.sample) continue;
    const QRect label = markerLabel(image.size(), plot, *m.sample, m.letter, m.slot);
    if (label.isEmpty()) continue;
    const int x = int(stepToPixels(plot.view, image.size(), {double(*m.sample), 0}, s).x());
    const QRect line(x, screen.top() + s, s, screen.height() - 2 * s);
    // The letter's edges are smoothed a pixel or two past its box.
    covered.keep(image, line);
    covered.keep(image, label.adjusted(-2, -2, 2, 2));
    QPainter p(&image);
    p.fillRect(line, m.colour);
    p.setFont(stepScaleFont(s));
    p.fillRect(label, m.colour);
    p.setPen(kStepScreenColour);
    p.drawText(label, Qt::AlignCenter, m.letter);
  }
}

// True when everything a frame draws over its screen (legend, marker letters) stays on it, so
// that the margin around it is the background's alone.
bool staysOnScreen(QSize size, const StepPlot& plot, const QRect& legend) {
  const QRect screen = stepScreen(size, plot.scale);
  if (!legend.isEmpty() && !screen.contains(legend)) return false;
  for (const MarkerMark& m : markerMarks(plot)) {
    if (!m.sample) continue;
    const QRect label = markerLabel(size, plot, *m.sample, m.letter, m.slot);
    if (!label.isEmpty() && !screen.contains(label)) return false;
  }
  return true;
}

StepAxes axesOf(const StepPlot& plot, QSize size) {
  if (!plot.response) return {};
  const int s = plot.scale;
  const QRect screen = stepScreen(size, s);
  return stepAxes(plot.view, plot.samplePeriodMs,
                  std::max(2, screen.height() / (kAmpereSpacing * s)),
                  std::max(2, screen.width() / (kSampleSpacing * s)), plot.separator);
}

// The margin, the screen with its grid, ticks and frame, and the scales once there is a
// response: everything of a frame that follows only the view, the size and the scales'
// settings.
void paintBackground(QImage& image, const StepPlot& plot, const StepAxes& axes) {
  fillMargin(image, stepScreen(image.size(), plot.scale), plot.margin);
  paintScreen(image, plot, axes);
  if (plot.response) paintScales(image, plot, axes);
}

// The kept runs, the response and the level lines over the background.
void paintCurves(QImage& image, const StepPlot& plot, CoveredPixels& covered) {
  const QSize size = image.size();
  const int s = plot.scale;
  const QRect interior = stepScreen(size, s).adjusted(s, s, -s, -s);
  for (const KeptCurve& k : plot.kept)
    paintPolyline(image, responseLine(k.samples, plot, size), k.colour, interior, s, &covered);
  const QPolygonF response = responseLine(*plot.response, plot, size);
  paintPolyline(image, response, kStepResponseEdgeColour, interior, (plot.lineWidth + 2) * s,
                &covered);
  // The response lies inside its edge, whose pixels are kept already.
  paintPolyline(image, response, kStepResponseColour, interior, plot.lineWidth * s);
  paintPolyline(image, levelLine(0, plot, size), kZeroLineColour, interior, s, &covered);
  paintPolyline(image, levelLine(plot.testCurrent, plot, size), kTestCurrentLineColour, interior, s,
                &covered);
}

}  // namespace

QColor keptRunColour(int run) {
  static const QColor colours[] = {kStepReferenceColour, {214, 150, 80},  {150, 120, 200},
                                   {80, 170, 200},       {200, 120, 140}, {150, 160, 80},
                                   {110, 140, 220},      {180, 140, 100}};
  constexpr int count = static_cast<int>(std::size(colours));
  return colours[((run - 1) % count + count) % count];
}

const QFont& stepScaleFont(int scale) {
  static const QFont once = makeScaleFont(1), twice = makeScaleFont(2);
  return scale == 2 ? twice : once;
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
  StepFrameParts none;
  paintStepResponse(image, plot, none);
}

void paintStepResponse(QImage& image, const StepPlot& plot, StepFrameParts& kept) {
  const StepFrameParts::MarginKey key{
      image.size(),        image.format(),           plot.view,
      plot.samplePeriodMs, plot.separator,           plot.margin.rgba(),
      plot.scale,          plot.response != nullptr, image.cacheKey()};
  const QRect legend = placeStepLegend(image.size(), image.format(), plot, kept.legend);
  // A legend or a marker's letter wider than a small screen reaches into the margin: that frame
  // is painted whole, and so is the next.
  const bool onScreen = staysOnScreen(image.size(), plot, legend);
  bool tookOff = false;
  if (kept.margin == key && onScreen) {
    // The image is as the last frame left it, margin and scales included: what the frame draws
    // stays on the screen, so taking the last frame's curves, markers and legend off leaves the
    // screen this frame is drawn on; the scales' texts, which nothing of the screen, its ticks
    // or its frame touches, stay.
    tookOff = kept.drawnLast().takeOff(image);
    if (!tookOff) paintScreen(image, plot, axesOf(plot, image.size()));
  } else {
    paintBackground(image, plot, axesOf(plot, image.size()));
  }
  CoveredPixels& covered = kept.covered[size_t(1 - kept.drawn)];
  covered.begin(image);
  if (plot.response) {
    paintCurves(image, plot, covered);
    // A marker the engineer drops under the legend stays readable: its letter stands over it.
    paintStepLegend(image, legend, plot, kept.legend, covered);
    paintMarkers(image, plot, covered);
  }
  kept.drawn = 1 - kept.drawn;
  kept.tookOff = tookOff;
  kept.margin.reset();
  if (onScreen) {
    kept.margin = key;
    kept.margin->image = image.cacheKey();
  }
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
