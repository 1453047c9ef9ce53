// The main window's "Position Loop" command with the real Position Mode window against the
// simulated drive: it opens modally with the exclusive marks raised, keeps the Scope and the
// Error Log out while it is open, clears the window's closing mark first, and closing the
// window clears the marks.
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
#include "windows/position_mode/position_mode_window.h"

namespace kestrune {
namespace {

PositionModeWindow* positionModeOf(const MainWindow& window) {
  return qobject_cast<PositionModeWindow*>(window.toolWindow(ToolWindow::PositionMode));
}

class PositionLoopCommand : public ::testing::Test, protected test::MainWindowRig {
 protected:
  // Runs `check` inside the window's modal loop once its opening is over, then closes it.
  void whileOpen(std::function<void(PositionModeWindow&)> check) {
    whenOpen_ = [this, check] {
      PositionModeWindow* w = positionModeOf(window);
      if (!w || !state.DriveIdle() || !state.OpenWindowMarks[kMarkPositionMode]) {
        QTimer::singleShot(0, whenOpen_);
        return;
      }
      check(*w);
      ranCheck = true;
      w->close();
    };
    QTimer::singleShot(0, whenOpen_);
  }

  bool ranCheck = false;

 private:
  std::function<void()> whenOpen_;
};

TEST_F(PositionLoopCommand, OpensModallyAndKeepsTheOtherExclusiveWindowsOut) {
  int errorLogOpened = 0;
  window.installToolWindow(ToolWindow::ErrorLog, {[&] { ++errorLogOpened; }, {}, {}, {}});
  QAction* item = window.action(Command::PositionLoop);
  ASSERT_TRUE(item->isEnabled());
  ASSERT_TRUE(window.action(Command::PositionLoopButton)->isEnabled());

  whileOpen([&](PositionModeWindow& w) {
    EXPECT_TRUE(w.isModal());
    EXPECT_TRUE(state.ToolWindowOpen);
    window.action(Command::Scope)->trigger();
    window.action(Command::ErrorLog)->trigger();
    item->trigger();  // its own command while it is open: nothing
    EXPECT_EQ(positionModeOf(window), &w);
  });
  item->trigger();

  EXPECT_TRUE(ranCheck);
  ASSERT_EQ(dialogs.messages.size(), 2u);
  EXPECT_EQ(dialogs.messages[0].text, "Please close opened window(s) before you can open scope");
  EXPECT_EQ(dialogs.messages[1].text, "Please close opened window(s)");
  EXPECT_EQ(errorLogOpened, 0);
  EXPECT_FALSE(state.ToolWindowOpen);
  EXPECT_FALSE(state.OpenWindowMarks[kMarkPositionMode]);
  EXPECT_EQ(drive.reg(9), 0);  // the opening stopped any motion
}

TEST_F(PositionLoopCommand, RefusedWhileTheScopeIsOpen) {
  state.ToolWindowOpen = true;
  state.OpenWindowMarks[kMarkScope] = true;
  window.action(Command::PositionLoopButton)->trigger();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, "Please close other opened window(s)");
  EXPECT_EQ(dialogs.messages[0].title, "Orvane Kestrune for KD440");
  EXPECT_EQ(positionModeOf(window), nullptr);
  EXPECT_TRUE(drive.requests().empty());
  EXPECT_EQ(window.pointer(), Pointer::Default);
}

TEST_F(PositionLoopCommand, ClearsAClosingMarkLeftBehindAndOpensFromTheToolbar) {
  state.PositionModeClosing = true;
  Pointer pointerWhileOpen = Pointer::Default;
  whileOpen([&](PositionModeWindow& w) {
    EXPECT_FALSE(w.isClosed());
    pointerWhileOpen = window.pointer();
  });
  window.action(Command::PositionLoopButton)->trigger();
  EXPECT_TRUE(ranCheck);
  EXPECT_EQ(pointerWhileOpen, Pointer::Hourglass);
  EXPECT_EQ(window.pointer(), Pointer::Default);
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_FALSE(state.ToolWindowOpen);
}

TEST_F(PositionLoopCommand, PortClosedShowsTheCommunicationFailure) {
  port.close();
  window.action(Command::PositionLoop)->trigger();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, kCommFailureText);
  EXPECT_EQ(positionModeOf(window), nullptr);
  EXPECT_FALSE(state.ToolWindowOpen);
}

}  // namespace
}  // namespace kestrune
