#pragma once
// Runs one command on many drives at once: one thread per port, each with its own serial port,
// clock and link made in that thread, so every drive gets the full pacing of the tool and eight
// drives take about the time of one.

#include <QChar>
#include <functional>
#include <vector>

#include "cli/drive_session.h"

namespace kestrune::cli {

using ProgressTick = std::function<void(const std::vector<ProgressSnapshot>&)>;
// Told each port's result in that port's own thread, as soon as its command has ended.
using PortFinished = std::function<void(const PortResult&)>;

// The results in the order of `targets`. While the threads run, `tick` is called on the calling
// thread every `tickMs` with each port's progress.
std::vector<PortResult> runOnPorts(const std::vector<PortTarget>& targets, const Request& request,
                                   QChar separator, const ProgressTick& tick = nullptr,
                                   int tickMs = 200, const PortFinished& finished = nullptr);

}  // namespace kestrune::cli
