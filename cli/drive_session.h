#pragma once
// One command on one drive: open the port and check the drive as the Connect window does
// (38400 baud, station 1, the identification probes and the flags word), run the command with
// the tool's own sequences and pacing, close the port. Plain code on the platform seams, so the
// tests run it against the simulated drive on a virtual clock.

#include <QChar>
#include <QString>
#include <optional>
#include <vector>

#include "cli/cli_request.h"
#include "cli/port_result.h"
#include "cli/progress.h"
#include "platform/app_settings.h"
#include "platform/clock.h"
#include "platform/serial_port.h"
#include "settings/config_file.h"

namespace kestrune::cli {

struct PortTarget {
  QString port;                   // as given: "COM1" or a device path
  std::optional<QString> device;  // the device behind it; none when nothing is configured
  QString outputFile;             // dump, capture --csv: the file this port writes
};

// The device behind each port, COMn through the tool's preferences as the Connect window finds
// it, and the file each port writes.
std::vector<PortTarget> resolveTargets(const Options& options, const AppSettings& settings,
                                       const QStringList& systemPorts);

// Reads the configuration file that load, download or reset write (reset: `defaultsFile` when
// the request names none), before any drive is touched. Empty when the file is sound, else what
// is wrong with it and on which line.
QString prepareRequest(Request& request, const QString& defaultsFile, QChar separator);
// "line.ovd line 12 ("1F&abc"): the value is not a number"
QString configFaultText(const ConfigRead& read, const QString& path);

// Refuses, before the drives are touched, files that could not be written afterwards: empty when
// every output file's folder exists and is writable.
QString checkOutputFolders(const std::vector<PortTarget>& targets);
// Two ports that reach the same device would mix their requests on one line: empty when every
// device is named once (links followed).
QString checkDistinctDevices(const std::vector<PortTarget>& targets);

PortResult runOnDrive(SerialPort& port, Clock& clock, const PortTarget& target,
                      const Request& request, PortProgress& progress, QChar separator);

}  // namespace kestrune::cli
