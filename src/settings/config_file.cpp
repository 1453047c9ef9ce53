#include "settings/config_file.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <cmath>

#include "common/numeric_text.h"
#include "platform/atomic_file.h"
#include "platform/bounded_read.h"
#include "settings/parameter_table.h"

namespace kestrune {

namespace {

// The value as the engineer wrote it, shortened so a message stays readable.
QString quoted(const QString& field) {
  const QString t = field.trimmed();
  return QStringLiteral("\"%1\"").arg(t.size() > 40 ? t.left(40) + QStringLiteral("...") : t);
}

ConfigRead failed(ConfigFault fault, int line, const QString& detail) {
  ConfigRead r;
  r.fault = fault;
  r.line = line;
  r.detail = detail;
  return r;
}

// One line's value, or the fault that stops the reading.
ConfigRead parseLine(const QString& line, int n, QChar separator, float* value) {
  const QString where = QStringLiteral("Line %1").arg(n + 1);
  const qsizetype amp = line.indexOf(QChar('&'));
  if (amp < 0)
    return failed(ConfigFault::NoSeparator, n,
                  where + QStringLiteral(" has no \"&\" between the key and the value."));
  const QString field = line.mid(amp + 1).section(QChar('&'), 0, 0);
  auto number = parseNumber(field, separator);
  if (!number && std::isinf(leadingNumber(field, separator))) number = HUGE_VAL;
  if (!number)
    return failed(ConfigFault::NotANumber, n,
                  where + QStringLiteral(": %1 is not a number.").arg(quoted(field)));
  const float single = static_cast<float>(*number);
  if (!std::isfinite(single))
    return failed(ConfigFault::NotANumber, n,
                  where + QStringLiteral(": %1 is too large for any setting.").arg(quoted(field)));
  *value = single;
  return {};
}

// The next line, read no further than the longest line a configuration file may have. A line
// ends at CR LF, at LF alone, or at CR alone as an old Mac editor saves it; a CR doubled before
// the line end stays out of it.
std::optional<QString> readBoundedLine(QIODevice& device) {
  QByteArray raw;
  char c = 0;
  while (device.getChar(&c) && c != '\n') {
    if (c == '\r') {
      char next = 0;
      if (device.peek(&next, 1) != 1 || next != '\r') {
        if (next == '\n') device.getChar(&next);
        break;
      }
      continue;  // "\r\r\n": a CR doubled before the line end
    }
    if (raw.size() == kMaxConfigLineChars) return std::nullopt;
    raw += c;
  }
  return QString::fromLatin1(raw);
}

ConfigRead tooFewLines(int n) {
  const QString text = n == 0 ? QStringLiteral("The file is empty;")
                              : QStringLiteral("The file ends after line %1;").arg(n);
  return failed(ConfigFault::TooFewLines, n,
                text + QStringLiteral(" a configuration file has %1 lines.").arg(kParameterCount));
}

ConfigRead tooLarge() {
  return failed(ConfigFault::TooLarge, -1,
                QStringLiteral("The file is larger than 1 MB; a configuration file is %1 short "
                               "lines.")
                    .arg(kParameterCount));
}

ConfigRead doesNotFit(int index, float value) {
  const QString name = QString::fromLatin1(parameter(index).name).trimmed();
  return failed(ConfigFault::DoesNotFit, index,
                QStringLiteral("Line %1 (%2): %3 does not fit the drive's register.")
                    .arg(index + 1)
                    .arg(name, formatGeneral(value)));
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
  if (!device.isSequential() && device.size() > kMaxConfigFileBytes) return tooLarge();
  SettingsImage image = base;
  for (int n = 0; n < kParameterCount; ++n) {
    if (device.atEnd()) return tooFewLines(n);
    const auto line = readBoundedLine(device);
    if (!line)
      return failed(ConfigFault::LineTooLong, n,
                    QStringLiteral("Line %1 is longer than %2 characters.")
                        .arg(n + 1)
                        .arg(kMaxConfigLineChars));
    // An editor's "Unicode" puts a zero byte after every letter; shown in a message, the line
    // would end at the first of them.
    if (line->contains(QChar(0)))
      return failed(ConfigFault::NotText, n,
                    QStringLiteral("Line %1 holds a zero byte: the file is not plain text (it "
                                   "may be saved as UTF-16).")
                        .arg(n + 1));
    float value = 0;
    ConfigRead fault = parseLine(*line, n, separator, &value);
    if (fault.fault != ConfigFault::None) return fault;
    image[n] = value;
  }
  if (auto unfit = firstUnfitEntry(image)) return doesNotFit(*unfit, image[*unfit]);
  ConfigRead r;
  r.image = image;
  return r;
}

namespace {

// Reads the settings from bytes already read, and hands the bytes on when asked for them.
ConfigRead readConfigBytes(const QByteArray& read, const SettingsImage& base, QChar separator,
                           QByteArray* bytes) {
  QBuffer buffer;
  buffer.setData(read);
  buffer.open(QIODevice::ReadOnly);
  if (bytes) *bytes = read;
  return readConfig(buffer, base, separator);
}

// A pipe or a device: read to its end first (it has no size to check), then as a file.
ConfigRead loadConfigStream(const QString& path, const SettingsImage& base, QChar separator,
                            QByteArray* bytes) {
  const BoundedRead stream = readBoundedStream(path, kMaxConfigFileBytes, kStreamIdleMs);
  switch (stream.outcome) {
    case BoundedRead::Outcome::CannotOpen:
      return failed(ConfigFault::CannotOpen, -1,
                    QStringLiteral("%1 cannot be opened: %2.").arg(path, stream.error));
    case BoundedRead::Outcome::TooLarge:
      return tooLarge();
    case BoundedRead::Outcome::TimedOut:
      return failed(ConfigFault::CannotOpen, -1,
                    QStringLiteral("%1 sent nothing for %2 s and did not end.")
                        .arg(path)
                        .arg(kStreamIdleMs / 1000));
    case BoundedRead::Outcome::Read:
      break;
  }
  return readConfigBytes(stream.bytes, base, separator, bytes);
}

}  // namespace

ConfigRead loadConfigFile(const QString& path, const SettingsImage& base, QChar separator,
                          QByteArray* bytes) {
  if (QFileInfo::exists(path) && !isRegularFile(path))
    return loadConfigStream(path, base, separator, bytes);
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return failed(ConfigFault::CannotOpen, -1,
                  QStringLiteral("%1 cannot be opened: %2.").arg(path, file.errorString()));
  if (!bytes || file.size() > kMaxConfigFileBytes) return readConfig(file, base, separator);
  return readConfigBytes(file.readAll(), base, separator, bytes);
}

bool saveConfigFile(const QString& path, const SettingsImage& image, QChar separator,
                    QString* error) {
  const FileWrite written = writeFileAtomically(path, formatConfig(image, separator));
  if (!written.ok && error) *error = written.error;
  return written.ok;
}

}  // namespace kestrune
