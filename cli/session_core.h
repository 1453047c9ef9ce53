#pragma once
// What one command on one drive works with: the watched port, the run's own state with its
// link, the target and the request, the progress record and the result being built, with the
// helpers every command uses to end. The drive session (drive_session.cpp) runs the short
// commands; the settings commands (session_settings.cpp) work on the same core.

#include <QChar>
#include <QString>

#include "cli/cli_request.h"
#include "cli/port_result.h"
#include "cli/preparation.h"
#include "cli/progress.h"
#include "cli/watched_port.h"
#include "link/link_fault.h"
#include "platform/clock.h"
#include "state/app_state.h"

namespace kestrune::cli {

struct SessionCore {
  SessionCore(SerialPort& port, Clock& clock, const PortTarget& target, const Request& request,
              PortProgress& progress, QChar separator);

  DriveLink& link() { return state.link; }
  // Why the last exchange failed, in the drive's terms.
  QString linkFault(FaultWording wording = FaultWording::FaultAndAttempts);
  bool fail(const QString& error);
  void succeed(const QString& summary);
  // Writes the command's output file through the atomic file writer and keeps its name and
  // SHA-256 for the record; on failure the result says "cannot write FILE: why".
  bool writeOutput(const QByteArray& bytes);

  WatchedPort watched;
  AppState state;
  const PortTarget& target;
  const Request& request;
  PortProgress& progress;
  QChar separator;
  PortResult result;
};

// dump: the read of all settings into the output file.
void dumpSettings(SessionCore& core);
// load, download, reset: the backup, the write sequence, the store and the read-back, as asked.
void writeSettings(SessionCore& core);
// diff, verify: the read of all settings compared with the file.
void compareWithFile(SessionCore& core);

}  // namespace kestrune::cli
