#include "windows/error_log/error_log_window.h"

#include <QBackingStore>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <vector>

#include "link/drive_sequence.h"
#include "platform/atomic_file.h"
#include "plot/export_files.h"
#include "session/messages.h"
#include "settings/fault_report.h"
#include "ui/widgets.h"

namespace kestrune {

namespace {

constexpr int kLampTwips = 255;
constexpr const char* kHistoryNotSavedText = "The fault history could not be saved.";

const QSize kCellSize = twipsSize(420, 330);
const QColor kGridLine(128, 128, 128);
const QColor kCounterBack(192, 255, 255);  // light cyan

Rgb rgbOf(const QColor& c) {
  return {static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()),
          static_cast<uint8_t>(c.blue())};
}

// One cell of the lamp table: the thin lines round it and its lamp in the middle.
class LampCell final : public QWidget {
 public:
  LampCell(QWidget* parent, bool firstRow, bool firstColumn)
      : QWidget(parent), firstRow_(firstRow), firstColumn_(firstColumn) {
    setFixedSize(kCellSize);
  }
  void hold(LampShape* lamp) {
    lamp->setParent(this);
    lamp->move((width() - lamp->width()) / 2, (height() - lamp->height()) / 2);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(kGridLine);
    const int r = width() - 1, b = height() - 1;
    p.drawLine(r, 0, r, b);
    p.drawLine(0, b, r, b);
    if (firstRow_) p.drawLine(0, 0, r, 0);
    if (firstColumn_) p.drawLine(0, 0, 0, b);
  }

 private:
  bool firstRow_, firstColumn_;
};

QLabel* kindCaption(QWidget* parent, const FaultKind& kind) {
  auto* l = namedLabel(parent, "", kind.name);
  l->setObjectName(QString("kindCaption(%1)").arg(kind.bit));
  l->setTextFormat(Qt::PlainText);  // the captions' double blanks stay
  l->setAlignment(Qt::AlignCenter);
  l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  l->setMargin(3);
  l->setFixedHeight(kCellSize.height());
  setTextColour(l, QColor(255, 0, 0));
  return l;
}

QLabel* counterCaption(QWidget* parent, const QString& name, const QString& text) {
  auto* l = namedLabel(parent, "", text);
  l->setObjectName(name);
  l->setAlignment(Qt::AlignCenter);
  l->setFixedHeight(kCellSize.height());
  setBackColour(l, kCounterBack);
  return l;
}

}  // namespace

LampShape::LampShape(QWidget* parent) : QWidget(parent) {
  setFixedSize(twips(kLampTwips), twips(kLampTwips));
  // The lamp paints its own square of background (the cell's lines lie outside it), so a blink
  // repaints the lamp alone.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void LampShape::setLamp(Lamp lamp) {
  if (lamp == lamp_) return;
  lamp_ = lamp;
  update();
}

void LampShape::setDark(bool dark) {
  if (dark == dark_) return;
  dark_ = dark;
  update();
}

QColor LampShape::shownColour() const {
  const QWidget* w = window();
  const Rgb shown = maskPen(lampFill(lamp_), rgbOf(w->palette().color(QPalette::Window)));
  return QColor(shown.r, shown.g, shown.b);
}

namespace {

// A lit lamp as it is drawn: the background, the circle with its black border, smoothed. The
// blink shows it again and again, so it is drawn once for each colour and copied after that.
QImage litLamp(QSize size, qreal ratio, QImage::Format format, QColor fill, QColor background) {
  struct Drawn {
    QSize size;
    qreal ratio;
    QImage::Format format;
    QRgb fill, background;
    QImage image;
  };
  static std::vector<Drawn> drawn;
  for (const Drawn& d : drawn)
    if (d.size == size && d.ratio == ratio && d.format == format && d.fill == fill.rgb() &&
        d.background == background.rgb())
      return d.image;
  QImage image(size * ratio, format);
  image.setDevicePixelRatio(ratio);
  QPainter p(&image);
  p.fillRect(QRect(QPoint(0, 0), size), background);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(fill);
  p.drawEllipse(QRectF(QPointF(0, 0), QSizeF(size)).adjusted(0.5, 0.5, -0.5, -0.5));
  p.end();
  // The lamps take a few colours on one background; a new background starts the list again.
  if (drawn.size() >= 8) drawn.clear();
  drawn.push_back({size, ratio, format, fill.rgb(), background.rgb(), image});
  return image;
}

// The format the window's picture is kept in, so that the lamp is copied onto it unchanged.
QImage::Format pictureFormat(QWidget* window) {
  const QBackingStore* store = window->backingStore();
  const QPaintDevice* device = store ? const_cast<QBackingStore*>(store)->paintDevice() : nullptr;
  if (device && device->devType() == QInternal::Image)
    return static_cast<const QImage*>(device)->format();
  return QImage::Format_RGB32;
}

}  // namespace

