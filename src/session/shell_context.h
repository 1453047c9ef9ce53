#pragma once
// What the shell's windowless commands and sequences work on: the run's state, the main window
// as they see it, and the dialogs.

#include "platform/dialogs.h"
#include "session/shell_view.h"
#include "state/app_state.h"

namespace kestrune {

struct ShellContext {
  AppState& state;
  ShellView& view;
  Dialogs& dialogs;
};

}  // namespace kestrune
