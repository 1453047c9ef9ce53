// kestrune-cli on many drives at once: the read of all settings (dump) and the download with
// its permanent store, on one simulated drive and then on eight, each kd440-sim on its own
// pseudo-terminal at 38400 baud, in real time. Eight drives should take no more than 1.1 times
// as long as one, since each port runs in its own thread with the tool's full pacing.
//   cli_many_drives [dump|download] [DRIVES]   (both commands and 8 drives by default)
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

#include "bench/support/bench_support.h"
#include "cli/many_ports.h"

using namespace kestrune;
using namespace kestrune::cli;

namespace {

constexpr double kLimit = 1.1;

struct Run {
  double wallMs = 0;
  double cpuMs = 0;
  bool ok = false;
};

Run timed(const std::vector<PortTarget>& targets, const Request& request) {
  Run run;
  const double wall0 = bench::wallMs(), cpu0 = bench::processCpuMs();
  const std::vector<PortResult> results = runOnPorts(targets, request, QChar('.'));
  run.wallMs = bench::wallMs() - wall0;
  run.cpuMs = bench::processCpuMs() - cpu0;
  run.ok = true;
  for (const PortResult& r : results) {
    if (!r.ok) {
      std::printf("  %s failed: %s\n", qPrintable(r.port), qPrintable(r.error));
      run.ok = false;
    }
  }
  return run;
}

bool compare(const char* name, const std::vector<PortTarget>& all, const Request& request) {
  const Run one = timed({all.front()}, request);
  const Run many = timed(all, request);
  std::printf("cli %-8s 1 drive:  wall %6.0f ms, cpu %4.0f ms\n", name, one.wallMs, one.cpuMs);
  std::printf("cli %-8s %zu drives: wall %6.0f ms, cpu %4.0f ms\n", name, all.size(), many.wallMs,
              many.cpuMs);
  const double ratio = many.wallMs / one.wallMs;
  const bool within = ratio <= kLimit;
  std::printf("cli %-8s %zu drives / 1 drive: %.3f (limit %.2f)%s\n", name, all.size(), ratio,
              kLimit, within ? "" : "  OVER THE LIMIT");
  std::fflush(stdout);
  return one.ok && many.ok && within;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  const QString only = args.value(0);
  const int drives = args.size() > 1 ? std::max(1, args[1].toInt()) : 8;

  std::vector<std::unique_ptr<bench::SimProcess>> sims;
  for (int i = 0; i < drives; ++i) {
    sims.push_back(std::make_unique<bench::SimProcess>());
    if (!sims.back()->ok()) {
      std::fprintf(stderr, "kd440-sim did not start (%s)\n", qPrintable(bench::simExecutable()));
      return 1;
    }
  }
  QTemporaryDir out;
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
