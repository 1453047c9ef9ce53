#include "shell/tool_window_wiring.h"

#include "shell/main_window.h"
#include "windows/current_loop/current_loop_window.h"
#include "windows/error_log/error_log_window.h"
#include "windows/position_mode/position_mode_window.h"
#include "windows/properties/properties_window.h"
#include "windows/scope/scope_window.h"

namespace kestrune {

namespace {

// Shows a window modally over the main window. It may close itself inside its own exchanges,
// so it is deleted only once its loop has returned.
// `prepare` hands the window what it needs of the main window before it opens.
template <class Window>
std::function<void()> modal(MainWindow& main, ToolWindow id, AppState& state, Dialogs& dialogs,
                            std::function<void(Window&)> prepare = {}) {
  return [&main, id, &state, &dialogs, prepare] {
    auto* window = new Window(state, dialogs, &main);
    if (prepare) prepare(*window);
    main.setOpenToolWindow(id, window);
    window->openModal();
    window->deleteLater();
  };
}

// Shows a window without waiting for it; it deletes itself once closed.
template <class Window>
std::function<void()> modeless(MainWindow& main, ToolWindow id, AppState& state, Dialogs& dialogs,
                               std::function<void(Window&)> prepare = {}) {
  return [&main, id, &state, &dialogs, prepare] {
    auto* window = new Window(state, dialogs, &main);
    if (prepare) prepare(*window);
    main.setOpenToolWindow(id, window);
    window->openModeless();
    // The button's click leaves the main window active; the engineer types into the window.
    window->activateWindow();
  };
}

// The Properties toolbar button opens the window without waiting, so a second one could be
// asked for while the first is open; both would then read and write the same registers, and the
// second OK would undo the first. The open one comes to the front instead.
std::function<void()> unlessPropertiesOpen(MainWindow& main, std::function<void()> open) {
  return [&main, open = std::move(open)] {
    if (ToolDialog* w = main.toolWindow(ToolWindow::Properties); w && !w->isClosed()) {
      w->raise();
      w->activateWindow();
      return;
    }
    open();
  };
}

void installProperties(MainWindow& main, AppState& state, Dialogs& dialogs) {
  // The drive's operating mode decides which tuning commands the main window offers.
  const std::function<void(PropertiesWindow&)> prepare = [&main](PropertiesWindow& w) {
    w.setModeCommandSetter([&main](const ModeCommandStates& s) {
      if (s.currentLoopButton) main.setEnabled(Command::CurrentLoopButton, *s.currentLoopButton);
      if (s.currentLoopMenu) main.setEnabled(Command::CurrentLoop, *s.currentLoopMenu);
      if (s.positionLoopMenu) main.setEnabled(Command::PositionLoop, *s.positionLoopMenu);
    });
  };
  ToolWindowHooks properties;
  properties.open = unlessPropertiesOpen(
      main, modal<PropertiesWindow>(main, ToolWindow::Properties, state, dialogs, prepare));
  properties.openModeless = unlessPropertiesOpen(
      main, modeless<PropertiesWindow>(main, ToolWindow::Properties, state, dialogs, prepare));
  main.installToolWindow(ToolWindow::Properties, properties);
}

}  // namespace

void installToolWindows(MainWindow& main, AppState& state, Dialogs& dialogs) {
  installProperties(main, state, dialogs);
  ToolWindowHooks scope;
  scope.open = modal<ScopeWindow>(main, ToolWindow::Scope, state, dialogs, [&main](ScopeWindow& w) {
    w.plotExport()->rememberFoldersIn(main.preferences());
  });
  scope.toggleAcquisition = [&main] {
    if (auto* w = qobject_cast<ScopeWindow*>(main.toolWindow(ToolWindow::Scope)))
      w->toggleAcquisition();
  };
  main.installToolWindow(ToolWindow::Scope, scope);

  ToolWindowHooks positionMode;
  positionMode.open = modal<PositionModeWindow>(
      main, ToolWindow::PositionMode, state, dialogs,
      [&main](PositionModeWindow& w) { w.plotExport()->rememberFoldersIn(main.preferences()); });
  // A window closed a moment ago may have left its closing mark; this opening is a new one.
  positionMode.beforeOpen = [&state] { state.positionModeClosing = false; };
  main.installToolWindow(ToolWindow::PositionMode, positionMode);

  ToolWindowHooks errorLog;
  errorLog.open = modal<ErrorLogWindow>(main, ToolWindow::ErrorLog, state, dialogs);
  main.installToolWindow(ToolWindow::ErrorLog, errorLog);

  ToolWindowHooks currentLoop;
  currentLoop.open = modal<CurrentLoopWindow>(
      main, ToolWindow::CurrentLoop, state, dialogs, [&main](CurrentLoopWindow& w) {
        w.setSamplePeriodMs(main.preferences().stepSamplePeriodMs());
        w.plotExport()->rememberFoldersIn(main.preferences());
      });
  main.installToolWindow(ToolWindow::CurrentLoop, currentLoop);
}

}  // namespace kestrune
