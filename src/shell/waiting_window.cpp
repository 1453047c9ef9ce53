#include "shell/waiting_window.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "shell/startup.h"

namespace kestrune {

namespace {
constexpr int kMaxDots = 10;

QLabel* label(QWidget* parent, const char* name, const QString& text, int pointSize, bool bold) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  QFont f = l->font();
  f.setPointSizeF(pointSize > 0 ? pointSize : f.pointSizeF());
  f.setBold(bold);
  l->setFont(f);
  return l;
}
}  // namespace

QString nextDots(const QString& dots) {
  return dots.size() >= kMaxDots ? QString() : dots + '.';
}

WaitingWindow::WaitingWindow(const QString& caption, int screenQuarterWidth, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName("frmWaitingMessage");
  setWindowTitle(caption);
  setCursor(Qt::WaitCursor);
  // Kept above the main window, which the engineer may click while the exchange runs.
  setWindowModality(Qt::NonModal);

  auto* message = label(this, "lblWaitingMessage",
                        "This window will disappear automatically. Close it manually may cause "
                        "malfunction.",
                        0, false);
  message->setWordWrap(true);
  auto* wait = label(this, "lblWwait", "Plase Wait", 0, true);
  lblDots_ = label(this, "lblDots", QString(), 18, true);
  QPalette p = lblDots_->palette();
  p.setColor(QPalette::WindowText, Qt::red);
  lblDots_->setPalette(p);
  lblDots_->setMinimumWidth(lblDots_->fontMetrics().horizontalAdvance(QString(kMaxDots, '.')));

  auto* row = new QHBoxLayout;
  row->addWidget(wait);
  row->addWidget(lblDots_);
  row->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(message);
  layout->addLayout(row);

  setFixedSize(QSize(twips(5910), twips(1365)).expandedTo(sizeHint()));
  move(screenQuarterWidth, twips(2000));

  timer_.setObjectName("Timer1");
  timer_.setInterval(500);
  connect(&timer_, &QTimer::timeout, this, &WaitingWindow::tick);
  timer_.start();
}

void WaitingWindow::tick() {
  lblDots_->setText(nextDots(lblDots_->text()));
}

}  // namespace kestrune
