/*
 * Finds the device behind a COM number, the default backup folder and the port list's text.
 */
#include "platform/app_settings.h"

#include <QDir>
#include <algorithm>

namespace kestrune {

std::optional<QString> resolvePort(int n, const AppSettings& settings, QStringList systemPorts) {
  // An empty configured path counts as none and falls through to the system's ports.
  if (auto configured = settings.portPath(n); configured && !configured->isEmpty())
    return configured;
  // The order is by character, so ttyUSB10 comes before ttyUSB2; the list is the function's own
  // copy.
  std::sort(systemPorts.begin(), systemPorts.end());
  if (n >= 1 && n <= systemPorts.size()) return systemPorts.at(n - 1);
  return std::nullopt;
}

QString defaultBackupFolder() {
  QString data = qEnvironmentVariable("XDG_DATA_HOME");
  if (data.isEmpty() || QDir::isRelativePath(data))
    data = QDir(QDir::homePath()).filePath(QStringLiteral(".local/share"));
  return QDir(data).filePath(QStringLiteral("kestrune/backups"));
}

QString portListText(int n, const std::optional<QString>& device) {
  return QStringLiteral("COM%1  %2").arg(n).arg(device ? *device : QStringLiteral("(none)"));
}

}  // namespace kestrune
