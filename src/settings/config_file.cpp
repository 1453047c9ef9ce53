#include "settings/config_file.h"

#include <QFile>
#include <QSaveFile>
#include <cmath>

#include "common/numeric_text.h"
#include "settings/parameter_table.h"

namespace kestrune {

namespace {

QString lineText(QByteArray raw) {
  while (raw.endsWith('\n') || raw.endsWith('\r')) raw.chop(1);
  return QString::fromLatin1(raw);
}

// One line's value, or the fault that stops the reading.
ConfigFault parseLine(const QString& line, QChar separator, float* value) {
  const QStringList fields = line.split(QChar('&'));
  if (fields.size() < 2) return ConfigFault::NoSeparator;
  auto number = parseNumber(fields[1], separator);
  if (!number) return ConfigFault::NotANumber;
  const float single = static_cast<float>(*number);
  if (!std::isfinite(single)) return ConfigFault::NotANumber;
  *value = single;
  return ConfigFault::None;
}

ConfigRead failed(ConfigFault fault, int line) {
  ConfigRead r;
  r.fault = fault;
  r.line = line;
  return r;
}

}  // namespace

namespace {

QString valueText(float value, QChar separator, int digits) {
  if (value == 0) value = 0;  // a negative zero is written as zero
  const QString text = formatGeneral(value, separator, digits);
  return (value < 0 ? QString() : QStringLiteral(" ")) + text + QStringLiteral(" ");
}

// Whether the text opens as a value that the download sends as the same word. Entries the
// download does not write, and values that fit no register at all, have no word to keep.
bool keepsRegisterWord(const Parameter& p, float value, const QString& text, QChar separator) {
  if (p.writeStep == 0 || !fitsRegister(p, value)) return true;
  const auto back = parseNumber(text, separator);
  if (!back) return false;
  const float single = static_cast<float>(*back);
  return fitsRegister(p, single) &&
         roundHalfEven(scaledValue(p, single)) == roundHalfEven(scaledValue(p, value));
}

}  // namespace

QString configValueText(float value, QChar separator) {
  return valueText(value, separator, 7);
}

QString configValueText(const Parameter& p, float value, QChar separator) {
  // Seven digits keep most values as the engineer typed them; a value next to a rounding tie of
  // its register (65535.496 is 65535.5 in seven digits, which rounds to 65536) needs more.
  for (int digits = 7; digits < 9; ++digits) {
    QString text = valueText(value, separator, digits);
    if (keepsRegisterWord(p, value, text, separator)) return text;
  }
  return valueText(value, separator, 9);
}

QByteArray formatConfig(const SettingsImage& image, QChar separator) {
  QByteArray out;
  for (const Parameter& p : parameterTable()) {
    out += p.key;
    out += '&';
    out += configValueText(p, image[p.index], separator).toLatin1();
    out += "\r\n";
  }
  return out;
}

ConfigRead readConfig(QIODevice& device, const SettingsImage& base, QChar separator) {
  SettingsImage image = base;
  for (int n = 0; n < kParameterCount; ++n) {
    if (device.atEnd()) return failed(ConfigFault::TooFewLines, n);
    const QString line = lineText(device.readLine());
    float value = 0;
    const ConfigFault fault = parseLine(line, separator, &value);
    if (fault != ConfigFault::None) return failed(fault, n);
    image[n] = value;
  }
  if (auto unfit = firstUnfitEntry(image)) return failed(ConfigFault::DoesNotFit, *unfit);
  ConfigRead r;
  r.image = image;
  return r;
}

ConfigRead loadConfigFile(const QString& path, const SettingsImage& base, QChar separator) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return failed(ConfigFault::CannotOpen, -1);
  return readConfig(file, base, separator);
}

bool saveConfigFile(const QString& path, const SettingsImage& image, QChar separator) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  const QByteArray text = formatConfig(image, separator);
  // Qt 6.4's commit() renames the file into place even when its own final flush fails (a full
  // disk), so the flush is checked here first.
  if (file.write(text) != text.size() || !file.flush()) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

}  // namespace kestrune
