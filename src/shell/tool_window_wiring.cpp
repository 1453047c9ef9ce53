#include "shell/tool_window_wiring.h"

#include "shell/main_window.h"
#include "traces/scope_window.h"
#include "windows/position_mode_window.h"

namespace kestrune {

namespace {

// Shows a window modally over the main window. It may close itself inside its own exchanges,
// so it is deleted only once its loop has returned.
template <class Window>
std::function<void()> modal(MainWindow& main, ToolWindow id, AppState& state, Dialogs& dialogs) {
  return [&main, id, &state, &dialogs] {
    auto* window = new Window(state, dialogs, &main);
    main.setOpenToolWindow(id, window);
    window->openModal();
    window->deleteLater();
  };
}

// Shows a window without waiting for it; it deletes itself once closed.
template <class Window>
std::function<void()> modeless(MainWindow& main, ToolWindow id, AppState& state, Dialogs& dialogs) {
  return [&main, id, &state, &dialogs] {
    auto* window = new Window(state, dialogs, &main);
    main.setOpenToolWindow(id, window);
    window->openModeless();
  };
}

}  // namespace

void installToolWindows(MainWindow& main, AppState& state, Dialogs& dialogs) {
  ToolWindowHooks scope;
  scope.open = modal<ScopeWindow>(main, ToolWindow::Scope, state, dialogs);
  scope.toggleAcquisition = [&main] {
    if (auto* w = qobject_cast<ScopeWindow*>(main.toolWindow(ToolWindow::Scope)))
      w->toggleAcquisition();
  };
  main.installToolWindow(ToolWindow::Scope, scope);

  ToolWindowHooks positionMode;
  positionMode.open = modal<PositionModeWindow>(main, ToolWindow::PositionMode, state, dialogs);
  // A window closed a moment ago may have left its closing mark; this opening is a new one.
  positionMode.beforeOpen = [&state] { state.positionModeClosing = false; };
  main.installToolWindow(ToolWindow::PositionMode, positionMode);
}

}  // namespace kestrune
