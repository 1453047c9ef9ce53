/*
 * Turns connection values passed in by the caller into status line texts. Nothing here keeps state
 * or touches the port, so the functions can be called in any order.
 */
#include "shell/status_line.h"

namespace kestrune {

namespace {

QString hexWord(uint16_t word) {
  // Pads to four digits, and toUpper covers only the digits, so the prefix stays lower case: 171
  // becomes 0x00AB.
  return QStringLiteral("0x") + QStringLiteral("%1").arg(word, 4, 16, QLatin1Char('0')).toUpper();
}

}  // namespace

QString statusPortText(const std::optional<ConnectedDrive>& drive) {
  if (!drive) return QStringLiteral("No port open");
  return QStringLiteral("COM%1  %2").arg(drive->portNumber).arg(drive->device);
}

QString statusDriveText(const std::optional<ConnectedDrive>& drive) {
  if (!drive) return {};
  const uint16_t a = drive->identification[0], b = drive->identification[1];
  return QStringLiteral("Drive ID %1 / %2 (%3 / %4)").arg(a).arg(b).arg(hexWord(a), hexWord(b));
}

QString statusStateText(LineStatus status) {
  switch (status) {
    case LineStatus::Connected:
      return QStringLiteral("Connected");
    case LineStatus::Busy:
      return QStringLiteral("Busy");
    case LineStatus::NotConnected:
      // Leaves the switch for the shared return, which also covers a value outside the enum.
      break;
  }
  return QStringLiteral("Not connected");
}

QString statusLostText(const QString& device, bool deviceBack) {
  if (!deviceBack) return QStringLiteral("Line lost");
  return QStringLiteral("Line lost; %1 is back: Drive > Reconnect").arg(device);
}

LineStatus lineStatus(bool portOpen, bool sequenceRunning) {
  // Tested first, so a running sequence shows as Busy even if the port is reported closed.
  if (sequenceRunning) return LineStatus::Busy;
  return portOpen ? LineStatus::Connected : LineStatus::NotConnected;
}

}  // namespace kestrune
