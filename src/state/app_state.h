#pragma once
// Everything that lives for the whole run, created once in main and handed to each window by
// reference. A test builds its own, next to its own simulated drive.

#include <array>
#include <cstdint>
#include <optional>

#include "link/drive_link.h"
#include "settings/settings_image.h"
#include "state/tuning_history.h"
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

// Field names: the drive's flags, marks and words that windows share are written as the drive
// tools have always named them (DriveIdle, ToolWindowOpen, DriveFlags, OpenWindowMarks); the
// objects the run holds (the link, the image, the traces, the history) are plain members.
struct AppState {
  AppState(SerialPort& port, Clock& clock) : link(port, clock) {}

  DriveLink link;
  SettingsImage image;
  uint16_t DriveFlags = 0;  // the flags word of register 0xFF as the drive last gave it
  // The drive's settings as the last read of all settings that went through found them, kept
  // apart from the image the engineer changes: what a backup saves and what the download's
  // question compares with. Empty until such a read, and again from the next connection on.
  std::optional<SettingsImage> imageAsRead;
  // The drive's two identification words (registers 253 and 254) as the connect check read
  // them; they name the drive's backups.
  std::array<uint16_t, 2> DriveIdentification{};
  TraceState traces;

  bool ToolWindowOpen = false;
  std::array<bool, 6> OpenWindowMarks{};  // indexed by WindowMark, 1..5

  PulseGeneratorSettings pulseGenerator;
  // Set when the Position Mode window is asked to close, so that a capture it runs ends before
  // its next block; cleared by its Start and Stop and by the "Position Loop" command before it
  // opens the window again. Written only by the window's run controller (PositionModeController).
  bool PositionModeClosing = false;
  CurveColours curveColours;
  // The Current Loop Tests and Position Mode runs of the connected drive; the connection opens
  // it for the drive it reached and closing the connection empties it.
  TuningHistory tuningHistory;

  // Placement helpers of the small windows, in pixels.
  int ScreenQuarterWidth = 0;
  int ScreenQuarterHeight = 0;

  bool& DriveIdle() { return link.state().DriveIdle; }
};

}  // namespace kestrune
