#pragma once
// The main window's commands that open the tool windows, decided without a window: the port
// check, and the rules by which Position Mode, Scope and Error Log keep out of each other's way.

#include <QString>
#include <functional>
#include <optional>

#include "platform/dialogs.h"
#include "session/shell_context.h"
#include "state/app_state.h"

namespace kestrune {

enum class ToolWindow { Properties, CurrentLoop, PositionMode, Scope, ErrorLog };

inline constexpr const char* kCloseOpenedWindows = "Please close opened window(s)";
inline constexpr const char* kCloseOtherWindows = "Please close other opened window(s)";
inline constexpr const char* kCloseBeforeScope =
    "Please close opened window(s) before you can open scope";

// One row per tool window: the menu item and toolbar button that open it, and how its command
// behaves. A new window is one row here and one line of the wiring.
struct ToolWindowRow {
  ToolWindow window;
  Command menu;
  Command button;
  // The exclusive windows (Position Mode, Scope, Error Log): only one of them is open at a
  // time, and the others are refused with `refusal`.
  std::optional<WindowMark> mark;
  const char* refusal = nullptr;
  // Its own command while it is open pauses or resumes it (the Scope's capture timer).
  bool commandToggles = false;
  // Properties: the toolbar button opens it without a port check and without waiting.
  bool toolbarModeless = false;
  // The hourglass while the window is open: from the menu and the toolbar alike (Properties),
  // or only from the toolbar (Position Mode).
  bool hourglassFromMenu = false;
  bool hourglassFromToolbar = false;
};

inline constexpr ToolWindowRow kToolWindowTable[] = {
    {ToolWindow::Properties, Command::Properties, Command::PropertiesButton, std::nullopt, nullptr,
     false, true, true, true},
    {ToolWindow::CurrentLoop, Command::CurrentLoop, Command::CurrentLoopButton, std::nullopt,
     nullptr},
    {ToolWindow::PositionMode, Command::PositionLoop, Command::PositionLoopButton,
     kMarkPositionMode, kCloseOtherWindows, false, false, false, true},
    {ToolWindow::Scope, Command::Scope, Command::ScopeButton, kMarkScope, kCloseBeforeScope, true},
    {ToolWindow::ErrorLog, Command::ErrorLog, Command::ErrorLogButton, kMarkErrorLog,
     kCloseOpenedWindows},
};

const ToolWindowRow& toolWindowRow(ToolWindow window);

enum class ToolVerdict {
  PortClosed,         // the communication-failure message
  Open,               // open the window (the exclusive ones set ToolWindowOpen first)
  AlreadyOpen,        // its own window is the open one: nothing to do
  ToggleAcquisition,  // the Scope is the open one: pause or resume it
  CloseOthers,        // another exclusive window is open: ask the engineer to close it
  SequenceRunning,    // a download, open, reset or read of all settings runs: nothing happens
};

struct ToolDecision {
  ToolVerdict verdict;
  QString closeOthersText;  // for CloseOthers
};

// `checkPort` is false only for the Properties toolbar button, which opens without asking.
ToolDecision decideToolCommand(ToolWindow window, const AppState& state, bool portOpen,
                               bool checkPort = true);

// How a tool window is shown; the windows are wired in here as they are built. A window
// without `open` is not available and its command does nothing.
struct ToolWindowHooks {
  std::function<void()> open;               // modal; the command returns when it has closed
  std::function<void()> openModeless;       // Properties from the toolbar
  std::function<void()> toggleAcquisition;  // Scope: switch its capture timer off or on
  std::function<void()> beforeOpen;         // Position Mode: clear its closing mark
};

enum class Origin { Menu, Toolbar };

// Runs the command of a menu item or toolbar button. Returns the decision it acted on.
ToolDecision runToolCommand(const ShellContext& ctx, ToolWindow window, Origin origin,
                            const ToolWindowHooks& hooks);

}  // namespace kestrune
