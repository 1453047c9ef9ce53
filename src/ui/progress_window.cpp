#include "ui/progress_window.h"

#include <QVBoxLayout>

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

  bar_ = new FillBar(this);
  bar_->setObjectName("ProgressBar1");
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
  // changes, the bar where its fill has grown.
  for (int value = 0; value <= kProgressSteps; ++value) {
    bar_->setValue(value);
    const QString text = progressLabel(value);
    if (text == label_->text()) continue;
    label_->setText(text);
    label_->repaint();
  }
  close();
}

}  // namespace kestrune
