#pragma once
// The process-wide defaults the main window sets as it loads, before any window relies on them.

#include "state/app_state.h"

namespace kestrune {

// Screen size in pixels; the small windows are placed from its quarters.
void applyStartupDefaults(AppState& state, int screenWidth, int screenHeight);

}  // namespace kestrune
