// The "Error Log" menu item and toolbar button of the main window with the real Error Log
// against the simulated drive: it opens modally with its exclusive marks, shows the drive's
// history, its own command while it is open does nothing, and it keeps out of the way of the
// other exclusive windows.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QTimer>
#include <functional>

#include "shell/main_window.h"
#include "sim/sim_drive.h"
#include "sim/sim_port.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/main_window_rig.h"
#include "tests/support/virtual_clock.h"
#include "windows/error_log/error_log_window.h"

namespace kestrune {
namespace {

ErrorLogWindow* errorLogOf(const MainWindow& window) {
  return qobject_cast<ErrorLogWindow*>(window.toolWindow(ToolWindow::ErrorLog));
}

class ErrorLogCommand : public ::testing::Test, protected test::MainWindowRig {
 protected:
  ErrorLogCommand() { drive.setErrorHistory({0x0040, 0, 0x0001}); }
  // Runs `check` inside the Error Log's modal loop once its opening read is over, then closes
  // the window.
  void whenOpen(std::function<void(ErrorLogWindow&)> check) {
    poll_ = [this, check] {
      ErrorLogWindow* log = errorLogOf(window);
      if (!log || !log->blinking()) {
        QTimer::singleShot(0, poll_);
        return;
      }
      check(*log);
      log->close();
    };
    QTimer::singleShot(0, poll_);
  }

  std::function<void()> poll_;
};

TEST_F(ErrorLogCommand, MenuAndToolbarOpenItModallyWithItsMarks) {
  for (Command command : {Command::ErrorLog, Command::ErrorLogButton}) {
    QAction* action = window.action(command);
    ASSERT_TRUE(action->isEnabled());
    bool checked = false;
    whenOpen([&](ErrorLogWindow& log) {
      EXPECT_TRUE(log.isModal());
      EXPECT_TRUE(state.ToolWindowOpen);
      EXPECT_FALSE(state.OpenWindowMarks[kMarkErrorLog]);  // the Error Log leaves it down
      EXPECT_EQ(log.lampShape(0, 6)->lamp(), Lamp::Red);
      EXPECT_EQ(log.lampShape(2, 0)->lamp(), Lamp::Red);
      EXPECT_EQ(log.lampShape(1, 6)->lamp(), Lamp::Green);
      // Its own command while it is open (only a script can reach the menu past the modal
      // window): with its mark down it is told, like any other, that a window is open; no
      // second window, no request.
      const size_t requestsBefore = drive.requests().size();
      window.action(Command::ErrorLog)->trigger();
      EXPECT_EQ(errorLogOf(window), &log);
      EXPECT_EQ(drive.requests().size(), requestsBefore);
      ASSERT_EQ(dialogs.messages.size(), 1u);
      EXPECT_EQ(dialogs.messages[0].text, kCloseOpenedWindows);
      dialogs.messages.clear();
      checked = true;
    });
    action->trigger();
    EXPECT_TRUE(checked);
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_FALSE(state.ToolWindowOpen);
    EXPECT_FALSE(state.OpenWindowMarks[kMarkErrorLog]);
  }
}

TEST_F(ErrorLogCommand, AnotherExclusiveWindowOpenIsRefused) {
  state.ToolWindowOpen = true;
  state.OpenWindowMarks[kMarkScope] = true;
  window.action(Command::ErrorLogButton)->trigger();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, "Please close opened window(s)");
  EXPECT_EQ(dialogs.messages[0].title, "Orvane Kestrune for KD440");
  EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::None);
  EXPECT_EQ(errorLogOf(window), nullptr);
  EXPECT_TRUE(drive.requests().empty());
}

TEST_F(ErrorLogCommand, PortClosedShowsTheCommunicationMessage) {
  port.close();
  window.action(Command::ErrorLog)->trigger();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, kCommFailureText);
  EXPECT_EQ(dialogs.messages[0].title, kCommFailureTitle);
  EXPECT_EQ(errorLogOf(window), nullptr);
  EXPECT_FALSE(state.ToolWindowOpen);
}

TEST_F(ErrorLogCommand, ASilentDriveLeavesItOpenWithoutBlinkingUntilClosed) {
  drive.faults().silent = true;
  poll_ = [this] {
    ErrorLogWindow* log = errorLogOf(window);
    if (!log || dialogs.messages.empty()) {
      QTimer::singleShot(0, poll_);
      return;
    }
    EXPECT_FALSE(log->isClosed());
    EXPECT_FALSE(log->blinking());
    log->close();
  };
  QTimer::singleShot(0, poll_);
  window.action(Command::ErrorLog)->trigger();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, kCommFailureText);
  EXPECT_EQ(drive.requests().size(), 5u);
  EXPECT_FALSE(state.ToolWindowOpen);
  EXPECT_TRUE(state.DriveIdle());
}

}  // namespace
}  // namespace kestrune
