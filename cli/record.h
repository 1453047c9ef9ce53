#pragma once
// The record that --record FILE keeps: one JSON line per drive and command, appended as each
// drive's command ends, so a production line can show later what was done to which drive, with
// which file, and how it ended.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <mutex>

#include "cli/cli_request.h"
#include "cli/port_result.h"
#include "platform/line_appender.h"

namespace kestrune::cli {

// {"time":"2026-01-02T03:04:05.678Z","port":"COM1","device":"/dev/ttyUSB0","drive_id":[440,261],
//  "command":"download","file":"line.ovd","sha256":"…","result":"ok","error":"",
//  "backup":"…","differences":[…]}: the time in UTC, ISO 8601; drive_id null when no drive
// answered; sha256 and file empty for a command without a file; differences only when the
// settings were compared with the file.
QByteArray recordLine(const PortResult& result, CommandKind kind, const QDateTime& when);

// The record file of one run. The ports' threads add their lines at once; each is one whole line.
class Record {
 public:
  // Empty when the file is open for appending, else the refusal: "cannot write the record
  // FILE: why".
  QString open(const QString& path);
  bool isOpen() const { return file_.isOpen(); }
  void add(const PortResult& result, CommandKind kind);
  // A command refused before any drive was touched: one failed line per port.
  void addRefusal(const QString& reason, const Options& options);
  // The first line that could not be appended, empty when all went in.
  QString failure() const;

 private:
  LineAppender file_;
  QString path_;
  mutable std::mutex mutex_;
  QString failure_;
};

}  // namespace kestrune::cli
