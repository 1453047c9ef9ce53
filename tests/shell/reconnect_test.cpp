// After a lost line: the status line says so and notices the device coming back, and Drive >
// Reconnect runs the connect sequence again on the same line. And the guide to the toolbar
// that the empty main area shows after connecting.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include "session/connect_sequence.h"
#include "session/messages.h"
#include "shell/main_window.h"
#include "tests/support/main_window_rig.h"

namespace kestrune {
namespace {

class Reconnect : public ::testing::Test, protected test::MainWindowRig {
 protected:
  Reconnect() {
    port.close();
    device = folder.filePath("ttyUSB0");
    plugIn();
  }
  void plugIn() {
    QFile f(device);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  void pullOut() { QFile::remove(device); }
  // Drive > Connect > Open as the Connect window runs it, at 19200 baud and station 1.
  void connect() {
    const LineChoice line{3, "19200,n,8,2", 1};
    ASSERT_EQ(openConnection(ctx(), device, line), ConnectOutcome::Connected);
    completeConnection(ctx(), [this] { window.readDrive(); });
  }
  // The adapter is pulled: the port closes itself and tells the main window.
  void loseTheLine() {
    pullOut();
    port.close();
    window.lineLost();
    QCoreApplication::processEvents();
  }
  ShellContext ctx() { return {state, window, dialogs}; }
  QString stateText() {
    window.refreshStatusLine();
    return window.statusLabel(StatusField::State)->text();
  }

  QTemporaryDir folder;
  QString device;
};

TEST_F(Reconnect, ALostLineIsOfferedAgainOnceItsDeviceIsBack) {
  connect();
  EXPECT_FALSE(window.reconnectAction()->isVisible());
  loseTheLine();
  EXPECT_EQ(stateText(), "Line lost");
  EXPECT_TRUE(window.reconnectAction()->isVisible());
  EXPECT_TRUE(window.reconnectAction()->isEnabled());
  EXPECT_FALSE(window.isEnabled(Command::Download));

  plugIn();
  EXPECT_EQ(stateText(), QString("Line lost; %1 is back: Drive > Reconnect").arg(device));

  dialogs.messages.clear();
  settings.rememberedPort.reset();
  window.reconnectAction()->trigger();
  EXPECT_TRUE(port.isOpen());
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_EQ(state.link.state().BaudFactor, 19);  // the line as it was chosen
  EXPECT_EQ(state.link.state().DriveAddress, 1);
  EXPECT_EQ(settings.rememberedPort, 3);
  EXPECT_TRUE(window.isEnabled(Command::Download));  // the read of all settings ran
  EXPECT_EQ(stateText(), "Connected");
  EXPECT_EQ(window.statusLabel(StatusField::Port)->text(), QString("COM3  %1").arg(device));
  EXPECT_FALSE(window.reconnectAction()->isVisible());
}

TEST_F(Reconnect, AReconnectThatFindsNoDriveReportsAndStaysOffered) {
  connect();
  loseTheLine();
  plugIn();
  drive.faults().silent = true;
  dialogs.messages.clear();
  window.reconnectAction()->trigger();
  EXPECT_FALSE(port.isOpen());
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, kConnectFailureText);
  EXPECT_TRUE(window.reconnectAction()->isVisible());
  EXPECT_TRUE(window.reconnectAction()->isEnabled());
}

TEST_F(Reconnect, ClosingTheLineByHandOffersNoReconnect) {
  connect();
  closeConnection(ctx());
  EXPECT_FALSE(window.reconnectAction()->isVisible());
  EXPECT_EQ(stateText(), "Not connected");
}

TEST_F(Reconnect, TheToolbarGuideShowsAfterConnectingUntilAWindowOpens) {
  int opened = 0;
  window.installToolWindow(ToolWindow::Scope, {[&] { ++opened; }, {}, {}, {}});
  EXPECT_TRUE(window.toolbarHint()->isHidden());
  connect();
  EXPECT_FALSE(window.toolbarHint()->isHidden());
  window.toolCommand(ToolWindow::Scope, Origin::Toolbar);
  EXPECT_EQ(opened, 1);
  EXPECT_TRUE(window.toolbarHint()->isHidden());
  closeConnection(ctx());
  connect();  // a new connection shows it again
  EXPECT_FALSE(window.toolbarHint()->isHidden());
  closeConnection(ctx());
  EXPECT_TRUE(window.toolbarHint()->isHidden());
}

}  // namespace
}  // namespace kestrune
