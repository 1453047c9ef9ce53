#include "ui/progress_window.h"

#include <QStyle>
#include <QStyleOptionProgressBar>
#include <QVBoxLayout>
#include <algorithm>

#include "common/numeric_text.h"
#include "ui/widgets.h"

namespace kestrune {

QString progressLabel(int value) {
  return QString::number(static_cast<int>(roundHalfEven(value / 25.0))) + '%';
}

ProgressWindow::ProgressWindow(int ScreenQuarterWidth, int ScreenQuarterHeight, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint) {
  setObjectName("Form9");
  setAttribute(Qt::WA_DeleteOnClose);

  bar_ = new QProgressBar(this);
  bar_->setObjectName("ProgressBar1");
  bar_->setTextVisible(false);
  bar_->setMinimumSize(twips(6855), twips(255));
  bar_->setVisible(false);
  label_ = new QLabel(this);
  label_->setObjectName("Label1");
  QFont f = label_->font();
  f.setBold(true);
  label_->setFont(f);
  // Wide enough for "100%" from the start: the text changes while no events run, so the
  // layout cannot widen the label in the middle of the fill.
  label_->setMinimumWidth(label_->fontMetrics().horizontalAdvance(progressLabel(kProgressSteps)));
  label_->setAlignment(Qt::AlignHCenter);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(twips(480), twips(360) - twips(120), twips(480), twips(120));
  layout->addWidget(bar_);
  layout->addWidget(label_, 0, Qt::AlignHCenter);

  const QSize size = QSize(twips(8340), twips(1050)).expandedTo(sizeHint());
  resize(size);
  move(size.height() / 4 + ScreenQuarterWidth, size.width() / 4 + ScreenQuarterHeight);

  timer_.setObjectName("Timer1");
  timer_.setInterval(10);
  connect(&timer_, &QTimer::timeout, this, &ProgressWindow::fill);
  timer_.start();
}

void ProgressWindow::fill() {
  timer_.stop();
  bar_->setRange(0, kProgressSteps);
  bar_->setVisible(true);
  label_->setText("1");
  bar_->setValue(0);
  // No events run meanwhile: the bar fills in one go, as the engineer is meant to see it, and
  // each change is painted at once. Only what changed is painted: the label when its percentage
  // changes, the bar when its fill has grown by a chunk of the style (about as often as it would
  // repaint itself), and then only the strip around the end of the fill. Painting the whole bar
  // each time held up the waiting exchange for some fifteen milliseconds.
  const int chunk = chunkWidth();
  const int step = std::max(1, kProgressSteps * chunk / std::max(1, bar_->width()));
  int painted = 0;
  for (int value = 0; value <= kProgressSteps; ++value) {
    if (value - painted >= step || value == kProgressSteps) {
      advanceBar(painted, value, chunk);
      painted = value;
    }
    const QString text = progressLabel(value);
    if (text == label_->text()) continue;
    label_->setText(text);
    label_->repaint();
  }
  close();
}

int ProgressWindow::chunkWidth() const {
  QStyleOptionProgressBar option;
  option.initFrom(bar_);
  return std::max(1, bar_->style()->pixelMetric(QStyle::PM_ProgressBarChunkWidth, &option, bar_));
}

void ProgressWindow::advanceBar(int from, int to, int chunk) {
  // The bar would repaint all of itself: it takes the value with its updates held, and the
  // strip that differs is painted instead, from a chunk before the old end of the fill to a
  // chunk past the new one (room for the rounding and the shadow a style draws at the end).
  // The attribute, not setUpdatesEnabled(): enabling updates again queues a repaint of the
  // whole bar, which the strip's repaint would then carry out.
  bar_->setAttribute(Qt::WA_UpdatesDisabled, true);
  bar_->setValue(to);
  bar_->setAttribute(Qt::WA_UpdatesDisabled, false);
  const int width = bar_->width();
  const int left = from * width / kProgressSteps - chunk;
  const int right = to * width / kProgressSteps + chunk;
  const QRect strip(left, 0, right - left, bar_->height());
  bar_->repaint(QStyle::visualRect(bar_->layoutDirection(), bar_->rect(), strip));
}

}  // namespace kestrune
