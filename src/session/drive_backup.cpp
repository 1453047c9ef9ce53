#include "session/drive_backup.h"

#include <QDir>
#include <QRegularExpression>
#include <algorithm>
#include <vector>

#include "platform/atomic_file.h"
#include "settings/config_file.h"

namespace kestrune {

namespace {

// A second backup in one second (several drives of the same kind at once) takes the next free
// number; far more than that in one second is not a backup but a fault.
constexpr int kMaxSameSecond = 1000;

struct BackupName {
  QString file;
  QString stamp;  // "20260102-030405"
  int sameSecond = 1;
};

std::vector<BackupName> backupsOf(const QString& folder, const DriveIdentification& id) {
  const QRegularExpression pattern(QStringLiteral("^%1-(\\d{8}-\\d{6})(?:-(\\d+))?\\.ovd$")
                                       .arg(QRegularExpression::escape(driveIdText(id))));
  std::vector<BackupName> found;
  for (const QString& file : QDir(folder).entryList(QDir::Files)) {
    const auto m = pattern.match(file);
    if (m.hasMatch())
      found.push_back({file, m.captured(1), m.captured(2).isEmpty() ? 1 : m.captured(2).toInt()});
  }
  return found;
}

}  // namespace

QString driveIdText(const DriveIdentification& id) {
  return QStringLiteral("%1-%2").arg(id[0]).arg(id[1]);
}

QString backupFileName(const DriveIdentification& id, const QDateTime& when, int sameSecond) {
  const QString stamp = when.toString(QStringLiteral("yyyyMMdd-HHmmss"));
  const QString number = sameSecond > 1 ? QStringLiteral("-%1").arg(sameSecond) : QString();
  return QStringLiteral("%1-%2%3.ovd").arg(driveIdText(id), stamp, number);
}

BackupResult saveBackup(const QString& folder, const DriveIdentification& id,
                        const SettingsImage& image, QChar separator, const QDateTime& when) {
  const QDir dir(folder);
  // A folder that cannot be made shows in the write's own reason (no such file, no permission).
  dir.mkpath(QStringLiteral("."));
  const QByteArray text = formatConfig(image, separator);
  for (int n = 1; n <= kMaxSameSecond; ++n) {
    const QString path = dir.filePath(backupFileName(id, when, n));
    const FileWrite written = writeFileAtomically(path, text, WriteMode::KeepExisting);
    if (written.existed) continue;
    if (!written.ok) return {false, path, written.error};
    pruneBackups(folder, id);
    return {true, path, {}};
  }
  return {false, dir.filePath(backupFileName(id, when)), QStringLiteral("no free file name")};
}

void pruneBackups(const QString& folder, const DriveIdentification& id, int keep) {
  std::vector<BackupName> backups = backupsOf(folder, id);
  if (static_cast<int>(backups.size()) <= keep) return;
  std::sort(backups.begin(), backups.end(), [](const BackupName& a, const BackupName& b) {
    return a.stamp != b.stamp ? a.stamp > b.stamp : a.sameSecond > b.sameSecond;
  });
  // Several programs may prune at once: a file another one removed first is simply gone.
  QDir dir(folder);
  for (size_t i = static_cast<size_t>(std::max(keep, 0)); i < backups.size(); ++i)
    dir.remove(backups[i].file);
}

}  // namespace kestrune
