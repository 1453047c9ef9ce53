#include "ui/fill_bar.h"

#include <QStylePainter>
#include <algorithm>

namespace kestrune {

FillBar::FillBar(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void FillBar::setRange(int minimum, int maximum) {
  minimum_ = minimum;
  maximum_ = std::max(minimum, maximum);
  value_ = std::clamp(value_, minimum_, maximum_);
  paintedEnd_ = fillEnd(value_);
  update();
}

void FillBar::setValue(int value) {
  value_ = std::clamp(value, minimum_, maximum_);
  const int end = fillEnd(value_);
  const QStyleOptionProgressBar opt = option();
  const int chunk = std::max(1, style()->pixelMetric(QStyle::PM_ProgressBarChunkWidth, &opt, this));
  const bool atAnEnd = value_ == minimum_ || value_ == maximum_;
  if (end == paintedEnd_ || (std::abs(end - paintedEnd_) < chunk && !atAnEnd)) return;
  // From a chunk before the one end to a chunk past the other: room for the rounding and the
  // shadow a style draws where the fill ends.
  const int left = std::min(end, paintedEnd_) - chunk;
  const int right = std::max(end, paintedEnd_) + chunk;
  paintedEnd_ = end;
  const QRect strip(left, 0, right - left, height());
  repaint(QStyle::visualRect(layoutDirection(), rect(), strip));
}

int FillBar::fillEnd(int value) const {
  const qint64 span = qint64(maximum_) - minimum_;
  if (span <= 0) return value >= maximum_ ? width() : 0;
  return static_cast<int>((qint64(value) - minimum_) * width() / span);
}

QStyleOptionProgressBar FillBar::option() const {
  QStyleOptionProgressBar opt;
  opt.initFrom(this);
  opt.minimum = minimum_;
  opt.maximum = maximum_;
  opt.progress = value_;
  opt.textVisible = false;
  opt.state |= QStyle::State_Horizontal;
  return opt;
}

void FillBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  paintedEnd_ = fillEnd(value_);  // a resized bar is painted whole
}

void FillBar::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  painter.drawControl(QStyle::CE_ProgressBar, option());
}

}  // namespace kestrune
