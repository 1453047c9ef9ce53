#include "plot/marker_readout_label.h"

#include <QResizeEvent>
#include <algorithm>

#include "analysis/plot_markers.h"

namespace kestrune {

MarkerReadoutLabel::MarkerReadoutLabel(QWidget* parent, int reservedLines)
    : QLabel(parent), reservedLines_(std::max(1, reservedLines)) {
  setObjectName("markerReadout");
  setTextFormat(Qt::PlainText);
  setTextInteractionFlags(Qt::TextSelectableByMouse);
  setMinimumWidth(1);
  breakLines();
}

void MarkerReadoutLabel::setReadout(const QString& readout) {
  if (readout == readout_) return;
  readout_ = readout;
  breakLines();
}

void MarkerReadoutLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  if (event->size().width() != event->oldSize().width()) breakLines();
}

void MarkerReadoutLabel::breakLines() {
  const QFontMetrics fm = fontMetrics();
  const QStringList lines =
      markerReadoutLines(readout_, contentsRect().width(),
                         [&fm](const QString& text) { return fm.horizontalAdvance(text); });
  const int shown = std::max(reservedLines_, int(lines.size()));
  const QMargins margins = contentsMargins();
  setMinimumHeight(shown * fm.lineSpacing() + margins.top() + margins.bottom());
  setText(lines.join('\n'));
}

}  // namespace kestrune
