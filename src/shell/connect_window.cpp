/*
 * Lets the engineer choose a serial port and opens or closes the line to the drive. Each list
 * writes its choice into line_, which openLine hands to openConnection; on success the frame is
 * hidden and completeConnection reads the drive. The window can be closed while those calls are
 * still on the stack, so busy_ makes closeEvent hide it instead of letting it go, and the Presence
 * taken from closed_ tells openLine what happened meanwhile. The one button opens or closes
 * according to whether the shared port is open at the click.
 */
#include "shell/connect_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QVBoxLayout>

#include "ui/widgets.h"

namespace kestrune {

// Both coordinates are in pixels. A window 200 high with a quarter width of 480 gets x = 50 + 480
// - twips(500), and y is twips(500) whatever its size.
QPoint connectWindowPosition(int ownHeight, int ScreenQuarterWidth) {
  return {ownHeight / 4 + ScreenQuarterWidth - twips(500), twips(500)};
}

namespace {

// The lists are created empty; this size policy lets them widen as fillLists adds items.
QComboBox* list(QWidget* parent, const char* name) {
  auto* c = new QComboBox(parent);
  c->setObjectName(name);
  c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  return c;
}

}  // namespace

ConnectWindow::ConnectWindow(ConnectServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)), closed_(new ClosedMark(this)) {
  setObjectName("Form2");
  setWindowTitle("Connect to Drive");

  auto* intro = namedLabel(
      this, "Label3", "Please select the right serial port to connect the drive to your computer");
  intro->setWordWrap(true);
  // Two thirds of the one-line width makes the sentence wrap: text 600 pixels wide asks for at
  // least 400.
  intro->setMinimumWidth(intro->fontMetrics().horizontalAdvance(intro->text()) * 2 / 3);
  auto* portLabel = namedLabel(this, "Label1(0)", "Choose Serial Port:");
  ports_ = list(this, "combo1(0)");
  auto* baudLabel = namedLabel(this, "Label1(1)", "Choose Baudrate:");
  bauds_ = list(this, "combo1(1)");
  auto* addressLabel = namedLabel(this, "Label2", QStringLiteral("Device Number\uFF1A"));
  addresses_ = list(this, "combo1(2)");
  // The line runs at 38400 baud with station 1; only the port is the engineer's choice.
  for (QWidget* w : {static_cast<QWidget*>(baudLabel), static_cast<QWidget*>(bauds_),
                     static_cast<QWidget*>(addressLabel), static_cast<QWidget*>(addresses_)})
    w->setVisible(false);

  openPort_ = new QPushButton("Open", this);
  openPort_->setObjectName("openPort");
  openPort_->setDefault(true);
  openPort_->setAutoDefault(true);
  auto* cancel = new QPushButton("Cancel", this);
  cancel->setObjectName("Command1");

  auto* grid = new QGridLayout;
  grid->addWidget(portLabel, 0, 0);
  grid->addWidget(ports_, 0, 1);
  grid->addWidget(baudLabel, 1, 0);
  grid->addWidget(bauds_, 1, 1);
  grid->addWidget(addressLabel, 2, 0);
  grid->addWidget(addresses_, 2, 1);
  grid->setColumnStretch(1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(openPort_);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(intro);
  layout->addLayout(grid);
  layout->addStretch();
  layout->addLayout(buttons);

  // The port number comes from the item's data, not its row or its text, so the list text is free
  // to change.
  connect(ports_, &QComboBox::currentIndexChanged, this,
          [this](int i) { line_.portNumber = ports_->itemData(i).toInt(); });
  connect(bauds_, &QComboBox::currentIndexChanged, this,
          [this](int i) { line_.settingsText = settingsTextFor(bauds_->itemText(i)); });
  connect(addresses_, &QComboBox::currentIndexChanged, this, [this](int i) {
    line_.driveAddress = static_cast<uint8_t>(addresses_->itemText(i).toUInt());
  });
  connect(openPort_, &QPushButton::clicked, this, &ConnectWindow::onOpenPort);
  connect(cancel, &QPushButton::clicked, this, &ConnectWindow::onCancel);

  // Filling follows the connects, so the first item added to a list already reaches line_;
  // selectDefaults then sets the choices that count.
  fillLists();
  selectDefaults();
  ports_->setEnabled(true);
  bauds_->setEnabled(true);
  // The line may already be open when the window is created, for example after Reconnect. The
  // button then starts as Close, and the port list stays locked until portClosed.
  if (services_.state.link.port().isOpen()) {
    openPort_->setText("Close");
    ports_->setEnabled(false);
  }
}

// Ports are added in order from 1, so port n sits in row n - 1; selectDefaults relies on that.
void ConnectWindow::fillLists() {
  for (int n = 1; n <= kPortCount; ++n) ports_->addItem(services_.ports.listText(n), n);
  for (const char* baud : {"9600", "19200", "38400"}) bauds_->addItem(baud);
  for (int address = 0; address <= 63; ++address) addresses_->addItem(QString::number(address));
}

// A remembered port 3 selects row 2. No remembered port, or one outside 1 to kPortCount, falls
// back to row 0, which is port 1.
void ConnectWindow::selectDefaults() {
  const int port = services_.lastPort.value_or(1);
  ports_->setCurrentIndex(port >= 1 && port <= kPortCount ? port - 1 : 0);
  bauds_->setCurrentIndex(bauds_->findText("38400"));
  addresses_->setCurrentIndex(addresses_->findText("1"));
  // A list that already showed the item sends no change, so take the choices as made.
  line_.portNumber = ports_->currentData().toInt();
  // The baud text becomes the full settings string: "38400" gives "38400,n,8,2".
  line_.settingsText = settingsTextFor(bauds_->currentText());
  line_.driveAddress = static_cast<uint8_t>(addresses_->currentText().toUInt());
}

// addSubWindow reparents the window into a QMdiSubWindow, so its parent is then the frame to show,
// hide and close. Under another parent, or none, the window is its own frame.
QWidget* ConnectWindow::frame() {
  if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) return sub;
  return this;
}

