#pragma once
// The automatic backup of a drive's settings: before the tool or the command-line program writes
// settings to a drive, the settings read from it are saved as a configuration file in the
// backups folder, named "<drive ID>-<date>-<time>.ovd" (440-261-20260102-030405.ovd), and only
// the newest 50 of each drive are kept.

#include <QChar>
#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>

#include "settings/settings_image.h"

namespace kestrune {

using DriveIdentification = std::array<uint16_t, 2>;

inline constexpr int kBackupsKept = 50;

// "440-261": the two identification words of the connect check.
QString driveIdText(const DriveIdentification& id);
// "440-261-20260102-030405.ovd"; a second backup in the same second is "...-030405-2.ovd".
QString backupFileName(const DriveIdentification& id, const QDateTime& when, int sameSecond = 1);

struct BackupResult {
  bool ok = false;
  QString path;   // the file written, or the one that could not be
  QString error;  // why not, in the system's words
};

// Writes the image through the atomic file writer into `folder` (made when missing), never over
// an earlier backup, then removes the drive's backups beyond the newest kBackupsKept.
BackupResult saveBackup(const QString& folder, const DriveIdentification& id,
                        const SettingsImage& image, QChar separator,
                        const QDateTime& when = QDateTime::currentDateTime());
// Removes all but the newest `keep` backups of the drive; every other file is left alone.
void pruneBackups(const QString& folder, const DriveIdentification& id, int keep = kBackupsKept);

}  // namespace kestrune
