// One Scope capture cycle (500 ms trace) against kd440-sim on a pseudo-terminal at 38400 baud,
// in real time: wall time against the nominal time of the waits the cycle asks for, and the
// CPU time of this process.
#include <QCoreApplication>
#include <cstdio>

#include "bench/support/bench_support.h"
#include "link/registers.h"
#include "traces/capture_cycle.h"

using namespace kestrune;

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  bench::SimLine line;
  if (!line.ok()) return 1;
  DriveLink link(line.port, line.clock);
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
  CaptureOutcome outcome = CaptureOutcome::Failed;
  bench::measure("traces_scope_cycle", line.clock,
                 [&] { outcome = runCaptureCycle(link, traces, scope); });
  std::printf("traces_scope_cycle: %d status polls, %s\n", polls,
              outcome == CaptureOutcome::Decoded ? "capture decoded" : "capture FAILED");
  return outcome == CaptureOutcome::Decoded ? 0 : 1;
}
