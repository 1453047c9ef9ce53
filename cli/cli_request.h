#pragma once
// The command line of kestrune-cli: which drives (ports), which command, its arguments and how
// the result is printed. Parsing is a plain function of the arguments, so every accepted and
// refused form is tested without a drive.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

#include "settings/settings_image.h"

namespace kestrune::cli {

enum class CommandKind {
  Read,         // read REG [COUNT]
  Write,        // write REG VALUE
  Dump,         // dump FILE: read all settings into a configuration file
  Load,         // load FILE: write a configuration file to the drive's working settings
  Download,     // download FILE: load and store permanently
  Reset,        // reset [--defaults FILE]: factory defaults, stored permanently
  Errors,       // errors: the ten-entry fault history
  EraseErrors,  // erase-errors
  Capture,      // capture [--time MS] [--csv FILE]
};

const char* commandName(CommandKind kind);

// What runs on every drive.
struct Request {
  CommandKind kind = CommandKind::Errors;
  uint16_t reg = 0;
  int count = 1;       // read: registers from reg
  uint16_t value = 0;  // write
  // dump: the file to write; load, download: the file to read; reset: the defaults file
  // (empty: default.ini in the program's folder); capture: the CSV file (empty: none).
  QString file;
  int traceTimeCode = 20;  // capture: trace length in units of 100 ms
  // load, download, reset: the settings read from the file before any drive is touched.
  std::optional<SettingsImage> image;
};

struct Options {
  QStringList ports;  // as given, in order; COM1 when none is given
  bool quiet = false;
  bool json = false;
  bool help = false;
  bool version = false;  // --version: print the program's version and touch no drive
  Request request;
};

struct Parsed {
  std::optional<Options> options;  // set when the command line is sound
  QString error;                   // otherwise what is wrong with it
};

Parsed parseCommandLine(const QStringList& args);
QString usageText();

// A register number or word: decimal or hexadecimal with 0x ("31", "0x1F"), within 0..65535.
std::optional<uint16_t> parseWord(const QString& text);
// The trace-time code of a capture length in ms: one of the lengths the Scope offers.
std::optional<int> traceTimeCodeForMs(int ms);
// "100, 200, ..., 3000": the lengths accepted by --time.
QString traceTimeChoicesText();

// The short name of a port for result lines and file names: "COM1" as given (upper case), a
// device path by its last component ("/dev/ttyUSB0" -> "ttyUSB0").
QString portLabel(const QString& port);
// The file one port of several writes: the port's label before the extension
// ("line.ovd", "COM1" -> "line-COM1.ovd"; "out/line" -> "out/line-COM1").
QString perPortFileName(const QString& file, const QString& label);
// The file each port writes (dump, capture --csv): the file itself for one port, one file per
// port for several. Empty when two ports would write the same file.
std::optional<QStringList> outputFiles(const QString& file, const QStringList& ports);

}  // namespace kestrune::cli
