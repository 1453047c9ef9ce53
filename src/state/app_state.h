#pragma once
// Everything that lives for the whole run, created once in main and handed to each window by
// reference. A test builds its own, next to its own simulated drive.

#include <array>
#include <cstdint>

#include "link/drive_link.h"
#include "settings/settings_image.h"
#include "traces/curve_colours.h"
#include "traces/trace_state.h"

namespace kestrune {

// Which exclusive window is open; indexes as the windows use them.
enum WindowMark { kMarkCurrentLoop = 1, kMarkPositionMode = 3, kMarkErrorLog = 4, kMarkScope = 5 };

// The Position Mode window's pulse-generator boxes, in the engineer's units.
struct PulseGeneratorSettings {
  float velocityRpm = 300;
  float accelerationRps2 = 200;
  float distancePulses = 40000;
  float intervalMs = 100;
};

struct AppState {
  AppState(SerialPort& port, Clock& clock) : link(port, clock) {}

  DriveLink link;
  SettingsImage image;
  uint16_t DriveFlags = 0;  // the flags word of register 0xFF as the drive last gave it
  TraceState traces;

  bool ToolWindowOpen = false;
  std::array<bool, 6> openWindowMarks{};  // indexed by WindowMark, 1..5

  PulseGeneratorSettings pulseGenerator;
  // Set when the Position Mode window is asked to close, so that a capture it runs ends before
  // its next block; cleared by its Start and Stop and by the "Position Loop" command before it
  // opens the window again.
  bool positionModeClosing = false;
  CurveColours curveColours;

  // Placement helpers of the small windows, in pixels.
  int screenQuarterWidth = 0;
  int screenQuarterHeight = 0;

  bool& DriveIdle() { return link.state().DriveIdle; }
};

}  // namespace kestrune
