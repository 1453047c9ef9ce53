// kestrune-cli: the drive commands of the tool for scripts and production lines, on the same
// link and sequences, for one drive or many at once.
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <cstdio>

#include "cli/cli_request.h"
#include "cli/many_ports.h"
#include "common/numeric_text.h"
#include "platform/open_file_limit.h"
#include "platform/qt_app_settings.h"
#include "platform/qt_serial_port.h"
#include "session/startup.h"
#include "settings/config_file.h"

using namespace kestrune;
using namespace kestrune::cli;

namespace {

void printLines(FILE* to, const QStringList& lines) {
  for (const QString& line : lines) std::fprintf(to, "%s\n", line.toLocal8Bit().constData());
  std::fflush(to);
}

int print(const Printed& printed) {
  printLines(stdout, printed.out);
  printLines(stderr, printed.err);
  return printed.exitStatus;
}

bool namesComPort(const QStringList& ports) {
  for (const QString& p : ports)
    if (portLabel(p) == p && p.startsWith(QLatin1String("COM"))) return true;
  return false;
}

// The progress line is drawn over itself on a terminal only; piped or redirected standard error
// gets only the messages.
ProgressTick progressTick(const Options& options) {
  if (options.quiet || !showsProgress(options.request.kind) || !isatty(STDERR_FILENO)) return {};
  return [](const std::vector<ProgressSnapshot>& ports) {
    std::fprintf(stderr, "\r%s\033[K", progressLine(ports).toLocal8Bit().constData());
    std::fflush(stderr);
  };
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const Parsed parsed = parseCommandLine(app.arguments().mid(1));
  if (!parsed.options) {
    std::fprintf(stderr, "kestrune-cli: %s\nTry \"kestrune-cli --help\".\n",
                 parsed.error.toLocal8Bit().constData());
    return 2;
  }
  Options options = *parsed.options;
  if (options.help) {
    std::fputs(usageText().toLocal8Bit().constData(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("kestrune-cli %s\n", KESTRUNE_VERSION);
    return 0;
  }

  const QChar separator = systemDecimalSeparator();
  // Next to the program in the build tree, in the shared data folder once installed.
  const QString defaults =
      QDir(programDataFolder(QCoreApplication::applicationDirPath(), "default.ini"))
          .filePath("default.ini");
  if (const QString refused = prepareRequest(options.request, defaults, separator);
      !refused.isEmpty())
    return print(printRefusal(refused, options));

  // Many ports at once need many open files; a port that still cannot open says so.
  raiseOpenFileLimit();
  QtAppSettings settings;
  const QStringList systemPorts = namesComPort(options.ports) ? systemSerialPorts() : QStringList();
  const std::vector<PortTarget> targets = resolveTargets(options, settings, systemPorts);
  for (const QString& refused : {checkDistinctDevices(targets), checkOutputFolders(targets)})
    if (!refused.isEmpty()) return print(printRefusal(refused, options));
  const ProgressTick tick = progressTick(options);
  const std::vector<PortResult> results = runOnPorts(targets, options.request, separator, tick);
  if (tick) std::fputs("\r\033[K", stderr);

  return print(printResults(results, options));
}
