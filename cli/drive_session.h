#pragma once
// One command on one drive: open the port and check the drive as the Connect window does
// (38400 baud, station 1, the identification probes and the flags word), run the command with
// the tool's own sequences and pacing, close the port. Plain code on the platform seams, so the
// tests run it against the simulated drive on a virtual clock.

#include <QChar>

#include "cli/cli_request.h"
#include "cli/port_result.h"
#include "cli/preparation.h"
#include "cli/progress.h"
#include "platform/clock.h"
#include "platform/serial_port.h"

namespace kestrune::cli {

PortResult runOnDrive(SerialPort& port, Clock& clock, const PortTarget& target,
                      const Request& request, PortProgress& progress, QChar separator);

}  // namespace kestrune::cli
