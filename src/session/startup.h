#pragma once
// The process-wide defaults the main window sets as it loads, before any window relies on them.

#include <QString>

#include "state/app_state.h"

namespace kestrune {

// Screen size in pixels; the small windows are placed from its quarters.
void applyStartupDefaults(AppState& state, int screenWidth, int screenHeight);

// The folder that holds the program's file `fileName` (the factory defaults): the executable's
// own folder, as in the build tree, else the installed data folder beside bin
// (share/kestrune). When neither holds it, the executable's folder, so that the command that
// needs the file reports it missing there.
QString programDataFolder(const QString& executableFolder, const QString& fileName);

}  // namespace kestrune
