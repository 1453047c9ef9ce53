#pragma once
// What one drive's command came to, and how the results of all ports are printed: text for
// people (one result line per port when there are several), or one JSON object per port.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "cli/cli_request.h"
#include "settings/fault_history.h"
#include "traces/trace_state.h"

namespace kestrune::cli {

struct PortResult {
  QString port;    // as given on the command line
  QString device;  // the device path it was opened as
  bool ok = false;
  QString error;        // failed: which register, which file line, which fault
  QString summary;      // succeeded: one line
  QStringList details;  // the data a single port prints in full (registers, history, samples)
  QJsonObject json;     // the command's own fields for --json
  // The drive's identification words, once the connect check has read them.
  std::optional<std::array<uint16_t, 2>> driveId;
  QString file;           // the configuration or output file the command used, if any
  QByteArray fileSha256;  // of the file's bytes as read or written, hexadecimal
  QString backup;         // the backup saved before the write, if any
  // diff, verify, --verify: the settings were compared with the file, and those that differ.
  bool compared = false;
  QJsonArray differences;
  bool differs = false;  // diff found settings that differ: the exit status is 1
  // Attempts of the command's exchanges that drew no good reply and were repeated or given up.
  int failedAttempts = 0;
};

struct Printed {
  QStringList out;  // lines for standard output
  QStringList err;  // lines for standard error
  int exitStatus = 0;
};

// Exit status 0 only when every port succeeded (and a diff found nothing), else 1.
Printed printResults(const std::vector<PortResult>& results, const Options& options);
QByteArray jsonLine(const PortResult& result, CommandKind kind);
// A command refused before any drive was touched (a broken file, a missing folder): the message,
// and with --json one failed object per port.
Printed printRefusal(const QString& reason, const Options& options);

// "31 (0x1F)"
QString registerText(int reg);
// "31 (0x1F) = 1234" for each register read.
QStringList registerLines(uint16_t first, const std::vector<uint16_t>& values);
// The kinds set in an entry, joined by ", "; "-" for none.
QString faultNamesText(uint16_t entry);
// "entry 0: 0x0201  Over Current, EEprom  Error", one per entry.
QStringList historyLines(const FaultHistory& history);
// "entry 0: Over Current, EEprom  Error; entry 3: Following Error", or "no faults recorded".
QString historySummary(const FaultHistory& history);
QJsonObject historyJson(const FaultHistory& history);

// One decoded capture as CSV in the tool's samples layout (traces/samples_csv.h): a header
// line, then per sample the time in ms, the current in A, the velocity in rpm and the position
// error in pulses, every number with a decimal point.
QByteArray captureCsv(const TraceState& traces);
QJsonObject captureJson(const TraceState& traces);
// Sample period of a capture of this trace-time code, in ms.
inline double samplePeriodMs(int traceTimeCode) {
  return traceTimeCode * 0.5;
}

}  // namespace kestrune::cli
