#pragma once
// What kestrune-cli settles before it touches any drive: the device behind each port and the
// file each port writes, the configuration file the command reads (and its SHA-256), and the
// refusal of files and ports that could not work.

#include <QChar>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "cli/cli_request.h"
#include "platform/app_settings.h"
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

// Reads the configuration file that load, download, reset, diff or verify use (reset:
// `defaultsFile` when the request names none), before any drive is touched, and keeps its
// SHA-256. Empty when the file is sound, else what is wrong with it and on which line.
QString prepareRequest(Request& request, const QString& defaultsFile, QChar separator);
// "line.ovd line 12 ("1F&abc"): the value is not a number"
QString configFaultText(const ConfigRead& read, const QString& path);

// Refuses, before the drives are touched, files that could not be written afterwards: empty when
// every output file's folder exists and is writable and no output file is read-only.
QString checkOutputFolders(const std::vector<PortTarget>& targets);
// Two ports that reach the same device would mix their requests on one line: empty when every
// device is named once (links followed).
QString checkDistinctDevices(const std::vector<PortTarget>& targets);

}  // namespace kestrune::cli
