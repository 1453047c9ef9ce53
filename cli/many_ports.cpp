#include "cli/many_ports.h"

#include <QThread>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "platform/qt_clock.h"
#include "platform/qt_serial_port.h"

namespace kestrune::cli {

namespace {

// Ports started at one instant would send their requests in the same few milliseconds all
// through the command, since every exchange has the same waits: 8 ms of request bytes a
// millisecond apart, then some 150 ms of waiting. Hundreds of threads waking every millisecond
// together hold each other up until a byte comes tens of milliseconds late and the drive drops
// the request; on the connect check, which tries once, that drive is lost. Started this far
// apart, the ports' requests interleave and each port opens while few others do: 512 ports
// start within 77 ms, a hundredth of a dump.
constexpr std::chrono::microseconds kStartSpacing{150};

}  // namespace

std::vector<PortResult> runOnPorts(const std::vector<PortTarget>& targets, const Request& request,
                                   QChar separator, const ProgressTick& tick, int tickMs,
                                   const PortFinished& finished) {
  const size_t n = targets.size();
  std::vector<std::unique_ptr<PortProgress>> progress;
  std::vector<std::future<PortResult>> results;
  std::vector<std::unique_ptr<QThread>> threads;
  for (size_t i = 0; i < n; ++i) progress.push_back(std::make_unique<PortProgress>());
  const auto firstStart = std::chrono::steady_clock::now();
  for (size_t i = 0; i < n; ++i) {
    // The port and the clock belong to the thread that waits on them: the port's notifier and
    // the clock's nested event loop run in that thread's own event dispatcher. The result
    // comes back through a future rather than through QThread::wait, whose synchronisation
    // lies inside Qt, where ThreadSanitizer cannot follow it.
    std::packaged_task<PortResult()> run([&, i] {
      QtSerialPort port;
      QtClock clock;
      PortResult result = runOnDrive(port, clock, targets[i], request, *progress[i], separator);
      if (finished) finished(result);
      return result;
    });
    results.push_back(run.get_future());
    threads.emplace_back(QThread::create(std::move(run)));
    std::this_thread::sleep_until(firstStart + i * kStartSpacing);
    threads.back()->start();
    // A thread that never started leaves its future unready: its port fails here instead.
    if (!threads.back()->isRunning() && !threads.back()->isFinished()) {
      PortResult failed;
      failed.port = targets[i].port;
      failed.error = QStringLiteral(
          "no thread could be started for this port: the system allows this user no more (see "
          "\"ulimit -u\")");
      std::promise<PortResult> now;
      now.set_value(failed);
      results.back() = now.get_future();
    }
  }
  auto snapshots = [&] {
    std::vector<ProgressSnapshot> s;
    for (size_t i = 0; i < n; ++i) s.push_back(progress[i]->snapshot(portLabel(targets[i].port)));
    return s;
  };
  for (std::future<PortResult>& r : results) {
    while (r.wait_for(std::chrono::milliseconds(tickMs)) != std::future_status::ready)
      if (tick) tick(snapshots());
  }
  if (tick) tick(snapshots());
  std::vector<PortResult> out;
  for (std::future<PortResult>& r : results) out.push_back(r.get());
  for (auto& t : threads) t->wait();
  return out;
}

}  // namespace kestrune::cli
