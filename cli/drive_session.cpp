#include "cli/drive_session.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QMap>
#include <QRegularExpression>
#include <QSaveFile>
#include <algorithm>

#include "cli/watched_port.h"
#include "link/link_fault.h"
#include "link/registers.h"
#include "platform/bounded_read.h"
#include "session/connect_sequence.h"
#include "settings/fault_history.h"
#include "settings/parameter_table.h"
#include "settings/settings_transfer.h"
#include "traces/capture_cycle.h"

namespace kestrune::cli {

namespace {

// The Connect sequence reports to a main window and through message boxes; here there is
// neither, and the outcome says all the program needs.
class NoView final : public ShellView {
 public:
  void setEnabled(Command, bool) override {}
  bool isEnabled(Command) const override { return false; }
  void setCaptionFile(const QString&) override {}
  void setPointer(Pointer) override {}
  void showWaiting(const QString&) override {}
  void hideWaiting() override {}
};

class NoDialogs final : public Dialogs {
 public:
  Answer message(const Message&) override { return Answer::No; }
  std::optional<QString> openFileName(const QString&) override { return std::nullopt; }
  std::optional<QString> saveFileName(const QString&) override { return std::nullopt; }
  std::optional<QColor> chooseColour(const QColor&) override { return std::nullopt; }
  bool openUrl(const QString&) override { return false; }
};

QString fileLineText(const QString& path, int line) {
  QFile file(path);
  if (line < 0 || !file.open(QIODevice::ReadOnly)) return {};
  for (int n = 0; n < line && !file.atEnd(); ++n) file.readLine();
  if (file.atEnd()) return {};
  QByteArray text = file.readLine(200);
  while (text.endsWith('\n') || text.endsWith('\r')) text.chop(1);
  return QString::fromLatin1(text);
}

bool writeWholeFile(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  if (file.write(bytes) != bytes.size() || !file.flush()) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

class Session {
 public:
  Session(SerialPort& port, Clock& clock, const PortTarget& target, const Request& request,
          PortProgress& progress, QChar separator)
      : watched_(port, [&progress](int f, int r) { progress.onRequest(f, r); }),
        state_(watched_, clock),
        target_(target),
        request_(request),
        progress_(progress),
        separator_(separator) {
    result_.port = target.port;
    result_.device = target.device.value_or(QString());
  }

  PortResult run() {
    progress_.begin(Phase::Connecting);
    if (connect()) {
      progress_.begin(Phase::Working);
      command();
    }
    if (watched_.isOpen()) watched_.close();
    progress_.finish(result_.ok);
    return result_;
  }

 private:
  DriveLink& link() { return state_.link; }

  bool connect() {
    if (!target_.device || target_.device->isEmpty())
      return fail(QStringLiteral("no serial device behind %1: name one under [Ports] in the "
                                 "tool's preferences, or give a device path")
                      .arg(target_.port));
    NoView view;
    NoDialogs dialogs;
    const ConnectOutcome outcome =
        openConnection({state_, view, dialogs}, target_.device, LineChoice{});
    if (outcome == ConnectOutcome::Connected) return true;
    // A device path given as the port is named once, in front of the message.
    const QString device = *target_.device == target_.port ? QString() : " " + *target_.device;
    if (!watched_.openError().isEmpty())
      return fail(QStringLiteral("cannot open%1: %2").arg(device, watched_.openError()));
    const QString on = device.isEmpty() ? QString() : " on" + device;
    // A device that refuses the identification is there and heard the request: not a cable
    // fault, but not the drive the tool expects either.
    if (link().lastOutcome().fault == LinkFault::Refused)
      return fail(QStringLiteral("the drive%1 (station 1, 38400 baud) answers, but not as a KD440 "
                                 "does: %2")
                      .arg(on, linkFault(FaultWording::RequestAndFault)));
    return fail(
        QStringLiteral("no drive answers%1 (station 1, 38400 baud): register %2 gave %3; "
                       "check the cable and the port")
            .arg(on, registerText(watched_.lastRegister()), linkFault(FaultWording::Fault)));
  }

  void command() {
    switch (request_.kind) {
      case CommandKind::Read:
        return read();
      case CommandKind::Write:
        return write();
      case CommandKind::Dump:
        return dump();
      case CommandKind::Load:
      case CommandKind::Download:
      case CommandKind::Reset:
        return writeSettings();
      case CommandKind::Errors:
        return errors();
      case CommandKind::EraseErrors:
        return eraseErrors();
      case CommandKind::Capture:
        return capture();
    }
  }

  // Why the last exchange failed, in the drive's terms.
  QString linkFault(FaultWording wording = FaultWording::FaultAndAttempts) {
    return linkFaultText(link().lastOutcome(), wording);
  }

  QString lastRequestText() { return registerText(watched_.lastRegister()); }

  bool fail(const QString& error) {
    result_.ok = false;
    result_.error = error;
    return false;
  }
  void succeed(const QString& summary) {
    result_.ok = true;
    result_.summary = summary;
  }

  void read() {
    const auto& r = request_;
    if (!link().readRegistersWithRetries(r.reg, r.count)) {
      fail(linkFault(FaultWording::RequestAndFault));
      return;
    }
    std::vector<uint16_t> values;
    QJsonArray json;
    for (int i = 0; i < r.count; ++i) {
      values.push_back(link().replyWord(i).value_or(0));
      json << values.back();
    }
    const QStringList lines = registerLines(r.reg, values);
    succeed(lines.join(QStringLiteral(", ")));
    result_.details = lines;
    result_.json = {{"register", r.reg}, {"values", json}};
  }

  void write() {
    const auto& r = request_;
    // The store command keeps the drive busy burning its EEPROM before it echoes; sent with the
    // plain write's timing its echo would come too late, and every retry would store again.
    const bool store = r.reg == reg::kStoreToEeprom && r.value == 1;
    if (store ? !storeSettings(link()) : !link().writeRegisterWithRetries(r.reg, r.value)) {
      fail(linkFault(FaultWording::RequestAndFault));
      return;
    }
    succeed(QStringLiteral("%1 = %2 written%3")
                .arg(registerText(r.reg))
                .arg(r.value)
                .arg(store ? QStringLiteral(": the drive stored its settings permanently")
                           : QString()));
    result_.json = {{"register", r.reg}, {"value", r.value}};
  }

  void dump() {
    progress_.begin(Phase::ReadingSettings, readStepRegisters());
    SettingsImage image = state_.image;
    const ReadAllResult read = readAllSettings(link(), image, state_.DriveFlags, separator_);
    if (!read.ok) {
      fail(QStringLiteral("reading the settings stopped at step %1 of 44, register %2: %3; no "
                          "file written")
               .arg(read.failedStep)
               .arg(registerText(read.failedRegister), linkFault()));
      return;
    }
    if (!saveConfigFile(target_.outputFile, image, separator_)) {
      fail(QStringLiteral("cannot write %1").arg(target_.outputFile));
      return;
    }
    succeed(QStringLiteral("settings written to %1").arg(target_.outputFile));
    result_.json = {{"file", target_.outputFile}};
  }

  void writeSettings() {
    const bool store = request_.kind != CommandKind::Load;
    progress_.begin(Phase::WritingSettings, writeStepRegisters());
    const WriteSequenceResult written = runWriteSequence(link(), *request_.image);
    if (written.driveLost) {
      const QString remaining =
          written.notTried == 1
              ? QStringLiteral("the remaining write was")
              : QStringLiteral("the remaining %1 writes were").arg(written.notTried);
      fail(QStringLiteral("%1 at write %2 of 44 (register %3); %4 not tried%5")
               .arg(written.portClosed ? QStringLiteral("the serial port closed")
                                       : QStringLiteral("the drive stopped answering"))
               .arg(written.stoppedAtStep)
               .arg(registerText(written.failedRegisters.back()))
               .arg(remaining)
               .arg(store ? QStringLiteral("; nothing stored permanently") : QString()));
      return;
    }
    if (!written.ok()) {
      QStringList regs;
      for (uint16_t r : written.failedRegisters) regs << registerText(r);
      fail(QStringLiteral("%1 of 44 writes did not go through after 4 attempts: %2%3")
               .arg(written.failedRegisters.size())
               .arg(regs.join(QStringLiteral(", ")),
                    store ? QStringLiteral("; nothing stored permanently") : QString()));
      return;
    }
    result_.json = {{"file", request_.file}, {"stored", store}};
    if (!store) {
      succeed(QStringLiteral("%1 written to the drive's working settings (not stored)")
                  .arg(request_.file));
      return;
    }
    progress_.begin(Phase::Storing);
    if (!storeSettings(link())) {
      fail(QStringLiteral("the drive did not confirm the permanent store, register %1: %2; its "
                          "working settings hold %3")
               .arg(registerText(reg::kStoreToEeprom), linkFault(), request_.file));
      return;
    }
    succeed(
        request_.kind == CommandKind::Reset
            ? QStringLiteral("reset to the factory defaults of %1 and stored").arg(request_.file)
            : QStringLiteral("%1 downloaded and stored permanently").arg(request_.file));
  }

  bool readHistory(FaultHistory* history) {
    const auto h = readFaultHistory(link());
    if (!h)
      return fail(QStringLiteral("reading the fault history, registers %1 to %2: %3")
                      .arg(registerText(kFaultHistoryRegister),
                           registerText(kFaultHistoryRegister + kFaultHistoryEntries - 1),
                           linkFault()));
    *history = *h;
    return true;
  }

  void errors() {
    FaultHistory history{};
    if (!readHistory(&history)) return;
    succeed(historySummary(history));
    result_.details = historyLines(history);
    result_.json = historyJson(history);
  }

  void eraseErrors() {
    if (!eraseFaultHistory(link(), FaultErase::All)) {
      fail(QStringLiteral("erasing the fault history, register %1 = 1: %2")
               .arg(registerText(kFaultHistoryRegister), linkFault()));
      return;
    }
    // Read back what the drive holds now: a fault that is still present is recorded again.
    FaultHistory history{};
    if (!readHistory(&history)) return;
    succeed(QStringLiteral("fault history erased; now %1").arg(historySummary(history)));
    result_.json = historyJson(history);
  }

  // The Scope's opening and Start: the encoder resolution, the channel selection and the trace
  // time, each with the 12-attempt exchange.
  bool prepareCapture(TraceState& traces) {
    if (!link().exchange(Exchange::read(reg::kEncoderResolution)))
      return fail(QStringLiteral("reading the encoder resolution, register %1: %2")
                      .arg(registerText(reg::kEncoderResolution), linkFault()));
    traces.encoderResolution = static_cast<float>(link().replyWord(0).value_or(0));
    if (traces.encoderResolution <= 0)
      return fail(QStringLiteral("the encoder resolution, register %1, reads 0: the velocity "
                                 "cannot be decoded")
                      .arg(registerText(reg::kEncoderResolution)));
    for (auto [r, v] :
         {std::pair<uint16_t, int>{reg::kCaptureChannels, reg::kCaptureChannelSelection},
          {reg::kTraceTimeCode, traces.traceTimeCode}}) {
      if (!link().exchange(Exchange::write(r, static_cast<float>(v))))
        return fail(
            QStringLiteral("writing %1 = %2: %3").arg(registerText(r)).arg(v).arg(linkFault()));
    }
    link().delay(link().replyTime());
    return true;
  }

  void capture() {
    progress_.begin(Phase::Capturing, captureBlockRegisters());
    TraceState traces;
    traces.traceTimeCode = request_.traceTimeCode;
    if (!prepareCapture(traces)) return;
    CaptureOptions options;
    options.pollLimit = 802;
    if (runCaptureCycle(link(), traces, options) != CaptureOutcome::Decoded) {
      if (watched_.lastRegister() == reg::kCaptureStatus && link().state().LinkErrorCount == 0)
        fail(QStringLiteral("the capture did not complete: register %1 never read 1")
                 .arg(registerText(reg::kCaptureStatus)));
      else
        fail(QStringLiteral("capture failed at register %1: %2")
                 .arg(lastRequestText(), linkFault()));
      return;
    }
    const int traceMs = traceLengthMs(traces.traceTimeCode);
    const QString what = QStringLiteral("capture of %1 ms (%2 samples, %3 ms apart)")
                             .arg(traceMs)
                             .arg(kSamples)
                             .arg(samplePeriodMs(traces.traceTimeCode));
    result_.json = {{"trace_ms", traceMs},
                    {"sample_ms", samplePeriodMs(traces.traceTimeCode)},
                    {"encoder_resolution", static_cast<double>(traces.encoderResolution)}};
    const QByteArray csv = captureCsv(traces);
    if (!target_.outputFile.isEmpty()) {
      if (!writeWholeFile(target_.outputFile, csv)) {
        fail(QStringLiteral("cannot write %1").arg(target_.outputFile));
        return;
      }
      result_.json.insert("file", target_.outputFile);
      succeed(what + QStringLiteral(" written to ") + target_.outputFile);
      return;
    }
    result_.json.insert("samples", captureJson(traces));
    succeed(what + QStringLiteral(": ") + captureRanges(traces));
    result_.details = QString::fromLatin1(csv).split('\n', Qt::SkipEmptyParts);
  }

  static QString range(const Samples& s, float scale, const char* unit) {
    const auto [lo, hi] = std::minmax_element(s.begin(), s.end());
    return QStringLiteral("%1 to %2 %3")
        .arg(QString::number(*lo * scale, 'g', 4), QString::number(*hi * scale, 'g', 4),
             QLatin1String(unit));
  }
  static QString captureRanges(const TraceState& t) {
    return QStringLiteral("current %1, velocity %2, position error %3")
        .arg(range(t.currentMa, 0.001f, "A"), range(t.velocityRpm, 1, "rpm"),
             range(t.posErr, 1, "pulses"));
  }

  WatchedPort watched_;
  AppState state_;
  const PortTarget& target_;
  const Request& request_;
  PortProgress& progress_;
  QChar separator_;
  PortResult result_;
};

}  // namespace

std::vector<PortTarget> resolveTargets(const Options& options, const AppSettings& settings,
                                       const QStringList& systemPorts) {
  const PortTable table = PortTable::resolve(settings, systemPorts);
  const Request& r = options.request;
  const bool writesFile =
      r.kind == CommandKind::Dump || (r.kind == CommandKind::Capture && !r.file.isEmpty());
  const QStringList files =
      writesFile ? outputFiles(r.file, options.ports).value_or(QStringList()) : QStringList();
  std::vector<PortTarget> targets;
  for (int i = 0; i < options.ports.size(); ++i) {
    const QString& port = options.ports[i];
    PortTarget t;
    t.port = port;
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
  if (read.fault == ConfigFault::CannotOpen)
    return QStringLiteral("%1: cannot be opened").arg(path);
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
  if (k != CommandKind::Load && k != CommandKind::Download && k != CommandKind::Reset) return {};
  if (k == CommandKind::Reset && request.file.isEmpty()) request.file = defaultsFile;
  const ConfigRead read = loadConfigFile(request.file, SettingsImage{}, separator);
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
    const QFileInfo folder(QFileInfo(t.outputFile).absolutePath());
    if (!folder.isDir() || !folder.isWritable())
      return QStringLiteral("cannot write %1: the folder %2 does not exist or is not writable")
          .arg(t.outputFile, folder.filePath());
  }
  return {};
}

QString checkDistinctDevices(const std::vector<PortTarget>& targets) {
  QMap<QString, QString> portOf;
  for (const PortTarget& t : targets) {
    if (!t.device) continue;
    const QString canonical = QFileInfo(*t.device).canonicalFilePath();
    const QString key = canonical.isEmpty() ? *t.device : canonical;
    if (portOf.contains(key))
      return QStringLiteral("%1 and %2 are the same device, %3").arg(portOf[key], t.port, key);
    portOf.insert(key, t.port);
  }
  return {};
}

PortResult runOnDrive(SerialPort& port, Clock& clock, const PortTarget& target,
                      const Request& request, PortProgress& progress, QChar separator) {
  return Session(port, clock, target, request, progress, separator).run();
}

}  // namespace kestrune::cli
