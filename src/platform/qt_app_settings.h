#pragma once
#include <QSettings>

#include "platform/app_settings.h"

namespace kestrune {

// INI file of organisation "Orvane", application "Kestrune": [Ports] COM1..COM12, [Web]
// Host, AboutLink1, AboutLink2, [CurrentLoop] SamplePeriodMs, and what the tool remembers,
// [Recent] Port, ConfigFolder, ExportFolder, [Drive] VerifyAfterDownload. The backups go to the
// default backup folder.
class QtAppSettings final : public AppSettings {
 public:
  QtAppSettings();
  std::optional<QString> portPath(int n) const override;
  QString webHost() const override;
  QString aboutLink(int index) const override;
  double stepSamplePeriodMs() const override;
  std::optional<int> lastPort() const override;
  void setLastPort(int n) override;
  QString recentFolder(RecentFolder kind) const override;
  void setRecentFolder(RecentFolder kind, const QString& folder) override;
  bool verifyAfterDownload() const override;
  void setVerifyAfterDownload(bool on) override;
  QString backupFolder() const override { return defaultBackupFolder(); }

 private:
  mutable QSettings settings_;
};

}  // namespace kestrune
