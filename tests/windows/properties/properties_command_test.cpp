// The main window's two ways of opening the Properties window, with the real window against
// the simulated drive: the "Properties" menu item shows it modally under the hourglass after
// a port check; toolbar button 3 shows it without waiting and without a port check.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "shell/main_window.h"
#include "tests/support/drive_rig.h"
#include "tests/support/fake_dialogs.h"
#include "windows/properties/properties_window.h"

namespace kestrune {
namespace {

class PropertiesCommand : public ::testing::Test {
 protected:
  PropertiesCommand() : window(state, dialogs, settings, {}, {}) {
    state.link.state().DriveAddress = 1;
    state.link.state().BaudFactor = 38;
    setDriveCommandsEnabled(window, true);
    // The tuning windows' commands, as once their windows are built, so that what the
    // Properties window asks of them shows.
    for (Command c : {Command::CurrentLoop, Command::CurrentLoopButton, Command::PositionLoop})
      window.setAvailable(c, true);
  }
  PropertiesWindow* properties() const {
    return qobject_cast<PropertiesWindow*>(window.toolWindow(ToolWindow::Properties));
  }
  // True once the window's opening has read the drive.
  bool openedAndRead() const {
    PropertiesWindow* p = properties();
    return p && p->findChild<QPushButton*>("cmdOK")->isEnabled();
  }
  // Runs `action` in the window's modal loop once its opening has read the drive.
  void whenOpen(std::function<void(PropertiesWindow&)> action) {
    watch_ = [this, action] {
      if (!openedAndRead()) {
        QTimer::singleShot(0, watch_);
        return;
      }
      action(*properties());
    };
    QTimer::singleShot(0, watch_);
  }
  void processUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 1000 && !done(); ++i) QCoreApplication::processEvents();
  }
  void deleteClosedWindows() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  test::DriveRig rig;
  AppState state{rig.port, rig.clock};
  test::FakeDialogs dialogs;
  test::FakeAppSettings settings;
  MainWindow window;
  std::function<void()> watch_;
};

TEST_F(PropertiesCommand, MenuShowsItModallyUnderTheHourglassAndWaitsForIt) {
  ASSERT_TRUE(window.action(Command::Properties)->isEnabled());
  bool checked = false;
  whenOpen([&](PropertiesWindow& p) {
    EXPECT_TRUE(p.isModal());
    EXPECT_TRUE(p.isVisible());
    EXPECT_EQ(window.pointer(), Pointer::Hourglass);
    EXPECT_FALSE(state.ToolWindowOpen);
    checked = true;
    p.findChild<QPushButton*>("cmdOK")->click();
  });
  window.action(Command::Properties)->trigger();
  // The command returned only once the window had closed.
  EXPECT_TRUE(checked);
  EXPECT_EQ(window.pointer(), Pointer::Default);
  EXPECT_EQ(rig.writes(), (std::vector<std::pair<int, int>>{{0xFF, rig.drive.reg(0xFF)}}));
  EXPECT_TRUE(dialogs.messages.empty());
  deleteClosedWindows();
  EXPECT_EQ(properties(), nullptr);
}

TEST_F(PropertiesCommand, ADriveInVelocityModeTakesAwayTheTuningCommandsAndPositionModeGivesBack) {
  rig.drive.setReg(0xFF, 0x0010);
  ASSERT_TRUE(window.isEnabled(Command::CurrentLoop));
  whenOpen([](PropertiesWindow& p) { p.findChild<QPushButton*>("Command2")->click(); });
  window.action(Command::Properties)->trigger();
  EXPECT_FALSE(window.action(Command::CurrentLoopButton)->isEnabled());
  EXPECT_FALSE(window.isEnabled(Command::CurrentLoopButton));
  EXPECT_FALSE(window.isEnabled(Command::CurrentLoop));
  EXPECT_FALSE(window.isEnabled(Command::PositionLoop));
  EXPECT_TRUE(window.isEnabled(Command::Scope));
  EXPECT_TRUE(window.isEnabled(Command::PropertiesButton));

  // Back in position mode the button and "Position Loop" return; the "Current Loop" menu
  // command waits for the next read of all settings.
  rig.drive.setReg(0xFF, 0x0146);
  whenOpen([](PropertiesWindow& p) { p.findChild<QPushButton*>("Command2")->click(); });
  window.action(Command::Properties)->trigger();
  EXPECT_TRUE(window.isEnabled(Command::CurrentLoopButton));
  EXPECT_TRUE(window.isEnabled(Command::PositionLoop));
  EXPECT_FALSE(window.isEnabled(Command::CurrentLoop));
}