// The button is disabled during a sequence, but this slot is public, so busy_ also stops a second
// sequence from starting inside the first.
void ConnectWindow::onOpenPort() {
  if (busy_) return;
  if (services_.state.link.port().isOpen())
    closeLine();
  else
    openLine();
}

void ConnectWindow::openLine() {
  // Taken before the sequence starts, because it must still answer when this object no longer
  // exists.
  const Presence presence = closed_->presence();
  busy_ = true;
  openPort_->setEnabled(false);
  const ShellContext ctx{services_.state, services_.view, services_.dialogs};
  const ConnectOutcome outcome = openConnection(ctx, services_.ports.device(line_.portNumber),
                                                line_, [presence] { return presence.gone(); });
  // After destruction no member may be touched, not even busy_.
  if (presence.destroyed()) return;
  if (outcome == ConnectOutcome::Connected) {
    if (services_.portConnected) services_.portConnected(line_.portNumber);
    openPort_->setText("Close");
    ports_->setEnabled(true);
    frame()->hide();
    // The frame is hidden before the drive is read. A focus widget inside it gives up the
    // keyboard, so keys typed during the read do not land here.
    if (QWidget* focus = QApplication::focusWidget(); focus && frame()->isAncestorOf(focus))
      focus->clearFocus();
    completeConnection(ctx, services_.readDrive);
    if (presence.destroyed()) return;
  }
  // Reached after success, failure and abandonment alike, so a failed attempt can be repeated at
  // once.
  openPort_->setEnabled(true);
  busy_ = false;
  // Closed while the sequence ran: it was only hidden, and goes now.
  if (presence.gone()) frame()->deleteLater();
}

void ConnectWindow::closeLine() {
  closeConnection({services_.state, services_.view, services_.dialogs});
  portClosed();
}

// Serves both closeLine and the main window's lineLost. The line can be lost during a running
// sequence; the button then stays disabled until openLine ends and enables it.
void ConnectWindow::portClosed() {
  openPort_->setText("Open");
  ports_->setEnabled(true);
  if (!busy_) openPort_->setEnabled(true);
}

void ConnectWindow::portOpened() {
  openPort_->setText("Close");
}

void ConnectWindow::keyPressEvent(QKeyEvent* event) {
  // A default button works by itself only in a dialog; this window lives in the MDI area.
  // Once connected the window is only hidden and may keep the keyboard focus; a Return meant
  // for another window must not close the line.
  if (!frame()->isVisible()) {
    event->ignore();
    return;
  }
  const int key = event->key();
  // During a sequence the button is disabled, and Return falls through to QWidget.
  if ((key == Qt::Key_Return || key == Qt::Key_Enter) && openPort_->isEnabled()) {
    openPort_->click();
    return;
  }
  if (key == Qt::Key_Escape) {
    onCancel();
    return;
  }
  QWidget::keyPressEvent(event);
}

void ConnectWindow::onCancel() {
  frame()->close();
}

// The mark is set first: openLine's check then makes openConnection give up, and the main window's
// connectCommand creates a new window instead of showing this one again. Closing the window does
// not by itself close a line that is already connected.
void ConnectWindow::closeEvent(QCloseEvent* event) {
  closed_->set();
  if (!busy_) {
    event->accept();
    return;
  }
  // The connect sequence is still on the stack: hide now, go away when it has returned.
  frame()->hide();
  // A refused close also keeps the sub-window from deleting itself and this object with it.
  event->ignore();
}

}  // namespace kestrune
