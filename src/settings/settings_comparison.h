#pragma once
// Two sets of the drive's settings side by side: the drive's and a file's, the tool's and the
// drive's as last read, what was written and what the drive holds after a read-back. A setting
// is one of the 44 entries the download writes; two values are the same setting when the drive
// would hold the same register word for them, so that the display roundings of a read never
// count as a difference.

#include <QChar>
#include <QString>
#include <QStringList>
#include <vector>

#include "settings/settings_image.h"

namespace kestrune {

struct Parameter;

struct SettingRow {
  int index = 0;  // settings-image entry
  float first = 0;
  float second = 0;
  bool differs = false;
};

// The 44 settings in write order; with `all` false only those that differ.
std::vector<SettingRow> compareSettings(const SettingsImage& first, const SettingsImage& second,
                                        bool all = false);
int settingCount();  // 44
bool sameSetting(const Parameter& p, float a, float b);

// The parameter's name without the blank some names end in.
QString settingName(const Parameter& p);
QString settingUnit(const Parameter& p);
// The value as the engineer reads it: the general text of the single, the flags word as
// "0x0146".
QString settingValueText(const Parameter& p, float value, QChar separator);

// "3 settings differ:" and one line per setting, "Velocity Loop High Speed Proportional Gain:
// drive 1500, file 1234", the two values named as given; "No setting differs." when none does.
QString differencesText(const std::vector<SettingRow>& rows, const QString& firstName,
                        const QString& secondName, QChar separator);
// The same lines, one per differing setting, without the count.
QStringList differenceLines(const std::vector<SettingRow>& rows, const QString& firstName,
                            const QString& secondName, QChar separator);

}  // namespace kestrune
