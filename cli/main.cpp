// kestrune-cli: the drive commands of the tool for scripts and production lines, on the same
// link and sequences, for one drive or many at once.
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <cstdio>

#include "cli/cli_request.h"
#include "cli/many_ports.h"
#include "cli/record.h"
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

// A command refused before any drive was touched, in the record too.
int refuse(const QString& reason, const Options& options, Record& record) {
  if (record.isOpen()) record.addRefusal(reason, options);
  return print(printRefusal(reason, options));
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

  Record record;
  if (!options.recordFile.isEmpty())
    if (const QString refused = record.open(options.recordFile); !refused.isEmpty())
      return print(printRefusal(refused, options));

  const QChar separator = systemDecimalSeparator();
  // Next to the program in the build tree, in the shared data folder once installed.
  const QString defaults =
      QDir(programDataFolder(QCoreApplication::applicationDirPath(), "default.ini"))
          .filePath("default.ini");
  if (const QString refused = prepareRequest(options.request, defaults, separator);
      !refused.isEmpty())
    return refuse(refused, options, record);

  // Many ports at once need many open files; a port that still cannot open says so.
  raiseOpenFileLimit();
  QtAppSettings settings;
  if (writesSettings(options.request.kind) && !options.noBackup)
    options.request.backupFolder = settings.backupFolder();
  const QStringList systemPorts = namesComPort(options.ports) ? systemSerialPorts() : QStringList();
  const std::vector<PortTarget> targets = resolveTargets(options, settings, systemPorts);
  for (const QString& refused : {checkDistinctDevices(targets), checkOutputFolders(targets)})
    if (!refused.isEmpty()) return refuse(refused, options, record);
  const ProgressTick tick = progressTick(options);
  const CommandKind kind = options.request.kind;
  const PortFinished recordIt = [&record, kind](const PortResult& r) { record.add(r, kind); };
  const std::vector<PortResult> results = runOnPorts(targets, options.request, separator, tick, 200,
                                                     record.isOpen() ? recordIt : nullptr);
  if (tick) std::fputs("\r\033[K", stderr);

  Printed printed = printResults(results, options);
  if (const QString failed = record.failure(); !failed.isEmpty()) {
    printed.err << QStringLiteral("kestrune-cli: ") + failed;
    printed.exitStatus = 1;
  }
  return print(printed);
}
