// Each tool window once its opening has run against the simulated drive, before any Test,
// Start or capture: no timer of its own runs, so nothing ticks while the engineer only looks.
// The Error Log's blink is the one wanted exception.
#include <gtest/gtest.h>

#include <QTimer>
#include <functional>
#include <memory>

#include "link/registers.h"
#include "tests/support/drive_rig.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/paint_recorder.h"
#include "windows/current_loop/current_loop_window.h"
#include "windows/error_log/error_log_window.h"
#include "windows/position_mode/position_mode_window.h"
#include "windows/scope/scope_window.h"

namespace kestrune {
namespace {

struct Opened {
  test::DriveRig rig;
  AppState app{rig.port, rig.clock};
  test::FakeDialogs dialogs;
  std::unique_ptr<ToolDialog> window;
};

template <typename Window>
std::unique_ptr<ToolDialog> make(AppState& app, Dialogs& dialogs) {
  return std::make_unique<Window>(app, dialogs);
}

std::vector<std::string> activeTimers(const QWidget& window) {
  std::vector<std::string> names;
  for (const QTimer* t : window.findChildren<QTimer*>())
    if (t->isActive()) names.push_back(t->objectName().toStdString());
  return names;
}

TEST(IdleWindows, NoTimerRunsAfterTheOpeningButTheErrorLogsBlink) {
  using Make = std::function<std::unique_ptr<ToolDialog>(AppState&, Dialogs&)>;
  const struct {
    const char* window;
    Make make;
    std::vector<std::string> running;
  } cases[] = {
      {"Current Loop", make<CurrentLoopWindow>, {}},
      {"Position Mode", make<PositionModeWindow>, {}},
      {"Scope", make<ScopeWindow>, {}},
      {"Error Log", make<ErrorLogWindow>, {"Timer1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.window);
    Opened o;
    o.app.link.state().DriveAddress = 1;
    o.app.link.state().BaudFactor = 38;
    o.rig.drive.setReg(reg::kEncoderResolution, 4000);
    o.app.ToolWindowOpen = true;  // the main window's command sets it before opening
    o.window = c.make(o.app, o.dialogs);
    o.window->show();
    o.window->runOpening();
    test::PaintRecorder::settle();

    for (const Message& m : o.dialogs.messages) ADD_FAILURE() << m.text.toStdString();
    EXPECT_FALSE(o.window->isClosed());
    EXPECT_EQ(activeTimers(*o.window), c.running);
  }
}

}  // namespace
}  // namespace kestrune
