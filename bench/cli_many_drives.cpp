// kestrune-cli on many drives at once: the read of all settings (dump) and the download with
// its permanent store, on 1, 8, 64 and 512 simulated drives, each kd440-sim on its own
// pseudo-terminal at 38400 baud, in real time. Each count reports its wall time against one
// drive's, every drive lost on the way and the requests repeated after a failed attempt (each
// costs a whole exchange); the many should take no more than 1.02 times as long as one,
// since each port runs in its own thread with the tool's full pacing.
//   cli_many_drives [dump|download] [DRIVES]   (both commands, up to 512 drives by default)
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>

#include "bench/support/bench_support.h"
#include "cli/many_ports.h"
#include "platform/open_file_limit.h"

using namespace kestrune;
using namespace kestrune::cli;

namespace {

constexpr double kLimit = 1.02;
constexpr int kCounts[] = {1, 8, 64, 512};
// Enough of the lost drives' messages to see why; the rest are counted.
constexpr int kLostShown = 5;

struct Run {
  double wallMs = 0;
  double cpuMs = 0;
  int lost = 0;
  int repeats = 0;         // requests repeated, or given up, after an attempt that failed
  int portsRepeating = 0;  // ports that repeated any
  // When the first and the last port ended, from the start of the run: all late together is
  // the machine's hold-up, one late alone that port's.
  double firstEndMs = 0, lastEndMs = 0;
};

QString firstLine(const char* path) {
  QFile file(QString::fromLatin1(path));
  if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("?");
  return QString::fromLatin1(file.readLine()).trimmed();
}

// The dump's files go to a folder in memory where there is one: 512 files written and synced at
// once into one folder of a disk that other programs keep busy took 30 to 370 ms more than one
// file, a figure of the disk and not of the line. KESTRUNE_BENCH_OUTPUTS names another folder.
QString outputParent() {
  const QByteArray named = qgetenv("KESTRUNE_BENCH_OUTPUTS");
  if (!named.isEmpty()) return QString::fromLocal8Bit(named);
  const QFileInfo memory(QStringLiteral("/dev/shm"));
  return memory.isDir() && memory.isWritable() ? memory.filePath() : QDir::tempPath();
}

// The first figure of /proc/loadavg: how many tasks ran or waited to, over the last minute.
QString loadAverage() {
  return firstLine("/proc/loadavg").section(' ', 0, 0);
}

Run timed(const std::vector<PortTarget>& targets, const Request& request) {
  Run run;
  std::mutex ends;
  std::vector<double> endMs;
  const double wall0 = bench::wallMs(), cpu0 = bench::processCpuMs();
  const PortFinished ended = [&](const PortResult&) {
    const double at = bench::wallMs() - wall0;
    const std::lock_guard<std::mutex> lock(ends);
    endMs.push_back(at);
  };
  const std::vector<PortResult> results =
      runOnPorts(targets, request, QChar('.'), nullptr, 200, ended);
  run.wallMs = bench::wallMs() - wall0;
  run.cpuMs = bench::processCpuMs() - cpu0;
  if (!endMs.empty()) {
    run.firstEndMs = *std::min_element(endMs.begin(), endMs.end());
    run.lastEndMs = *std::max_element(endMs.begin(), endMs.end());
  }
  for (const PortResult& r : results) {
    run.repeats += r.failedAttempts;
    run.portsRepeating += r.failedAttempts > 0;
    if (r.ok) continue;
    if (run.lost++ < kLostShown)
      std::printf("  %s lost: %s\n", qPrintable(r.port), qPrintable(r.error));
  }
  return run;
}

// One drive, then each larger count; true when no drive was lost and every ratio is within
// the limit.
bool compare(const char* name, const std::vector<PortTarget>& all, const Request& request) {
  bool ok = true;
  double oneMs = 0;
  for (int count : kCounts) {
    if (static_cast<size_t>(count) > all.size()) break;
    const std::vector<PortTarget> targets(all.begin(), all.begin() + count);
    const QString load = loadAverage();
    const Run run = timed(targets, request);
    if (count == 1) oneMs = run.wallMs;
    const double ratio = run.wallMs / oneMs;
    const bool within = ratio <= kLimit;
    std::printf(
        "cli %-8s %3d drives: wall %6.0f ms, cpu %6.0f ms, ratio to 1 drive %.3f (limit "
        "%.2f), %d lost, %d repeats on %d, ends %.0f-%.0f ms, load %s%s\n",
        name, count, run.wallMs, run.cpuMs, ratio, kLimit, run.lost, run.repeats,
        run.portsRepeating, run.firstEndMs, run.lastEndMs, qPrintable(load),
        within && run.lost == 0 ? "" : "  <-- NOT MET");
    std::fflush(stdout);
    ok = ok && within && run.lost == 0;
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  const QString only = args.value(0);
  const int drives = args.size() > 1 ? std::max(1, args[1].toInt()) : kCounts[3];
  // Each simulated drive costs this program a few files too (the pipes to kd440-sim), and the
  // system one pseudo-terminal; both are printed once the drives are up.
  const long limit = raiseOpenFileLimit();

  std::vector<std::unique_ptr<bench::SimProcess>> sims;
  for (int i = 0; i < drives; ++i) {
    sims.push_back(std::make_unique<bench::SimProcess>());
    if (!sims.back()->ok()) {
      std::fprintf(stderr, "kd440-sim number %d did not start (%s)\n", i + 1,
                   qPrintable(bench::simExecutable()));
      return 1;
    }
  }
  std::printf("cli_many_drives: up to %d drives, open-file limit %ld, pseudo-terminals %s of %s\n",
              drives, limit, qPrintable(firstLine("/proc/sys/kernel/pty/nr")),
              qPrintable(firstLine("/proc/sys/kernel/pty/max")));
  QTemporaryDir out(QDir(outputParent()).filePath(QStringLiteral("cli_many_drives-XXXXXX")));
  if (!out.isValid()) {
    std::fprintf(stderr, "no folder for the output files under %s\n", qPrintable(outputParent()));
    return 1;
  }
  std::printf("output files in %s\n", qPrintable(out.path()));
  std::vector<PortTarget> targets;
  for (int i = 0; i < drives; ++i) {
    const QString device = sims[static_cast<size_t>(i)]->device();
    targets.push_back({device, device, QDir(out.path()).filePath(QString("line-%1.ovd").arg(i))});
  }

  bool ok = true;
  if (only.isEmpty() || only == "dump") {
    Request dump;
    dump.kind = CommandKind::Dump;
    ok = compare("dump", targets, dump) && ok;
  }
  if (only.isEmpty() || only == "download") {
    Request download;
    download.kind = CommandKind::Download;
    download.file = KESTRUNE_DEFAULT_INI;
    if (const QString refused = prepareRequest(download, {}, QChar('.')); !refused.isEmpty()) {
      std::fprintf(stderr, "%s\n", qPrintable(refused));
      return 1;
    }
    ok = compare("download", targets, download) && ok;
  }
  return ok ? 0 : 1;
}
