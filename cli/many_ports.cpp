#include "cli/many_ports.h"

#include <QDeadlineTimer>
#include <QThread>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "platform/qt_clock.h"
#include "platform/qt_serial_port.h"

namespace kestrune::cli {

namespace {

using Clock = std::chrono::steady_clock;

// Ports that began at one instant would send their requests in the same few milliseconds all
// through the command, since every exchange has the same waits: 8 ms of request bytes a
// millisecond apart, then some 150 ms of waiting. Hundreds of threads waking every millisecond
// together hold each other up until a byte comes tens of milliseconds late and the drive drops
// the request; on the connect check, which tries once, that drive is lost. So are requests sent
// while other threads still start and open their ports (half a millisecond of work each). The
// gate holds every port's first request until all ports have opened, then lets them go this far
// apart, so that their requests interleave: 512 ports begin within 77 ms, a hundredth of a dump.
constexpr std::chrono::microseconds kStartSpacing{150};

// Holds every port's first request until all ports have opened; then the thread that started
// them lets them go one at a time, so that each port's thread wakes once, at its own turn, and
// not all of them together.
class StartGate {
 public:
  explicit StartGate(size_t ports) : turns_(ports) {}

  // Called once by each port's thread once its port has opened, or failed to; returns at the
  // port's turn.
  void arriveAndWaitTurn(size_t turn) {
    arriveInstead();
    turns_[turn].wait(false);
  }
  // For a port whose thread could not be started, so that the others do not wait for it.
  void arriveInstead() {
    ++arrived_;
    arrived_.notify_one();
  }
  // Waits until every port has arrived, then gives each its turn, kStartSpacing apart.
  void releaseInTurn() {
    for (size_t a = arrived_.load(); a < turns_.size(); a = arrived_.load()) arrived_.wait(a);
    const Clock::time_point first = Clock::now();
    for (size_t i = 0; i < turns_.size(); ++i) {
      std::this_thread::sleep_until(first + i * kStartSpacing);
      turns_[i] = true;
      turns_[i].notify_one();
    }
  }

 private:
  std::atomic<size_t> arrived_{0};
  std::vector<std::atomic<bool>> turns_;
};

// The real port, passing the gate once it has opened: the sequence's first request waits for
// its turn.
class GatedPort final : public SerialPort {
 public:
  GatedPort(SerialPort& inner, StartGate& gate, size_t turn)
      : inner_(inner), gate_(gate), turn_(turn) {}
  ~GatedPort() override { pass(); }

  bool open(const QString& device, int baud, QString* error) override {
    const bool ok = inner_.open(device, baud, error);
    pass();
    return ok;
  }
  void close() override { inner_.close(); }
  bool isOpen() const override { return inner_.isOpen(); }
  int bytesAvailable() override { return inner_.bytesAvailable(); }
  std::vector<uint8_t> readAll() override { return inner_.readAll(); }
  void writeByte(uint8_t byte) override { inner_.writeByte(byte); }
  void clear() override { inner_.clear(); }

 private:
  // A port that never opens (no device behind it) passes when its thread ends.
  void pass() {
    if (passed_) return;
    passed_ = true;
    gate_.arriveAndWaitTurn(turn_);
  }

  SerialPort& inner_;
  StartGate& gate_;
  size_t turn_;
  bool passed_ = false;
};

}  // namespace

std::vector<PortResult> runOnPorts(const std::vector<PortTarget>& targets, const Request& request,
                                   QChar separator, const ProgressTick& tick, int tickMs) {
  const size_t n = targets.size();
  std::vector<PortResult> results(n);
  std::vector<std::unique_ptr<PortProgress>> progress;
  std::vector<std::unique_ptr<QThread>> threads;
  StartGate gate(n);
  for (size_t i = 0; i < n; ++i) progress.push_back(std::make_unique<PortProgress>());
  for (size_t i = 0; i < n; ++i) {
    // The port and the clock belong to the thread that waits on them: the port's notifier and
    // the clock's nested event loop run in that thread's own event dispatcher.
    threads.emplace_back(QThread::create([&, i] {
      QtSerialPort port;
      GatedPort gated(port, gate, i);
      QtClock clock;
      results[i] = runOnDrive(gated, clock, targets[i], request, *progress[i], separator);
    }));
    threads.back()->start();
    if (!threads.back()->isRunning() && !threads.back()->isFinished()) {
      results[i].port = targets[i].port;
      results[i].error = QStringLiteral(
          "no thread could be started for this port: the system allows this user no more (see "
          "\"ulimit -u\")");
      gate.arriveInstead();
    }
  }
  gate.releaseInTurn();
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
