/*
 * Keeps the tool's settings in a per-user INI file through QSettings. Getters look a key up at
 * each call and check or default what they find, since the file can be edited by hand; setters
 * store the value as given and sync at once, so it reaches the file without waiting for the event
 * loop. Nothing is cached here outside the QSettings object.
 */
#include "platform/qt_app_settings.h"

namespace kestrune {

namespace {
const char* const kDefaultHost = "https://www.orvane.com";
const char* const kDefaultLinks[2] = {"https://www.orvane.com", "https://www.orvane-usa.com"};
const char* const kLastPortKey = "Recent/Port";
const char* const kVerifyKey = "Drive/VerifyAfterDownload";

QString folderKey(RecentFolder kind) {
  return kind == RecentFolder::Configuration ? QStringLiteral("Recent/ConfigFolder")
                                             : QStringLiteral("Recent/ExportFolder");
}
}  // namespace

QtAppSettings::QtAppSettings()
    : settings_(QSettings::IniFormat, QSettings::UserScope, "Orvane", "Kestrune") {}

std::optional<QString> QtAppSettings::portPath(int n) const {
  QString key = QStringLiteral("Ports/COM%1").arg(n);
  if (!settings_.contains(key)) return std::nullopt;
  return settings_.value(key).toString();
}

QString QtAppSettings::webHost() const {
  // The default stands in only for a missing key, so a host stored empty stays empty. A stored
  // host ending in "//" loses both slashes.
  QString host = settings_.value("Web/Host", kDefaultHost).toString();
  while (host.endsWith('/')) host.chop(1);
  return host;
}

QString QtAppSettings::aboutLink(int index) const {
  if (index < 0 || index > 1) return {};
  // Keys count from 1 and the array from 0: index 0 reads AboutLink1 and falls back to the first
  // default.
  return settings_.value(QStringLiteral("Web/AboutLink%1").arg(index + 1), kDefaultLinks[index])
      .toString();
}

double QtAppSettings::stepSamplePeriodMs() const {
  // A period that is not a positive number would turn every figure into nonsense.
  bool ok = false;
  const double ms = settings_.value("CurrentLoop/SamplePeriodMs").toDouble(&ok);
  // A missing key leaves ok false and so gives the default, as do text, 0 and 1000 itself.
  return ok && ms > 0 && ms < 1000 ? ms : kDefaultStepSamplePeriodMs;
}

std::optional<int> QtAppSettings::lastPort() const {
  // A hand-edited or foreign value is no port: the Connect window then starts at COM1.
  bool ok = false;
  const int n = settings_.value(kLastPortKey).toInt(&ok);
  if (!ok || n < 1 || n > 12) return std::nullopt;
  return n;
}

// The number is stored unchecked; lastPort does the filtering, so a stored 13 reads back as
// nullopt.
void QtAppSettings::setLastPort(int n) {
  settings_.setValue(kLastPortKey, n);
  settings_.sync();
}

QString QtAppSettings::recentFolder(RecentFolder kind) const {
  return settings_.value(folderKey(kind)).toString();
}

void QtAppSettings::setRecentFolder(RecentFolder kind, const QString& folder) {
  settings_.setValue(folderKey(kind), folder);
  settings_.sync();
}

bool QtAppSettings::verifyAfterDownload() const {
  return settings_.value(kVerifyKey, false).toBool();
}

void QtAppSettings::setVerifyAfterDownload(bool on) {
  settings_.setValue(kVerifyKey, on);
  settings_.sync();
}

}  // namespace kestrune