void LampShape::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QColor background = window()->palette().color(QPalette::Window);
  if (dark_) {
    p.fillRect(rect(), background);
    return;
  }
  p.drawImage(QPoint(0, 0), litLamp(size(), devicePixelRatio(), pictureFormat(window()),
                                    shownColour(), background));
}

ErrorLogWindow::ErrorLogWindow(AppState& app, Dialogs& dialogs, QWidget* parent)
    : ToolDialog(app, dialogs, {kMarkErrorLog, 0, true, false}, parent) {
  setObjectName("Form4");
  setWindowTitle("Error Log");
  buildControls();
  // A fixed border: the table's own size, no minimise or maximise box.
  setFixedSize(sizeHint());
  move(twipsPoint(3000, 2000));
}

void ErrorLogWindow::buildControls() {
  auto* table = new QWidget(this);
  auto* grid = new QGridLayout(table);
  grid->setSpacing(0);
  grid->setContentsMargins(0, 0, 0, 0);
  for (int i = 0; i < kLampCount; ++i) {
    lamps_[static_cast<size_t>(i)] = new LampShape(this);
    lamps_[static_cast<size_t>(i)]->setObjectName(QString("Shape1(%1)").arg(i));
  }
  for (const FaultKind& kind : faultKinds()) {
    grid->addWidget(kindCaption(table, kind), kind.bit, 0);
    for (int c = 0; c < kFaultHistoryEntries; ++c) {
      auto* cell = new LampCell(table, kind.bit == 0, c == 0);
      cell->hold(lampShape(c, kind.bit));
      grid->addWidget(cell, kind.bit, c + 1);
    }
  }
  // The lamps of bits 10..15 have no row: they stay off the window, never coloured.
  for (int c = 0; c < kFaultHistoryEntries; ++c)
    for (int b = kFaultKinds; b < kLampsPerEntry; ++b) lampShape(c, b)->hide();
  grid->addWidget(counterCaption(table, "counterCaption", "Error Counter:"), kFaultKinds, 0);
  for (int c = 0; c < kFaultHistoryEntries; ++c)
    grid->addWidget(counterCaption(table, QString("counterCaption(%1)").arg(c), QString::number(c)),
                    kFaultKinds, c + 1);

  eraseAllButton_ = new QPushButton("Erase All Errors", this);
  eraseAllButton_->setObjectName("Command1(1)");
  // Erasing takes a click: the button never takes the keyboard focus and is no default button,
  // so neither Enter nor Space nor a stray key erases the drive's history.
  eraseAllButton_->setAutoDefault(false);
  eraseAllButton_->setDefault(false);
  eraseAllButton_->setFocusPolicy(Qt::NoFocus);
  connect(eraseAllButton_, &QPushButton::clicked, this, [this] { eraseClicked(FaultErase::All); });
  // Erase Current Error has no place on the window; it is kept for the drive's second command.
  eraseCurrentButton_ = new QPushButton("Erase Current Error", this);
  eraseCurrentButton_->setObjectName("Command1(0)");
  eraseCurrentButton_->hide();
  eraseCurrentButton_->setAutoDefault(false);

  // The history can be kept before it is erased.
  copyButton_ = new QPushButton("&Copy", this);
  copyButton_->setObjectName("copyHistory");
  copyButton_->setToolTip("Copy the ten entries as text, with the names of their faults");
  connect(copyButton_, &QPushButton::clicked, this, &ErrorLogWindow::copyHistory);
  saveButton_ = new QPushButton("Save &As...", this);
  saveButton_->setObjectName("saveHistory");
  saveButton_->setToolTip("Save the ten entries as a CSV file");
  saveButton_->setAutoDefault(false);
  connect(saveButton_, &QPushButton::clicked, this, &ErrorLogWindow::saveHistory);
  copyButton_->setEnabled(false);
  saveButton_->setEnabled(false);
  connect(eraseCurrentButton_, &QPushButton::clicked, this,
          [this] { eraseClicked(FaultErase::Current); });

  // The erase button in the middle under the table; the buttons that keep the history before
  // it is erased on a row of their own, apart from it.
  auto* buttonRow = new QHBoxLayout;
  buttonRow->addStretch();
  buttonRow->addWidget(eraseAllButton_);
  buttonRow->addStretch();
  auto* keepRow = new QHBoxLayout;
  keepRow->addStretch();
  keepRow->addWidget(copyButton_);
  keepRow->addWidget(saveButton_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->addWidget(table);
  layout->addSpacing(6);
  layout->addLayout(buttonRow);
  layout->addSpacing(6);
  layout->addLayout(keepRow);

  blinkTimer_ = new QTimer(this);
  blinkTimer_->setObjectName("Timer1");
  blinkTimer_->setInterval(kBlinkIntervalMs);
  connect(blinkTimer_, &QTimer::timeout, this, &ErrorLogWindow::onBlinkTick);
}

void ErrorLogWindow::opening() {
  raiseMarks();
  DriveSequence sequence(app_.link);
  exchangeRunning_ = true;
  const Presence presence = this->presence();
  readAndPaint();
  if (presence.gone()) return;
  exchangeRunning_ = false;
}

void ErrorLogWindow::readAndPaint() {
  move(twipsPoint(3000, 2000));
  const Presence presence = this->presence();
  const std::optional<FaultHistory> history = readFaultHistory(app_.link);
  if (presence.gone()) return;
  if (!history) {
    // The window stays open with the lamps as they were, and nothing blinks.
    blinking_ = false;
    blinkTimer_->stop();
    showCommFailure(dialogs_, app_.link);
    return;
  }
  history_ = history;
  const bool first = !copyButton_->isEnabled();
  copyButton_->setEnabled(true);
  saveButton_->setEnabled(true);
  if (first) copyButton_->setFocus();
  paintLamps(colours_, *history);
  for (int i = 0; i < kLampCount; ++i)
    lamps_[static_cast<size_t>(i)]->setLamp(colours_[static_cast<size_t>(i)]);
  blinking_ = true;
  blinkTimer_->start();
}

void ErrorLogWindow::eraseClicked(FaultErase what) {
  // A second click while the drive is being talked to would start an exchange inside the
  // running one, on the same reply buffers.
  if (exchangeRunning_ || isClosed()) return;
  DriveSequence sequence(app_.link);
  exchangeRunning_ = true;
  const Presence presence = this->presence();
  const bool erased = eraseFaultHistory(app_.link, what);
  if (presence.gone()) return;
  if (!erased) {
    blinkTimer_->stop();
    reportCommFailureAndClose();
    return;
  }
  readAndPaint();
  if (presence.gone()) return;
  exchangeRunning_ = false;
}

void ErrorLogWindow::onBlinkTick() {
  if (isClosed() || !blinkPass_.begin()) return;
  // The timer waits while the pass runs and starts again at its end, so that the lamps are lit
  // for a whole interval between two passes; otherwise the tick that falls due during the last
  // lamp's dark time would start the next pass at once and a lone red lamp would never light.
  blinkTimer_->stop();
  const Presence presence = this->presence();
  for (std::optional<int> bit = nextBlinkingBit(colours_, 0); bit;
       bit = nextBlinkingBit(colours_, *bit + 1)) {
    LampShape* lamp = lampShape(0, *bit);
    lamp->setDark(true);
    app_.link.clock().pause(kBlinkDarkMs);
    if (presence.gone()) return;
    lamp->setDark(false);
    if (blinkPass_.closeAfterLamp()) {
      blinkPass_.end();
      close();
      return;
    }
  }
  blinkPass_.end();
  // A read that failed during the pass has stopped the blinking for good.
  if (blinking_) blinkTimer_->start();
}

void ErrorLogWindow::copyHistory() {
  if (!history_) return;
  QGuiApplication::clipboard()->setText(faultHistoryText(*history_));
}

void ErrorLogWindow::saveHistory() {
  if (!history_) return;
  const FaultHistory kept = *history_;
  // As the plot exports: ".csv" added, and a Yes before a file of that name is replaced.
  const std::optional<QString> path = confirmedTarget(
      dialogs_, dialogs_.saveFileName(QStringLiteral("*.csv")), "csv", windowTitle());
  if (!path) return;
  // Through the atomic file writer: an old file of that name stays as it was when anything fails.
  const FileWrite written = writeFileAtomically(*path, faultHistoryCsv(kept).toUtf8());
  if (written.ok) return;
  Message m{kHistoryNotSavedText, MessageIcon::Error, windowTitle()};
  m.detail = QStringLiteral("%1: %2").arg(*path, written.error);
  dialogs_.message(m);
}

bool ErrorLogWindow::mayClose() {
  // During a blink pass the pass itself closes the window once its current lamp is back.
  return blinkPass_.closeNow();
}

void ErrorLogWindow::closing() {
  blinking_ = false;
  blinkTimer_->stop();
}

}  // namespace kestrune
