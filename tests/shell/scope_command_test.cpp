// The "Scope" command of the main window with the real Scope window against the simulated
// drive: it opens modally with the exclusive marks raised, a second "Scope" pauses and resumes
// the captures, and closing clears the marks.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <functional>

#include "shell/main_window.h"
#include "sim/sim_drive.h"
#include "sim/sim_port.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/main_window_rig.h"
#include "tests/support/virtual_clock.h"
#include "windows/scope/scope_window.h"

namespace kestrune {
namespace {

ScopeWindow* scopeOf(const MainWindow& window) {
  return qobject_cast<ScopeWindow*>(window.toolWindow(ToolWindow::Scope));
}

class ScopeCommand : public ::testing::Test, protected test::MainWindowRig {};

TEST_F(ScopeCommand, OpensPausesResumesAndClearsItsMarks) {
  QAction* scopeItem = window.action(Command::Scope);
  ASSERT_TRUE(scopeItem->isEnabled());

  bool checked = false;
  // Runs inside the Scope's modal loop, once its opening exchanges are over.
  std::function<void()> whenOpen = [&] {
    ScopeWindow* scope = scopeOf(window);
    if (!scope || !state.DriveIdle() || !state.OpenWindowMarks[kMarkScope]) {
      QTimer::singleShot(0, whenOpen);
      return;
    }
    EXPECT_TRUE(state.ToolWindowOpen);
    EXPECT_FALSE(scope->acquisitionRunning());
    scopeItem->trigger();
    EXPECT_TRUE(scope->acquisitionRunning());
    scopeItem->trigger();
    EXPECT_FALSE(scope->acquisitionRunning());
    checked = true;
    scope->close();
  };
  QTimer::singleShot(0, whenOpen);
  scopeItem->trigger();

  EXPECT_TRUE(checked);
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_FALSE(state.ToolWindowOpen);
  EXPECT_FALSE(state.OpenWindowMarks[kMarkScope]);
  // The opening read the encoder resolution and selected the three capture channels.
  EXPECT_EQ(state.traces.encoderResolution, drive.reg(19));
  const auto writes = drive.writes();
  EXPECT_NE(std::find(writes.begin(), writes.end(), std::pair<int, uint16_t>(17, 145)),
            writes.end());
}

TEST_F(ScopeCommand, ThePlotExportRemembersItsFolderInThePreferences) {
  settings.folders[RecentFolder::PlotExport] = "/plots/last";
  settings.folders[RecentFolder::Configuration] = "/drives";
  dialogs.saveNames = {std::nullopt};
  QTimer::singleShot(0, [&] {
    ScopeWindow* scope = scopeOf(window);
    ASSERT_NE(scope, nullptr);
    scope->plotExport()->savePlotPng();  // cancelled
    scope->close();
  });
  window.action(Command::Scope)->trigger();
  EXPECT_EQ(dialogs.folders, std::vector<QString>{"/plots/last"});
}

TEST_F(ScopeCommand, ClosedBeforeItsOpeningRanLeavesNoMarksAndNoExchanges) {
  // Queued ahead of the window's own opening step.
  QTimer::singleShot(0, [&] {
    ASSERT_NE(scopeOf(window), nullptr);
    scopeOf(window)->close();
  });
  window.action(Command::Scope)->trigger();
  QCoreApplication::processEvents();

  EXPECT_FALSE(state.ToolWindowOpen);
  EXPECT_FALSE(state.OpenWindowMarks[kMarkScope]);
  EXPECT_TRUE(drive.requests().empty());
}

}  // namespace
}  // namespace kestrune
