#pragma once
// Shared by the real-time benchmarks: kd440-sim on a pseudo-terminal, a clock that adds up the
// waits a sequence asks for (its nominal time), and the process's CPU time.

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <memory>

#include "platform/clock.h"
#include "platform/qt_clock.h"
#include "platform/qt_serial_port.h"

namespace kestrune::bench {

double processCpuMs();
double wallMs();
void printFigures(const char* name, double wall, double nominal, double cpu);

// Starts kd440-sim serving a pseudo-terminal in a temporary folder; stops it on destruction.
class SimProcess {
 public:
  explicit SimProcess(const QStringList& extraArgs = {});
  ~SimProcess();
  bool ok() const { return ok_; }
  QString device() const { return link_; }

 private:
  QTemporaryDir dir_;
  QString link_;
  QProcess process_;
  bool ok_ = false;
};

// Passes every wait on to the real clock and adds up what was asked for.
class CountingClock final : public Clock {
 public:
  explicit CountingClock(Clock& inner) : inner_(inner) {}
  int64_t nowMs() override { return inner_.nowMs(); }
  void delay(int ms) override {
    requestedMs_ += ms;
    inner_.delay(ms);
  }
  int64_t requestedMs() const { return requestedMs_; }
  void reset() { requestedMs_ = 0; }

 private:
  Clock& inner_;
  int64_t requestedMs_ = 0;
};

// kd440-sim on a pseudo-terminal with the real serial port opened to it at 38400 baud, and a
// counting clock over the real one. ok() is false (and the reason printed) when either failed.
class SimLine {
 public:
  SimLine();
  bool ok() const { return ok_; }
  QString device() const { return sim_.device(); }
  QtSerialPort port;
  QtClock realClock;
  CountingClock clock{realClock};

 private:
  SimProcess sim_;
  bool ok_ = false;
};

// What one measured run took and what it asked to wait, in ms.
struct Timed {
  double wall = 0, nominal = 0;
};

// Times `run`, prints its figures against the waits it asked of `clock` and returns them.
template <typename Run>
Timed measure(const char* name, CountingClock& clock, Run run) {
  clock.reset();
  const double wall0 = wallMs(), cpu0 = processCpuMs();
  run();
  const Timed t{wallMs() - wall0, static_cast<double>(clock.requestedMs())};
  printFigures(name, t.wall, t.nominal, processCpuMs() - cpu0);
  return t;
}

// The path of kd440-sim: $KESTRUNE_SIM, else next to the benchmark in the build tree.
QString simExecutable();

}  // namespace kestrune::bench
