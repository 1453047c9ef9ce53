#pragma once
// The tool's own preferences (never the drive's settings).

#include <QString>
#include <QStringList>
#include <optional>

namespace kestrune {

// How far apart the drive records the samples of its current step test, in ms: the period the
// simulated drive records at.
inline constexpr double kDefaultStepSamplePeriodMs = 0.05;
// The folders the file dialogs remember, one per kind of file.
enum class RecentFolder { Configuration, PlotExport };

class AppSettings {
 public:
  virtual ~AppSettings() = default;
  // The device path configured for COMn (n from 1 to 12), if any.
  virtual std::optional<QString> portPath(int n) const = 0;
  // Host of the maker's web site, e.g. "https://www.example.com" (no trailing slash).
  virtual QString webHost() const = 0;
  // The two addresses shown as links in the About box.
  virtual QString aboutLink(int index) const = 0;
  // The sample period of the current step response, for its figures in milliseconds.
  virtual double stepSamplePeriodMs() const { return kDefaultStepSamplePeriodMs; }

  // What the tool remembers between runs. A source of preferences that cannot keep anything
  // may leave these as they are: nothing is remembered and the tool starts from its defaults.
  // The COMn number (1 to 12) of the last connection that reached a drive.
  virtual std::optional<int> lastPort() const { return std::nullopt; }
  virtual void setLastPort(int) {}
  // The folder of the last file chosen in a dialog of that kind; empty for none.
  virtual QString recentFolder(RecentFolder) const { return {}; }
  virtual void setRecentFolder(RecentFolder, const QString&) {}
  // Whether a download reads all settings back and compares them ("Verify after Download").
  virtual bool verifyAfterDownload() const { return false; }
  virtual void setVerifyAfterDownload(bool) {}
  // Where the drive's settings are backed up before the tool writes to it; empty for a source
  // of preferences that keeps no files (no backups are made then).
  virtual QString backupFolder() const { return {}; }
};

// $XDG_DATA_HOME/kestrune/backups, or ~/.local/share/kestrune/backups when XDG_DATA_HOME is not
// set (or not an absolute path, which the XDG rules ignore).
QString defaultBackupFolder();

// COMn resolved to a device: the configured path, else the n-th of the system's serial
// devices in name order, else nothing.
std::optional<QString> resolvePort(int n, const AppSettings& settings, QStringList systemPorts);

// "COM1  /dev/ttyUSB0" or "COM3  (none)" for the port list of the Connect window.
QString portListText(int n, const std::optional<QString>& device);

}  // namespace kestrune
