#include "shell/waiting_window.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "ui/widgets.h"

namespace kestrune {

namespace {
constexpr int kMaxDots = 10;
}  // namespace

QString nextDots(const QString& dots) {
  return dots.size() >= kMaxDots ? QString() : dots + '.';
}

WaitingWindow::WaitingWindow(const QString& caption, int ScreenQuarterWidth, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName("frmWaitingMessage");
  setWindowTitle(caption);
  setCursor(Qt::WaitCursor);
  // Modal over the main window: while a download, open or reset runs, its menus and toolbar
  // take no command that would send requests in the middle of the sequence.
  setWindowModality(Qt::ApplicationModal);

  auto* message =
      namedLabel(this, "lblWaitingMessage",
                 "This window will disappear automatically. Close it manually may cause "
                 "malfunction.",
                 0, false);
  message->setWordWrap(true);
  auto* wait = namedLabel(this, "lblWwait", "Plase Wait", 0, true);
  dots_ = namedLabel(this, "lblDots", QString(), 18, true);
  setTextColour(dots_, Qt::red);
  dots_->setMinimumWidth(dots_->fontMetrics().horizontalAdvance(QString(kMaxDots, '.')));

  // Its row is there from the start, so the window keeps its size when the count appears.
  progress_ = namedLabel(this, "lblProgress", QString(), 0, false);
  progress_->setMinimumHeight(progress_->fontMetrics().height());

  auto* row = new QHBoxLayout;
  row->addWidget(wait);
  row->addWidget(dots_);
  row->addStretch();
  auto* countRow = new QHBoxLayout;
  countRow->addSpacing(wait->sizeHint().width() + row->spacing());
  countRow->addWidget(progress_);
  countRow->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(message);
  layout->addLayout(row);
  layout->addLayout(countRow);

  setFixedSize(QSize(twips(5910), twips(1365)).expandedTo(sizeHint()));
  move(ScreenQuarterWidth, twips(2000));

  timer_.setObjectName("Timer1");
  timer_.setInterval(500);
  connect(&timer_, &QTimer::timeout, this, &WaitingWindow::tick);
  timer_.start();
}

void WaitingWindow::setProgress(int done, int total) {
  progress_->setText(QStringLiteral("%1 / %2").arg(done).arg(total));
}

void WaitingWindow::tick() {
  dots_->setText(nextDots(dots_->text()));
}

}  // namespace kestrune
