/*
 * Fills the shared AppState with its starting values. The screen quarters use integer division, so
 * 1366 by 768 pixels gives 341 and 192.
 */
#include "shell/startup.h"

namespace kestrune {

void applyStartupDefaults(AppState& state, int screenWidth, int screenHeight) {
  state.screenQuarterWidth = screenWidth / 4;
  state.screenQuarterHeight = screenHeight / 4;

  TraceState& t = state.traces;
  t.currentOn = true;
  t.velocityOn = true;
  t.posErrOn = true;
  t.posBakOn = false;
  t.posRefOn = false;
  t.encoderResolution = 4000;
  t.traceTimeCode = 10;

  state.pulseGenerator = PulseGeneratorSettings{};
  state.ToolWindowOpen = false;
  state.openWindowMarks.fill(false);
  state.curveColours = CurveColours{};
}

}  // namespace kestrune
