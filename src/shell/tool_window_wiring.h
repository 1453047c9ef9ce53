#pragma once
// Where the tool windows are built and wired into the main window's commands.

#include "platform/dialogs.h"
#include "state/app_state.h"

namespace kestrune {

class MainWindow;

// Installs every tool window that exists into its menu item and toolbar button.
void installToolWindows(MainWindow& main, AppState& state, Dialogs& dialogs);

}  // namespace kestrune