TEST_F(PropertiesCommand, MenuWithThePortClosedShowsTheMessageAndOpensNothing) {
  rig.port.close();
  window.action(Command::Properties)->trigger();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, kCommFailureText);
  EXPECT_EQ(dialogs.messages[0].title, kCommFailureTitle);
  EXPECT_EQ(properties(), nullptr);
  EXPECT_EQ(window.pointer(), Pointer::Default);
  EXPECT_TRUE(rig.drive.requests().empty());
}

TEST_F(PropertiesCommand, ToolbarShowsItWithoutWaitingAndItGoesAwayWhenClosed) {
  window.action(Command::PropertiesButton)->trigger();
  // The command has returned with the window on screen and the pointer back.
  QPointer<PropertiesWindow> p = properties();
  ASSERT_NE(p, nullptr);
  EXPECT_FALSE(p->isModal());
  EXPECT_TRUE(p->isVisible());
  EXPECT_EQ(window.pointer(), Pointer::Default);
  EXPECT_TRUE(rig.drive.requests().empty());  // its opening runs from the event loop
  processUntil([&] { return openedAndRead(); });
  ASSERT_TRUE(openedAndRead());
  EXPECT_EQ(rig.drive.requests().size(), 21u);
  EXPECT_FALSE(state.ToolWindowOpen);
  for (bool mark : state.OpenWindowMarks) EXPECT_FALSE(mark);

  p->findChild<QPushButton*>("Command2")->click();
  deleteClosedWindows();
  EXPECT_TRUE(p.isNull());
  EXPECT_EQ(properties(), nullptr);
  EXPECT_TRUE(rig.writes().empty());
}

TEST_F(PropertiesCommand, ToolbarAgainWhileItIsOpenBringsTheOpenOneForward) {
  window.action(Command::PropertiesButton)->trigger();
  QPointer<PropertiesWindow> first = properties();
  processUntil([&] { return openedAndRead(); });
  // A second window, were one opened, would be closed again here so that a modal one does
  // not hold the test.
  int others = 0;
  QTimer::singleShot(0, [&] {
    for (auto* p : window.findChildren<PropertiesWindow*>())
      if (p != first) {
        ++others;
        p->close();
      }
  });
  window.action(Command::PropertiesButton)->trigger();
  window.action(Command::Properties)->trigger();
  QCoreApplication::processEvents();
  EXPECT_EQ(properties(), first.data());
  EXPECT_EQ(others, 0);
  EXPECT_EQ(rig.drive.requests().size(), 21u);  // one opening only
  first->close();
  deleteClosedWindows();
  // Closed, the next press opens a fresh window.
  window.action(Command::PropertiesButton)->trigger();
  ASSERT_NE(properties(), nullptr);
  properties()->close();
  deleteClosedWindows();
}

// The window the toolbar opens stays beside the main window, and its OK writes back the flags
// word it read: a file, a download or a reset written meanwhile would be partly undone. Those
// commands wait, with the open window brought forward, until it is closed.
TEST_F(PropertiesCommand, SettingsWritesWaitUntilTheToolbarsWindowIsClosed) {
  window.action(Command::PropertiesButton)->trigger();
  QPointer<PropertiesWindow> p = properties();
  processUntil([&] { return openedAndRead(); });
  ASSERT_TRUE(openedAndRead());
  const size_t read = rig.drive.requests().size();
  for (Command c :
       {Command::FileOpen, Command::OpenFileButton, Command::Download, Command::Reset}) {
    dialogs.messages.clear();
    window.action(c)->trigger();
    ASSERT_EQ(dialogs.messages.size(), 1u) << int(c);
    EXPECT_EQ(dialogs.messages[0].text, "Please close all other opened window(s)");
    EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::Error);
    EXPECT_EQ(dialogs.messages[0].title, "Orvane Kestrune for KD440");
  }
  EXPECT_TRUE(dialogs.filters.empty());  // no file dialog came up
  EXPECT_EQ(rig.drive.requests().size(), read);
  p->close();
  deleteClosedWindows();
  // Closed, the download asks its question again (and is answered No).
  dialogs.messages.clear();
  window.action(Command::Download)->trigger();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].buttons, MessageButtons::YesNo);
}

TEST_F(PropertiesCommand, ToolbarMakesNoPortCheckAndTheWindowReportsTheFailure) {
  rig.port.close();
  window.action(Command::PropertiesButton)->trigger();
  QPointer<PropertiesWindow> p = properties();
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(dialogs.messages.empty());
  processUntil([&] { return p->findChild<QTimer*>("err")->isActive(); });
  p->flushDeferredReport();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, kCommFailureText);
  deleteClosedWindows();
  EXPECT_TRUE(p.isNull());
  EXPECT_TRUE(state.DriveIdle());
}

}  // namespace
}  // namespace kestrune
