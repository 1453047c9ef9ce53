#pragma once
// Configuration files (*.ovd) and the factory-default file: 51 lines, one per settings-image
// entry, each "key&value" ended by CR LF. The key is for people; a reader takes the entries by
// line position and takes LF or CR alone as a line end too. Values follow the user's decimal
// separator on both sides.

#include <QByteArray>
#include <QChar>
#include <QIODevice>
#include <QString>
#include <optional>

#include "settings/settings_image.h"

namespace kestrune {

struct Parameter;

// The dialog filter of the open and save dialogs.
inline constexpr const char* kConfigFileFilter = "KD440 configuration (*.ovd)";

enum class ConfigFault {
  None,
  CannotOpen,   // the file cannot be opened for reading
  TooFewLines,  // the file ends before line 51
  NoSeparator,  // a line without "&"
  NotANumber,   // the text after "&" is not a number a single can hold
  DoesNotFit,   // an entry the download writes does not become a register word
  TooLarge,     // the file is larger than kMaxConfigFileBytes
  LineTooLong,  // a line is longer than kMaxConfigLineChars
  NotText,      // a line holds a zero byte: UTF-16 text, or no text at all
};

// A configuration file is 51 lines of some twenty characters. Anything far larger is not one,
// and is refused before it is read whole.
inline constexpr qint64 kMaxConfigFileBytes = 1024 * 1024;
inline constexpr int kMaxConfigLineChars = 256;  // without the line end
// A pipe that sends nothing this long, and does not end, is given up.
inline constexpr int kStreamIdleMs = 10000;

struct ConfigRead {
  std::optional<SettingsImage> image;  // set only when the whole file is sound
  ConfigFault fault = ConfigFault::None;
  int line = -1;   // the faulty line (0-based, the entry it belongs to)
  QString detail;  // which line and why, in the engineer's words; empty when sound
};

// The value text: a blank (or the minus sign), at most seven significant digits, a blank.
QString configValueText(float value, QChar separator);
// The value text of a parameter's entry: seven significant digits, or up to nine where seven
// would read back as another register word, so that a saved file opens to the words it was
// saved from.
QString configValueText(const Parameter& p, float value, QChar separator);
// The whole file text for the image.
QByteArray formatConfig(const SettingsImage& image, QChar separator);

// Reads 51 lines into a copy of `base` (entry 51 and anything past the file stay as in base)
// and checks that every entry the download writes fits its register, so a faulty file changes
// nothing. Lines after the 51st are ignored.
ConfigRead readConfig(QIODevice& device, const SettingsImage& base, QChar separator);
// `bytes`, when given, gets the file's bytes as they were read (a pipe is read only once), for a
// caller that keeps a digest of exactly what it read; empty when the file was refused unread.
ConfigRead loadConfigFile(const QString& path, const SettingsImage& base, QChar separator,
                          QByteArray* bytes = nullptr);

// Writes the file through the atomic file writer, so a failed save leaves the old file whole;
// `error` gets the system's reason.
bool saveConfigFile(const QString& path, const SettingsImage& image, QChar separator,
                    QString* error = nullptr);

}  // namespace kestrune
