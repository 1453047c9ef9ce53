#include "cli/many_ports.h"

#include <QDeadlineTimer>
#include <QThread>
#include <memory>

#include "platform/qt_clock.h"
#include "platform/qt_serial_port.h"

namespace kestrune::cli {

std::vector<PortResult> runOnPorts(const std::vector<PortTarget>& targets, const Request& request,
                                   QChar separator, const ProgressTick& tick, int tickMs,
                                   const PortFinished& finished) {
  const size_t n = targets.size();
  std::vector<PortResult> results(n);
  std::vector<std::unique_ptr<PortProgress>> progress;
  std::vector<std::unique_ptr<QThread>> threads;
  for (size_t i = 0; i < n; ++i) progress.push_back(std::make_unique<PortProgress>());
  for (size_t i = 0; i < n; ++i) {
    // The port and the clock belong to the thread that waits on them: the port's notifier and
    // the clock's nested event loop run in that thread's own event dispatcher.
    threads.emplace_back(QThread::create([&, i] {
      QtSerialPort port;
      QtClock clock;
      results[i] = runOnDrive(port, clock, targets[i], request, *progress[i], separator);
      if (finished) finished(results[i]);
    }));
    threads.back()->start();
  }
  auto snapshots = [&] {
    std::vector<ProgressSnapshot> s;
    for (size_t i = 0; i < n; ++i) s.push_back(progress[i]->snapshot(portLabel(targets[i].port)));
    return s;
  };
  for (auto& t : threads) {
    while (!t->wait(QDeadlineTimer(tickMs)))
      if (tick) tick(snapshots());
  }
  if (tick) tick(snapshots());
  return results;
}

}  // namespace kestrune::cli
