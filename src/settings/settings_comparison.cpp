/*
 * Compares two settings images entry by entry, in the download's write order, and turns the result
 * into text. compareSettings builds the rows, asking sameSetting whether each pair differs;
 * differenceLines and differencesText then format those rows with the name and value helpers.
 * Nothing is kept between calls.
 */
#include "settings/settings_comparison.h"

#include <cmath>

#include "common/numeric_text.h"
#include "settings/parameter_table.h"

namespace kestrune {

bool sameSetting(const Parameter& p, float a, float b) {
  // Rounding to words is used only when both values fit. With a scale of 10, for example, 1.52 and
  // 1.54 both become word 15 and count as the same setting.
  if (fitsRegister(p, a) && fitsRegister(p, b))
    return roundHalfEven(scaledValue(p, a)) == roundHalfEven(scaledValue(p, b));
  // NaN never equals itself, so a pair of NaN entries is matched explicitly; otherwise it would be
  // listed as a difference.
  return a == b || (std::isnan(a) && std::isnan(b));
}

std::vector<SettingRow> compareSettings(const SettingsImage& first, const SettingsImage& second,
                                        bool all) {
  std::vector<SettingRow> rows;
  for (int index : writeOrder()) {
    const bool differs = !sameSetting(parameter(index), first[index], second[index]);
    if (differs || all) rows.push_back({index, first[index], second[index], differs});
  }
  return rows;
}

int settingCount() {
  return static_cast<int>(writeOrder().size());
}

QString settingName(const Parameter& p) {
  return QString::fromLatin1(p.name).trimmed();
}

QString settingUnit(const Parameter& p) {
  return QString::fromUtf8(p.unit);
}

QString settingValueText(const Parameter& p, float value, QChar separator) {
  // 326 reads 0x0146: the digits alone are upper-cased and padded, so the x stays small. A flags
  // value that fits no word falls through to the general text.
  if (p.conversion == Conversion::FlagsWord && fitsRegister(p, value))
    return QStringLiteral("0x") + QString::number(static_cast<int>(roundHalfEven(value)), 16)
                                      .toUpper()
                                      .rightJustified(4, QChar('0'));
  return formatGeneral(value, separator);
}

QStringList differenceLines(const std::vector<SettingRow>& rows, const QString& firstName,
                            const QString& secondName, QChar separator) {
  QStringList lines;
  for (const SettingRow& r : rows) {
    // Rows built with `all` set also hold equal settings.
    if (!r.differs) continue;
    const Parameter& p = parameter(r.index);
    // All five texts go into one arg call, so a "%1" inside a given name is not replaced by a
    // later argument.
    lines << QStringLiteral("%1: %2 %3, %4 %5")
                 .arg(settingName(p), firstName, settingValueText(p, r.first, separator),
                      secondName, settingValueText(p, r.second, separator));
  }
  return lines;
}

QString differencesText(const std::vector<SettingRow>& rows, const QString& firstName,
                        const QString& secondName, QChar separator) {
  const QStringList lines = differenceLines(rows, firstName, secondName, separator);
  if (lines.isEmpty()) return QStringLiteral("No setting differs.");
  const QString count = lines.size() == 1 ? QStringLiteral("1 setting differs:")
                                          : QStringLiteral("%1 settings differ:").arg(lines.size());
  return count + '\n' + lines.join('\n');
}

}  // namespace kestrune
