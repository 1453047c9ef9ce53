#include "cli/preparation.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>

#include "cli/port_result.h"
#include "platform/bounded_read.h"
#include "session/connect_sequence.h"
#include "settings/parameter_table.h"

namespace kestrune::cli {

namespace {

// `line` counts from 0. A line beyond the end gives an empty text, and one longer than the
// 200-byte limit is cut, which keeps the message short.
QString fileLineText(const QString& path, int line) {
  QFile file(path);
  if (line < 0 || !file.open(QIODevice::ReadOnly)) return {};
  for (int n = 0; n < line && !file.atEnd(); ++n) file.readLine();
  if (file.atEnd()) return {};
  QByteArray text = file.readLine(200);
  while (text.endsWith('\n') || text.endsWith('\r')) text.chop(1);
  return QString::fromLatin1(text);
}

// The file's bytes are read once (a pipe can be read only once): the settings and the SHA-256 of
// the record come from the same bytes.
ConfigRead readRequestFile(Request& request, QChar separator) {
  QByteArray bytes;
  const ConfigRead read = loadConfigFile(request.file, SettingsImage{}, separator, &bytes);
  // The hash is set before the outcome is looked at, so a file refused for a bad line leaves its
  // hash in the request too.
  request.fileSha256 = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
  return read;
}

}  // namespace

std::vector<PortTarget> resolveTargets(const Options& options, const AppSettings& settings,
                                       const QStringList& systemPorts) {
  const PortTable table = PortTable::resolve(settings, systemPorts);
  const Request& r = options.request;
  const bool writesFile =
      r.kind == CommandKind::Dump || (r.kind == CommandKind::Capture && !r.file.isEmpty());
  // files[i] belongs to options.ports[i]. The list is empty when the command writes no file or
  // outputFiles gives no value, and the size test below then leaves outputFile empty.
  const QStringList files =
      writesFile ? outputFiles(r.file, options.ports).value_or(QStringList()) : QStringList();
  std::vector<PortTarget> targets;
  for (int i = 0; i < options.ports.size(); ++i) {
    const QString& port = options.ports[i];
    PortTarget t;
    t.port = port;
    // Only a COM name that portLabel gives back unchanged is looked up by its number, "COM3" as 3.
    // Any other text is taken as the device path itself.
    if (port.startsWith(QLatin1String("COM")) && portLabel(port) == port)
      t.device = table.device(port.mid(3).toInt());
    else
      t.device = port;
    if (i < files.size()) t.outputFile = files[i];
    targets.push_back(t);
  }
  return targets;
}

QString configFaultText(const ConfigRead& read, const QString& path) {
  if (read.fault == ConfigFault::CannotOpen) {
    // The reader's words begin with the path: "X cannot be opened: Is a directory." or, for a
    // pipe that stalled, "X sent nothing for 10 s and did not end."
    QString why =
        read.detail.startsWith(path) ? read.detail.mid(path.size()).trimmed() : read.detail;
    return QStringLiteral("%1: %2").arg(path, why.remove(QRegularExpression("\\.$")));
  }
  // A pipe is read once: opening it again to show the line would find it empty, or wait.
  const QString text = isRegularFile(path) ? fileLineText(path, read.line) : QString();
  const QString where =
      QStringLiteral("%1 line %2%3")
          .arg(path)
          .arg(read.line + 1)
          .arg(text.isEmpty() ? QString() : QStringLiteral(" (\"%1\")").arg(text));
  switch (read.fault) {
    case ConfigFault::TooFewLines:
      return QStringLiteral("%1 line %2: the file ends there; a configuration file has 51 lines")
          .arg(path)
          .arg(read.line + 1);
    case ConfigFault::NoSeparator:
      return where + QStringLiteral(": no \"&\" between the key and the value");
    case ConfigFault::NotANumber:
      return where + QStringLiteral(": the value is not a number");
    // Its line is not shown: on a terminal it would end at the first zero byte.
    case ConfigFault::NotText:
      return QStringLiteral(
                 "%1 line %2: the file holds a zero byte; it is not plain text (it may "
                 "be saved as UTF-16)")
          .arg(path)
          .arg(read.line + 1);
    // The size refusals have no line to show: the tool's own words say what is wrong.
    case ConfigFault::TooLarge:
    case ConfigFault::LineTooLong:
      return QStringLiteral("%1: %2").arg(path,
                                          QString(read.detail).remove(QRegularExpression("\\.$")));
    case ConfigFault::DoesNotFit: {
      const Parameter& p = parameter(read.line);
      return where + QStringLiteral(": \"%1\" does not fit register %2 (0 to 65535 after scaling)")
                         .arg(QString::fromLatin1(p.name).trimmed(), registerText(p.reg));
    }
    default:
      return where;
  }
}

QString prepareRequest(Request& request, const QString& defaultsFile, QChar separator) {
  const CommandKind k = request.kind;
  if (!readsConfigFile(k)) return {};
  // The default goes into the request itself, so the read, the hash and the fault text below all
  // refer to the file really used.
  if (k == CommandKind::Reset && request.file.isEmpty()) request.file = defaultsFile;
  const ConfigRead read = readRequestFile(request, separator);
  if (!read.image) {
    const QString fault = configFaultText(read, request.file);
    return k == CommandKind::Reset ? QStringLiteral("the factory defaults are broken: ") + fault
                                   : fault;
  }
  request.image = read.image;
  return {};
}

QString checkOutputFolders(const std::vector<PortTarget>& targets) {
  for (const PortTarget& t : targets) {
    if (t.outputFile.isEmpty()) continue;
    const QFileInfo file(t.outputFile);
    // A device or a pipe (/dev/stdout) is written into, whatever its folder allows.
    if (file.exists() && !file.isFile()) continue;
    // As the file writer: without any write permission the file is kept, also for root.
    constexpr QFile::Permissions kAnyWrite =
        QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    if (file.exists() && (!file.isWritable() || !(file.permissions() & kAnyWrite)))
      return QStringLiteral("cannot write %1: the file is read-only").arg(t.outputFile);
    const QFileInfo folder(file.absolutePath());
    if (!folder.isDir() || !folder.isWritable())
      return QStringLiteral("cannot write %1: the folder %2 does not exist or is not writable")
          .arg(t.outputFile, folder.filePath());
  }
  return {};
}

QString checkDistinctDevices(const std::vector<PortTarget>& targets) {
  QMap<QString, QString> portOf;
  for (const PortTarget& t : targets) {
    // Ports without a device are passed over, or two of them would be taken for the same one.
    if (!t.device) continue;
    // canonicalFilePath follows links but is empty for a path that does not exist; the path as
    // given then serves as the key. If /dev/drive links to /dev/ttyUSB0, naming both gives the
    // same key twice and the second is refused.
    const QString canonical = QFileInfo(*t.device).canonicalFilePath();
    const QString key = canonical.isEmpty() ? *t.device : canonical;
    if (portOf.contains(key))
      return QStringLiteral("%1 and %2 are the same device, %3").arg(portOf[key], t.port, key);
    portOf.insert(key, t.port);
  }
  return {};
}

}  // namespace kestrune::cli
