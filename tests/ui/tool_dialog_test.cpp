// The window skeleton on the simulated drive: the open-window marks it raises and clears, the
// busy mark a failed opening keeps until its report, and how a sequence of the window learns
// that the window has gone.
#include "ui/tool_dialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "link/registers.h"
#include "tests/support/drive_rig.h"
#include "tests/support/fake_dialogs.h"

namespace kestrune {
namespace {

// A window whose opening and closing are what the test says.
class ProbeWindow final : public ToolDialog {
 public:
  ProbeWindow(AppState& app, Dialogs& dialogs, const ToolDialogSetup& setup)
      : ToolDialog(app, dialogs, setup, nullptr) {}
  std::function<void(ProbeWindow&)> onOpening;
  std::function<void()> onClosing;

  using ToolDialog::deferFailureReport;
  using ToolDialog::raiseMarks;
  using ToolDialog::reportCommFailureAndClose;

 protected:
  void opening() override {
    if (onOpening) onOpening(*this);
  }
  void closing() override {
    if (onClosing) onClosing();
  }
};

class Skeleton : public ::testing::Test {
 protected:
  std::unique_ptr<ProbeWindow> window(const ToolDialogSetup& setup) {
    return std::make_unique<ProbeWindow>(app, dialogs, setup);
  }
  // An opening that reads one register in a sequence of its own and defers the report of a
  // failure, as the drive windows do.
  static void readOrDefer(ProbeWindow& w, AppState& app) {
    DriveSequence sequence(app.link);
    w.raiseMarks();
    if (!app.link.exchange(Exchange::read(reg::kEncoderResolution))) w.deferFailureReport();
  }

  test::DriveRig rig;
  AppState app{rig.port, rig.clock};
  test::FakeDialogs dialogs;
};

TEST_F(Skeleton, MarksGoUpWithTheOpeningAndDownBeforeTheClosingRuns) {
  const struct {
    WindowMark mark;
    bool raisesToolWindowOpen;
    bool commandSetToolWindowOpen;
  } cases[] = {{kMarkScope, true, true},
               {kMarkPositionMode, true, true},
               {kMarkErrorLog, true, true},
               // The Current Loop's command ignores ToolWindowOpen; its window raises its mark.
               {kMarkCurrentLoop, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mark);
    app.ToolWindowOpen = c.commandSetToolWindowOpen;
    auto w = window({c.mark, 0, c.raisesToolWindowOpen});
    w->onOpening = [](ProbeWindow& p) { p.raiseMarks(); };
    EXPECT_FALSE(app.OpenWindowMarks[c.mark]);
    w->runOpening();
    EXPECT_TRUE(app.OpenWindowMarks[c.mark]);
    EXPECT_EQ(app.ToolWindowOpen, c.raisesToolWindowOpen);
    bool marksDownAtClosing = false;
    w->onClosing = [&] {
      marksDownAtClosing = !app.OpenWindowMarks[c.mark] && !app.ToolWindowOpen;
    };
    w->close();
    EXPECT_TRUE(marksDownAtClosing);
    for (bool mark : app.OpenWindowMarks) EXPECT_FALSE(mark);
    EXPECT_FALSE(app.ToolWindowOpen);
  }
}

TEST_F(Skeleton, AWindowClosedBeforeItsOpeningStillClearsToolWindowOpen) {
  app.ToolWindowOpen = true;  // set by the command before it showed the window
  auto w = window({kMarkErrorLog, 0});
  bool opened = false;
  w->onOpening = [&](ProbeWindow&) { opened = true; };
  w->close();
  w->runOpening();
  EXPECT_FALSE(opened);
  EXPECT_FALSE(app.ToolWindowOpen);
  EXPECT_FALSE(app.OpenWindowMarks[kMarkErrorLog]);
}

TEST_F(Skeleton, AFailedOpeningKeepsTheDriveBusyUntilItsReport) {
  rig.drive.faults().silent = true;
  auto w = window({kMarkScope, 1000});
  w->onOpening = [this](ProbeWindow& p) { readOrDefer(p, app); };
  w->runOpening();
  // The opening's own sequence has ended; the one the window holds for its report has not.
  EXPECT_FALSE(app.DriveIdle());
  EXPECT_EQ(app.link.state().SequenceDepth, 1);
  EXPECT_TRUE(dialogs.messages.empty());
  w->flushDeferredReport();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, kCommFailureText);
  EXPECT_TRUE(w->isClosed());
  EXPECT_TRUE(app.DriveIdle());
  EXPECT_EQ(app.link.state().SequenceDepth, 0);
}

TEST_F(Skeleton, APendingReportEndsHoweverTheWindowGoes) {
  const std::function<void(std::unique_ptr<ProbeWindow>&)> ways[] = {
      [](std::unique_ptr<ProbeWindow>& w) { w->close(); },  // the engineer closes it
      [](std::unique_ptr<ProbeWindow>& w) { w.reset(); },   // destroyed without closing
  };
  for (const auto& go : ways) {
    rig.drive.faults().silent = true;
    auto w = window({kMarkScope, 1000});
    w->onOpening = [this](ProbeWindow& p) { readOrDefer(p, app); };
    w->runOpening();
    ASSERT_FALSE(app.DriveIdle());
    go(w);
    EXPECT_TRUE(app.DriveIdle());
    EXPECT_EQ(app.link.state().SequenceDepth, 0);
    EXPECT_TRUE(dialogs.messages.empty());
  }
}

TEST_F(Skeleton, TheReportOfAFailureOutsideASequenceMarksTheDriveIdle) {
  rig.drive.faults().silent = true;
  auto w = window({std::nullopt, 500});
  // A composite read that gives up leaves the drive marked busy.
  ASSERT_FALSE(app.link.readRegistersWithRetries(reg::kEncoderResolution, 1));
  ASSERT_FALSE(app.DriveIdle());
  w->reportCommFailureAndClose();
  EXPECT_EQ(dialogs.messages.size(), 1u);
  EXPECT_TRUE(w->isClosed());
  EXPECT_TRUE(app.DriveIdle());
}

TEST_F(Skeleton, PresenceTellsClosedFromDestroyed) {
  auto w = window({std::nullopt, 500});
  const Presence presence = w->presence();
  EXPECT_FALSE(presence.gone());
  w->close();
  EXPECT_TRUE(presence.gone());
  EXPECT_FALSE(presence.destroyed());
  w.reset();
  EXPECT_TRUE(presence.gone());
  EXPECT_TRUE(presence.destroyed());
}

}  // namespace
}  // namespace kestrune
