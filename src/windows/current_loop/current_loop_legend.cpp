#include "windows/current_loop/current_loop_legend.h"

#include <QFontMetrics>
#include <algorithm>
#include <vector>

namespace kestrune {

namespace {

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

int legendTextWidth(const std::vector<LegendRow>& rows, const QFontMetrics& fm) {
  int width = 0;
  for (const LegendRow& row : rows) width = std::max(width, fm.horizontalAdvance(row.text));
  return width;
}

QSize legendSize(const std::vector<LegendRow>& rows, int s) {
  const QFontMetrics fm(stepScaleFont(s));
  return QSize(4 * s * 3 + 18 * s + legendTextWidth(rows, fm),
               4 * s * 2 + fm.height() * int(rows.size()));
}

// The legend in `frame`: a short stroke of each curve's colour, drawn as the curve is, and the
// gains it was recorded with.
void drawLegend(QPainter& p, const QRect& frame, const std::vector<LegendRow>& rows, int s) {
  p.setFont(stepScaleFont(s));
  const QFontMetrics fm = p.fontMetrics();
  const int stroke = 18 * s, pad = 4 * s, textWidth = legendTextWidth(rows, fm);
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

}  // namespace

QRect placeStepLegend(QSize size, QImage::Format format, const StepPlot& plot,
                      StepFrameParts::Legend& kept) {
  const std::vector<LegendRow> rows = plot.response ? legendRows(plot) : std::vector<LegendRow>{};
  if (rows.empty()) return {};
  const int s = plot.scale;
  std::vector<StepFrameParts::Legend::Row> key;
  for (const LegendRow& row : rows) key.push_back({row.colour.rgba(), row.edge.rgba(), row.text});
  // The box painted for these rows has their size: the texts are not measured again.
  const bool painted = s == 1 && kept.rows == key && kept.box.format() == format;
  const QSize box = painted ? kept.box.size() : legendSize(rows, s);
  const QRect screen = stepScreen(size, s);
  const QRect frame(QPoint(screen.right() - 4 * s - box.width(), screen.top() + 4 * s + s), box);
  if (s == 1 && !painted) {
    kept.box = QImage(box, format);
    QPainter p(&kept.box);
    drawLegend(p, kept.box.rect(), rows, s);
    kept.rows = key;
  }
  return frame;
}

void paintStepLegend(QImage& image, const QRect& frame, const StepPlot& plot,
                     const StepFrameParts::Legend& kept, CoveredPixels& covered) {
  if (frame.isEmpty()) return;
  // A wider frame line of a larger scale reaches past the box.
  covered.keep(image, frame.adjusted(-plot.scale, -plot.scale, plot.scale, plot.scale));
  QPainter p(&image);
  if (plot.scale != 1) {
    drawLegend(p, frame, legendRows(plot), plot.scale);
    return;
  }
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.drawImage(frame.topLeft(), kept.box);
}

}  // namespace kestrune
