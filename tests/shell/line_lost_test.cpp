// A line that goes away in the middle of a settings sequence is reported once, by the
// sequence; the main window's own report is for a line lost while the tool is idle.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "session/settings_commands.h"
#include "shell/main_window.h"
#include "shell/waiting_window.h"
#include "sim/sim_drive.h"
#include "sim/sim_port.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/main_window_rig.h"
#include "tests/support/virtual_clock.h"

namespace kestrune {
namespace {

class LineLost : public ::testing::Test, protected test::MainWindowRig {
 protected:
  LineLost() {
    dialogs.answers = {Answer::Yes};  // the download's confirmation
  }
  // The adapter is pulled `afterMs` into the download: the port closes itself and tells the
  // main window, as the real port does.
  void pullTheAdapterAfter(int afterMs) {
    clock.after(afterMs, [this] {
      port.close();
      window.lineLost();
    });
  }
  int commFailureMessages() const {
    int n = 0;
    for (const Message& m : dialogs.messages) n += m.text == kCommFailureText;
    return n;
  }
};

TEST_F(LineLost, InsideADownloadTheDownloadAloneReports) {
  // Early, between two writes, and during the store at the end of the sequence, whose own
  // failure is the communication-failure message.
  const struct {
    int afterMs;
    const char* report;
  } cases[] = {{130, kDownloadFailedText}, {2000, kDownloadFailedText}, {10000, kCommFailureText}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.afterMs);
    dialogs.messages.clear();
    dialogs.answers = {Answer::Yes};
    if (!port.isOpen()) port.open("COM1", 38400, nullptr);
    pullTheAdapterAfter(c.afterMs);
    window.settingsCommands().download();
    QCoreApplication::processEvents();       // the main window's deferred line-lost handling
    ASSERT_GE(dialogs.messages.size(), 2u);  // the question, then one report
    EXPECT_EQ(dialogs.messages.size(), 2u);
    EXPECT_EQ(dialogs.messages.back().text, c.report);
    EXPECT_TRUE(state.DriveIdle());
    EXPECT_FALSE(window.isEnabled(Command::Download));
  }
}

TEST_F(LineLost, WhileIdleTheMainWindowReportsOnce) {
  port.close();
  window.lineLost();
  QCoreApplication::processEvents();
  EXPECT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(commFailureMessages(), 1);
}

TEST_F(LineLost, TheWaitingWindowKeepsTheMainWindowFromTakingCommands) {
  window.showWaiting(kDownloadingText);
  ASSERT_NE(window.waitingWindow(), nullptr);
  EXPECT_EQ(window.waitingWindow()->windowModality(), Qt::ApplicationModal);
  window.hideWaiting();
}

}  // namespace
}  // namespace kestrune
