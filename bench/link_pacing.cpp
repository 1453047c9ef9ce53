// 44 one-register reads with the 12-attempt exchange against kd440-sim on a pseudo-terminal at
// 38400 baud, in real time: wall time against the nominal time of the waits, and the CPU time
// of this process; then the same with a busy-wait delay for comparison.
#include <QCoreApplication>
#include <cstdio>

#include "bench/support/bench_support.h"
#include "link/drive_link.h"
#include "platform/qt_clock.h"
#include "platform/qt_serial_port.h"

using namespace kestrune;

namespace {

bool run(const char* name, Clock& base, const QString& device) {
  QtSerialPort port;
  QString error;
  if (!port.open(device, 38400, &error)) {
    std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(device), qPrintable(error));
    return false;
  }
  bench::CountingClock clock(base);
  DriveLink link(port, clock);
  link.state().DriveAddress = 1;
  link.state().BaudFactor = 38;

  int failures = 0, repeats = 0;
  bench::measure(name, clock, [&] {
    for (int i = 0; i < 44; ++i) {
      int attempts = 0;
      if (!link.exchange(Exchange::read(static_cast<float>(i % 40)), attempts)) ++failures;
      repeats += attempts;
    }
  });
  if (failures || repeats)
    std::printf("%s: %d exchanges failed, %d attempts repeated\n", name, failures, repeats);
  return failures == 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  bench::SimProcess sim;
  if (!sim.ok()) {
    std::fprintf(stderr, "kd440-sim did not start (%s)\n", qPrintable(bench::simExecutable()));
    return 1;
  }
  QtClock eventLoopClock;
  BusyWaitClock busyClock;
  bool ok = run("link_pacing event-loop delay", eventLoopClock, sim.device());
  ok = run("link_pacing busy-wait delay  ", busyClock, sim.device()) && ok;
  return ok ? 0 : 1;
}
