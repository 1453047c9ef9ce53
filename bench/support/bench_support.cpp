/*
 * Runs the simulator as a child process, opens the serial port to the link it puts in place, and
 * reads the clocks the benchmarks compare. SimLine builds on SimProcess: the link must exist
 * before the port can be opened, and a step that fails returns early with ok_ still false.
 * printFigures turns the times taken around a run into one line.
 */
#include "bench/support/bench_support.h"

#include <signal.h>
#include <sys/prctl.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <ctime>

namespace kestrune::bench {

QString simExecutable() {
  QByteArray env = qgetenv("KESTRUNE_SIM");
  if (!env.isEmpty()) return QString::fromLocal8Bit(env);
  QDir dir(QCoreApplication::applicationDirPath());
  return dir.absoluteFilePath("../sim/kd440-sim");
}

SimProcess::SimProcess(const QStringList& extraArgs) {
  link_ = dir_.filePath("COM1");
  process_.setProgram(simExecutable());
  process_.setArguments(QStringList{link_} + extraArgs);
  process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  // A benchmark stopped by a signal runs no destructors: the simulator ends with it all the same.
  process_.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
  process_.start();
  if (!process_.waitForStarted(5000)) return;
  // The simulator says one line once the link is in place.
  while (!process_.canReadLine()) {
    // The time-out starts anew with each wait, and it also ends when the process dies early.
    if (!process_.waitForReadyRead(5000)) return;
  }
  process_.readLine();
  ok_ = QFileInfo::exists(link_);
}

SimProcess::~SimProcess() {
  if (process_.state() != QProcess::NotRunning) {
    process_.terminate();
    // The simulator gets three seconds to end by itself before it is killed; the last wait
    // collects it.
    if (!process_.waitForFinished(3000)) process_.kill();
    process_.waitForFinished(1000);
  }
}

SimLine::SimLine() {
  if (!sim_.ok()) {
    std::fprintf(stderr, "kd440-sim did not start (%s)\n", qPrintable(simExecutable()));
    return;
  }
  QString error;
  if (!port.open(sim_.device(), 38400, &error)) {
    std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(sim_.device()), qPrintable(error));
    return;
  }
  ok_ = true;
}

// Counts all threads of this process but not the simulator, which is a process of its own.
double processCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Only differences mean anything; setting the system time does not move this clock.
double wallMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// "name: wall 7051 ms, nominal 7040 ms (+0.16%), cpu 35 ms (0.5% of wall)"
void printFigures(const char* name, double wall, double nominal, double cpu) {
  std::printf("%s: wall %.0f ms, nominal %.0f ms (%+.2f%%), cpu %.0f ms (%.1f%% of wall)\n", name,
              wall, nominal, nominal > 0 ? 100.0 * (wall - nominal) / nominal : 0.0, cpu,
              wall > 0 ? 100.0 * cpu / wall : 0.0);
  std::fflush(stdout);
}

}  // namespace kestrune::bench
