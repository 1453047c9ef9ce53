#include "platform/qt_app_settings.h"

namespace kestrune {

namespace {
const char* const kDefaultHost = "https://www.orvane.com";
const char* const kDefaultLinks[2] = {"https://www.orvane.com", "https://www.orvane-usa.com"};
}  // namespace

QtAppSettings::QtAppSettings()
    : settings_(QSettings::IniFormat, QSettings::UserScope, "Orvane", "Kestrune") {}

std::optional<QString> QtAppSettings::portPath(int n) const {
  QString key = QStringLiteral("Ports/COM%1").arg(n);
  if (!settings_.contains(key)) return std::nullopt;
  return settings_.value(key).toString();
}

QString QtAppSettings::webHost() const {
  QString host = settings_.value("Web/Host", kDefaultHost).toString();
  while (host.endsWith('/')) host.chop(1);
  return host;
}

QString QtAppSettings::aboutLink(int index) const {
  if (index < 0 || index > 1) return {};
  return settings_.value(QStringLiteral("Web/AboutLink%1").arg(index + 1), kDefaultLinks[index])
      .toString();
}

double QtAppSettings::stepSamplePeriodMs() const {
  // A period that is not a positive number would turn every figure into nonsense.
  bool ok = false;
  const double ms = settings_.value("CurrentLoop/SamplePeriodMs").toDouble(&ok);
  return ok && ms > 0 && ms < 1000 ? ms : kDefaultStepSamplePeriodMs;
}

}  // namespace kestrune
