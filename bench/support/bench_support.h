#pragma once
// Shared by the real-time benchmarks: kd440-sim on a pseudo-terminal, a clock that adds up the
// waits a sequence asks for (its nominal time), and the process's CPU time.

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <memory>

#include "platform/clock.h"

namespace kestrune::bench {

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

double processCpuMs();
double wallMs();

// "name: wall 7051 ms, nominal 7040 ms (+0.16%), cpu 35 ms (0.5% of wall)"
void printFigures(const char* name, double wall, double nominal, double cpu);

// The path of kd440-sim: $KESTRUNE_SIM, else next to the benchmark in the build tree.
QString simExecutable();

}  // namespace kestrune::bench
