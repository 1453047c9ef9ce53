#pragma once
// The texts of the main window's status line: which port and device the tool talks to, which
// drive answered there, and whether the line is closed, open or busy with a sequence.

#include <QString>
#include <optional>

#include "session/shell_view.h"

namespace kestrune {

enum class LineStatus { NotConnected, Connected, Busy };

// "COM3  /dev/ttyUSB0", or "No port open".
QString statusPortText(const std::optional<ConnectedDrive>& drive);
// "Drive ID 440 / 261 (0x01B8 / 0x0105)", or empty without a drive.
QString statusDriveText(const std::optional<ConnectedDrive>& drive);
// "Not connected", "Connected", "Busy".
QString statusStateText(LineStatus status);

// After a lost line: "Line lost", or, once its device is there again (an adapter plugged back
// in), that it is back and can be reconnected.
QString statusLostText(const QString& device, bool deviceBack);

// Busy while any sequence runs (DriveIdle clear, or a command's own busy mark), else as the
// port stands.
LineStatus lineStatus(bool portOpen, bool sequenceRunning);

}  // namespace kestrune
