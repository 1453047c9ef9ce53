#pragma once
// "Connect to Drive": the engineer picks the serial port and opens or closes the connection.
// A child window of the main window's MDI area, hidden (not unloaded) after a connection.

#include <QComboBox>
#include <QPushButton>
#include <QWidget>
#include <functional>

#include "session/connect_sequence.h"
#include "ui/tool_dialog.h"

namespace kestrune {

struct ConnectServices : ShellContext {
  PortTable ports;
  std::function<void()> readDrive;
  // The port of the last connection that reached a drive, preselected in the list; told of
  // every new one.
  std::optional<int> lastPort;
  std::function<void(int portNumber)> portConnected;
};

// Top-left corner in the main window's MDI area, in pixels.
QPoint connectWindowPosition(int ownHeight, int ScreenQuarterWidth);

// Not a ToolDialog: it lives in the main window's MDI area rather than over it, is hidden
// after a connection and shown again by the next "Co&nnect", and has no opening exchanges, no
// open-window marks and no deferred report. It shares the skeleton's closed mark and Presence:
// its connect sequence sees the window closed after each wait.
class ConnectWindow final : public QWidget {
  Q_OBJECT
 public:
  explicit ConnectWindow(ConnectServices services, QWidget* parent = nullptr);

  const LineChoice& line() const { return line_; }
  bool busy() const { return busy_; }
  // Cancelled or closed: the window goes away as soon as its running sequence ends.
  bool closedMark() const { return closed_->isSet(); }
  // The window as the MDI area shows it: its sub-window frame, or itself.
  QWidget* frame();

 public slots:
  // The line went away by itself: show the window's closed state.
  void portClosed();
  // The main window reopened the line (Reconnect): the button closes it again.
  void portOpened();
  void onOpenPort();
  void onCancel();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void openLine();
  void closeLine();
  void fillLists();
  void selectDefaults();

  ConnectServices services_;
  LineChoice line_;
  QComboBox* ports_;
  QComboBox* bauds_;
  QComboBox* addresses_;
  QPushButton* openPort_;
  bool busy_ = false;
  ClosedMark* closed_;
};

}  // namespace kestrune
