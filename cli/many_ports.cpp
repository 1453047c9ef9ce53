#include "cli/many_ports.h"

#include <QThread>
#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <system_error>
#include <thread>

#include "platform/open_file_limit.h"
#include "platform/qt_clock.h"
#include "platform/qt_serial_port.h"

namespace kestrune::cli {

namespace {

// Ports started at one instant would send their requests in the same few milliseconds all
// through the command, since every exchange has the same waits: 8 ms of request bytes a
// millisecond apart, then some 150 ms of waiting, and hundreds of threads woken in the same
// millisecond hold each other up. Started a little apart, the ports' requests interleave and few
// ports open at once: 512 ports start within 26 ms, a three-hundredth of a dump.
constexpr std::chrono::microseconds kStartSpacing{50};
// Making a port's thread takes about a tenth of a millisecond on a busy machine, so one thread
// alone could not start them that close; a few share the work.
constexpr size_t kStarters = 8;

// Files each port holds: the device, Qt's lock file for it, its thread's wake-up, one to spare.
constexpr int kFilesPerPort = 4;

// Starts the threads kStartSpacing apart, kStarters of them at a time; true for each that
// started.
std::vector<char> startSpaced(const std::vector<std::unique_ptr<QThread>>& threads) {
  const size_t n = threads.size();
  std::vector<char> started(n, 0);
  const auto first = std::chrono::steady_clock::now();
  auto share = [&](size_t from) {
    for (size_t i = from; i < n; i += kStarters) {
      std::this_thread::sleep_until(first + i * kStartSpacing);
      threads[i]->start();
      started[i] = threads[i]->isRunning() || threads[i]->isFinished();
    }
  };
  const size_t shares = std::min(kStarters, n);
  std::vector<std::thread> starters;
  size_t made = 1;
  for (; made < shares; ++made) {
    try {
      starters.emplace_back(share, made);
    } catch (const std::system_error&) {
      break;
    }
  }
  // This thread takes the first share, and then those no starter could be made for.
  share(0);
  for (size_t s = made; s < shares; ++s) share(s);
  for (std::thread& t : starters) t.join();
  return started;
}

}  // namespace

std::vector<PortResult> runOnPorts(const std::vector<PortTarget>& targets, const Request& request,
                                   QChar separator, const ProgressTick& tick, int tickMs,
                                   const PortFinished& finished) {
  const size_t n = targets.size();
  std::vector<std::unique_ptr<PortProgress>> progress;
  std::vector<std::future<PortResult>> results;
  std::vector<std::unique_ptr<QThread>> threads;
  for (size_t i = 0; i < n; ++i) progress.push_back(std::make_unique<PortProgress>());
  // Grown now, while this thread runs alone, the table of open files need not grow while the
  // ports open theirs.
  reserveOpenFiles(static_cast<int>(n) * kFilesPerPort);
  for (size_t i = 0; i < n; ++i) {
    // The port and the clock belong to the thread that waits on them. The clock runs no
    // events: the thread serves its line alone, and the port pulls its input in whenever the
    // link counts it. The result comes back through a future rather than through
    // QThread::wait, whose synchronisation lies inside Qt, where ThreadSanitizer cannot follow
    // it.
    std::packaged_task<PortResult()> run([&, i] {
      QtSerialPort port;
      QtClock clock(QtClock::Events::None);
      PortResult result = runOnDrive(port, clock, targets[i], request, *progress[i], separator);
      if (finished) finished(result);
      return result;
    });
    results.push_back(run.get_future());
    threads.emplace_back(QThread::create(std::move(run)));
  }
  const std::vector<char> started = startSpaced(threads);
  for (size_t i = 0; i < n; ++i) {
    if (started[i]) continue;
    // A thread that never started leaves its future unready: its port fails here instead.
    PortResult failed;
    failed.port = targets[i].port;
    failed.error = QStringLiteral(
        "no thread could be started for this port: the system allows this user no more (see "
        "\"ulimit -u\")");
    std::promise<PortResult> now;
    now.set_value(failed);
    results[i] = now.get_future();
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
