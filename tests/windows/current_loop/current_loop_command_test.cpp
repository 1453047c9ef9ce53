// The main window's "Current Loop" command (menu MnuCurrentLoop and toolbar button 4) with the
// real window against the simulated drive: it opens the window modally when the port is open,
// whatever ToolWindowOpen says, and shows the communication-failure message when it is closed;
// a trip seen during a Test reaches the main window's status line.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTimer>
#include <functional>

#include "link/registers.h"
#include "shell/main_window.h"
#include "sim/sim_drive.h"
#include "sim/sim_port.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/main_window_rig.h"
#include "tests/support/virtual_clock.h"
#include "windows/current_loop/current_loop_figures.h"
#include "windows/current_loop/current_loop_window.h"

namespace kestrune {
namespace {

class CurrentLoopCommand : public ::testing::TestWithParam<Command>, protected test::MainWindowRig {
 protected:
  CurrentLoopCommand() { drive.setReg(reg::kCurrentKp, 1700); }
  CurrentLoopWindow* open() const {
    return qobject_cast<CurrentLoopWindow*>(window.toolWindow(ToolWindow::CurrentLoop));
  }
  // Runs inside the window's modal loop, once its opening reads are over, then closes it.
  void whileOpen(std::function<void(CurrentLoopWindow&)> check) {
    inside_ = [this, check] {
      CurrentLoopWindow* w = open();
      if (!w || !state.DriveIdle() || !state.OpenWindowMarks[kMarkCurrentLoop]) {
        QTimer::singleShot(0, inside_);
        return;
      }
      check(*w);
      w->close();
    };
    QTimer::singleShot(0, inside_);
  }

  std::function<void()> inside_;
};

TEST_P(CurrentLoopCommand, OpensTheWindowModallyAndReturnsWhenItCloses) {
  QAction* command = window.action(GetParam());
  ASSERT_TRUE(command->isEnabled());
  // Not consulted by this command: another window's mark does not keep it out.
  state.ToolWindowOpen = true;
  bool checked = false;
  whileOpen([&](CurrentLoopWindow& w) {
    EXPECT_TRUE(w.isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), &w);
    EXPECT_EQ(w.findChild<QLineEdit*>("Text1(0)")->text(), "1700");
    checked = true;
  });
  command->trigger();
  EXPECT_TRUE(checked);
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_FALSE(state.OpenWindowMarks[kMarkCurrentLoop]);
  EXPECT_FALSE(state.ToolWindowOpen);  // the closing clears it
  EXPECT_EQ(drive.writes().back(), std::make_pair(2, uint16_t(0)));
}

TEST_P(CurrentLoopCommand, ClosedPortShowsTheCommunicationFailureAndOpensNothing) {
  port.close();
  window.action(GetParam())->trigger();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, kCommFailureText);
  EXPECT_EQ(dialogs.messages[0].title, kCommFailureTitle);
  EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::Error);
  EXPECT_EQ(open(), nullptr);
  EXPECT_TRUE(drive.requests().empty());
}

TEST_P(CurrentLoopCommand, FiguresUseTheSamplePeriodOfThePreferences) {
  settings.samplePeriodMs = 0.2;
  QString shown, expected;
  whileOpen([&](CurrentLoopWindow& w) {
    w.onTestClicked();
    shown = w.findChild<QLabel*>("stepFigures")->text();
    expected = stepFiguresLine(stepFigures(w.response()), 0.2);
  });
  window.action(GetParam())->trigger();
  EXPECT_FALSE(shown.isEmpty());
  EXPECT_EQ(shown, expected);
}

TEST_P(CurrentLoopCommand, ATripDuringATestIsShownOnTheStatusLine) {
  drive.setReg(0xF5, 100);  // a peak current limit of 1 A, which a 5 A step passes
  QLabel* notice = window.statusLabel(StatusField::Trip);
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->text(), "");
  whileOpen([&](CurrentLoopWindow& w) {
    w.findChild<QLineEdit*>("Text1(2)")->setText("5");
    w.onTestClicked();
  });
  window.action(GetParam())->trigger();
  EXPECT_TRUE(dialogs.messages.empty());
  // It stays after the window has closed.
  EXPECT_EQ(notice->text(), "Drive tripped: Over Current");
  EXPECT_EQ(notice->palette().color(QPalette::WindowText), QColor(200, 0, 0));
}

INSTANTIATE_TEST_SUITE_P(MenuAndToolbar, CurrentLoopCommand,
                         ::testing::Values(Command::CurrentLoop, Command::CurrentLoopButton));

TEST(CurrentLoopToolbar, IsTheFourthButton) {
  test::VirtualClock clock;
  sim::SimDrive drive;
  sim::SimPort port(drive, clock);
  AppState state(port, clock);
  test::FakeDialogs dialogs;
  test::FakeAppSettings settings;
  MainWindow window(state, dialogs, settings, {}, {});
  EXPECT_EQ(window.action(Command::CurrentLoopButton)->objectName(), "Button4");
  EXPECT_EQ(window.action(Command::CurrentLoop)->objectName(), "MnuCurrentLoop");
}

}  // namespace
}  // namespace kestrune
