// One Scope capture cycle (500 ms trace) against kd440-sim on a pseudo-terminal at 38400 baud,
// in real time: wall time against the nominal time of the waits the cycle asks for, and the
// CPU time of this process.
#include <QCoreApplication>
#include <cstdio>

#include "bench/support/bench_support.h"
#include "link/registers.h"
#include "platform/qt_clock.h"
#include "platform/qt_serial_port.h"
#include "traces/capture_cycle.h"

using namespace kestrune;

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  bench::SimProcess sim;
  if (!sim.ok()) {
    std::fprintf(stderr, "kd440-sim did not start (%s)\n", qPrintable(bench::simExecutable()));
    return 1;
  }
  QtSerialPort port;
  QString error;
  if (!port.open(sim.device(), 38400, &error)) {
    std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(sim.device()), qPrintable(error));
    return 1;
  }
  QtClock realClock;
  bench::CountingClock clock(realClock);
  DriveLink link(port, clock);
  link.state().DriveAddress = 1;
  link.state().BaudFactor = 38;
  TraceState traces;
  traces.traceTimeCode = 5;
  if (!link.exchange(Exchange::write(reg::kTraceTimeCode, traces.traceTimeCode)) ||
      !link.exchange(Exchange::write(reg::kCaptureChannels, reg::kCaptureChannelSelection))) {
    std::fprintf(stderr, "the simulated drive does not answer\n");
    return 1;
  }

  int polls = 0;
  CaptureOptions scope;
  scope.stopRequested = [&](CapturePoint p) {
    polls += p == CapturePoint::AfterPoll;
    return false;
  };
  clock.reset();
  const double wall0 = bench::wallMs(), cpu0 = bench::processCpuMs();
  const CaptureOutcome outcome = runCaptureCycle(link, traces, scope);
  const double wall = bench::wallMs() - wall0, cpu = bench::processCpuMs() - cpu0;
  bench::printFigures("traces_scope_cycle", wall, static_cast<double>(clock.requestedMs()), cpu);
  std::printf("traces_scope_cycle: %d status polls, %s\n", polls,
              outcome == CaptureOutcome::Decoded ? "capture decoded" : "capture FAILED");
  return outcome == CaptureOutcome::Decoded ? 0 : 1;
}
