/*
 * Turns one request into exchanges with one drive and gathers the outcome in a single PortResult.
 * The session first connects, runs the matching handler only if that succeeded, then closes the
 * port and completes the result. Handlers return no outcome: they report through fail or succeed,
 * which write into the result shared with the settings functions that receive the session itself.
 * Link error texts come from the latest exchange, so they have to be built before another request
 * is sent.
 */
#include "cli/drive_session.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <algorithm>

#include "cli/session_core.h"
#include "link/link_fault.h"
#include "link/registers.h"
#include "platform/atomic_file.h"
#include "session/connect_sequence.h"
#include "settings/fault_history.h"
#include "settings/settings_transfer.h"
#include "traces/capture_cycle.h"

namespace kestrune::cli {

namespace {

constexpr IdentificationReads kIdentificationReads{3};

// The Connect sequence reports to a main window and through message boxes; here there is
// neither, and the outcome says all the program needs.
class NoView final : public ShellView {
 public:
  void setEnabled(Command, bool) override {}
  // Answers false even after setEnabled with true: nothing is remembered, so the connect sequence
  // cannot use this view to keep state.
  bool isEnabled(Command) const override { return false; }
  void setCaptionFile(const QString&) override {}
  void setPointer(Pointer) override {}
  void showWaiting(const QString&) override {}
  void hideWaiting() override {}
};

// Answers at once so that no thread waits for a user: questions get No, and the file and colour
// choosers return nothing.
class NoDialogs final : public Dialogs {
 public:
  Answer message(const Message&) override { return Answer::No; }
  std::optional<QString> openFileName(const QString&) override { return std::nullopt; }
  std::optional<QString> saveFileName(const QString&) override { return std::nullopt; }
  std::optional<QColor> chooseColour(const QColor&) override { return std::nullopt; }
  bool openUrl(const QString&) override { return false; }
};

// Good for one run: the result is filled step by step and never reset. The private base keeps the
// shared state out of callers' reach, while member functions can still pass the session on as a
// SessionCore.
class Session : private SessionCore {
 public:
  using SessionCore::SessionCore;

  PortResult run() {
    progress.begin(Phase::Connecting);
    if (connect()) {
      progress.begin(Phase::Working);
      command();
    }
    // Reached after a failed connect too, when the port may or may not have been opened, hence the
    // test.
    if (watched.isOpen()) watched.close();
    result.failedAttempts = link().failedAttempts();
    // Has to follow the command, because fail and succeed replace the whole text and the handlers
    // assign the whole JSON object; a backup noted earlier would be lost.
    if (!result.backup.isEmpty()) noteBackup();
    progress.finish(result.ok);
    return result;
  }

 private:
  // Returns false with the error already recorded, so run needs no further handling. The causes
  // are told apart in order: no device known, port not opened, request refused, and finally no
  // usable answer.
  bool connect() {
    if (!target.device || target.device->isEmpty())
      return fail(QStringLiteral("no serial device behind %1: name one under [Ports] in the "
                                 "tool's preferences, or give a device path")
                      .arg(target.port));
    NoView view;
    NoDialogs dialogs;
    // One late byte of an identification read, on a machine busy with many drives at once,
    // makes the drive drop the request and stay silent; asked again, it answers. A line with
    // no drive on it costs the program two more silent reads before it says so.
    const ConnectOutcome outcome = openConnection({state, view, dialogs}, target.device,
                                                  LineChoice{}, nullptr, kIdentificationReads);
    if (outcome == ConnectOutcome::Connected) {
      result.driveId = state.DriveIdentification;
      return true;
    }
    // A device path given as the port is named once, in front of the message.
    const QString device = *target.device == target.port ? QString() : " " + *target.device;
    // For port COM3 on /dev/ttyUSB0 this reads "cannot open /dev/ttyUSB0: ..."; when the path
    // itself was given as the port it reads "cannot open: ...".
    if (!watched.openError().isEmpty())
      return fail(QStringLiteral("cannot open%1: %2").arg(device, watched.openError()));
    // The device text already starts with a space, so the parts join to " on /dev/ttyUSB0"; an
    // empty device leaves out the word as well.
    const QString on = device.isEmpty() ? QString() : " on" + device;
    // A device that refuses the identification is there and heard the request: not a cable
    // fault, but not the drive the tool expects either.
    if (link().lastOutcome().fault == LinkFault::Refused)
      return fail(QStringLiteral("the drive%1 (station 1, 38400 baud) answers, but not as a KD440 "
                                 "does: %2")
                      .arg(on, linkFault(FaultWording::RequestAndFault)));
    return fail(QStringLiteral("no drive answers%1 (station 1, 38400 baud): register %2 gave %3; "
                               "check the cable and the port")
                    .arg(on, registerText(watched.lastRegister()), linkFault(FaultWording::Fault)));
  }

  // The backup is named in the result line however the command ended.
  void noteBackup() {
    const QString named = QStringLiteral("; backup: ") + result.backup;
    (result.ok ? result.summary : result.error) += named;
    // Inserted, not assigned, so the fields set by the command stay.
    result.json.insert("backup", result.backup);
  }

  void command() {
    switch (request.kind) {
      case CommandKind::Read:
        return read();
      case CommandKind::Write:
        return write();
      case CommandKind::Dump:
        return dumpSettings(*this);
      case CommandKind::Load:
      case CommandKind::Download:
      case CommandKind::Reset:
        return writeSettings(*this);
      case CommandKind::Diff:
      case CommandKind::Verify:
        return compareWithFile(*this);
      case CommandKind::Errors:
        return errors();
      case CommandKind::EraseErrors:
        return eraseErrors();
      case CommandKind::Capture:
        return capture();
    }
  }

  QString lastRequestText() { return registerText(watched.lastRegister()); }

  // Reads the whole range in one call, so a failure yields no partial values. One register or
  // several take the same path, and the JSON holds an array even for a count of 1.
  void read() {
    const auto& r = request;
    if (!link().readRegistersWithRetries(r.reg, r.count)) {
      fail(linkFault(FaultWording::RequestAndFault));
      return;
    }
    std::vector<uint16_t> values;
    QJsonArray json;
    for (int i = 0; i < r.count; ++i) {
      // A word absent from the reply is entered as 0, which keeps position i matched to register
      // reg + i.
      values.push_back(link().replyWord(i).value_or(0));
      json << values.back();
    }
    const QStringList lines = registerLines(r.reg, values);
    succeed(lines.join(QStringLiteral(", ")));
    result.details = lines;
    result.json = {{"register", r.reg}, {"values", json}};
  }

  void write() {
    const auto& r = request;
    // The store command keeps the drive busy burning its EEPROM before it echoes; sent with the
    // plain write's timing its echo would come too late, and every retry would store again.
    const bool store = r.reg == reg::kStoreToEeprom && r.value == 1;
    // Both branches are true on failure. Only the value 1 in the store register takes the store
    // path; another value there is sent as a plain write.
    if (store ? !storeSettings(link()) : !link().writeRegisterWithRetries(r.reg, r.value)) {
      fail(linkFault(FaultWording::RequestAndFault));
      return;
    }
    succeed(QStringLiteral("%1 = %2 written%3")
                .arg(registerText(r.reg))
                .arg(r.value)
                .arg(store ? QStringLiteral(": the drive stored its settings permanently")
                           : QString()));
    result.json = {{"register", r.reg}, {"value", r.value}};
  }

  // On failure the error is recorded and the caller's history stays untouched, so callers simply
  // return. The message names the last register as first + entries - 1: ten entries end nine
  // registers after the first.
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
    result.details = historyLines(history);
    result.json = historyJson(history);
  }

  void eraseErrors() {
    if (!eraseFaultHistory(link(), FaultErase::All)) {
      fail(QStringLiteral("erasing the fault history, register %1 = 1: %2")
               .arg(registerText(kFaultHistoryRegister), linkFault()));
      return;
    }
    // Read back what the drive holds now: a fault that is still present is recorded again.
    FaultHistory history{};
    // If this read fails, the command is reported as failed although the drive accepted the erase.
    if (!readHistory(&history)) return;
    succeed(QStringLiteral("fault history erased; now %1").arg(historySummary(history)));
    result.json = historyJson(history);
  }

  // The Scope's opening and Start: the encoder resolution, the channel selection and the trace
  // time, each with the 12-attempt exchange.
  bool prepareCapture(TraceState& traces) {
    if (!link().exchange(Exchange::read(reg::kEncoderResolution)))
      return fail(QStringLiteral("reading the encoder resolution, register %1: %2")
                      .arg(registerText(reg::kEncoderResolution), linkFault()));
    // A missing reply word becomes 0 and is caught by the next test, so a capture does not start
    // without a usable resolution.
    traces.encoderResolution = static_cast<float>(link().replyWord(0).value_or(0));
    if (traces.encoderResolution <= 0)
      return fail(QStringLiteral("the encoder resolution, register %1, reads 0: the velocity "
                                 "cannot be decoded")
                      .arg(registerText(reg::kEncoderResolution)));
    // The channels are written before the trace time, and the first failing write ends the
    // preparation. Only the first pair spells out its type: the list's type is deduced from it and
    // the second pair is converted.
    for (auto [r, v] :
         {std::pair<uint16_t, int>{reg::kCaptureChannels, reg::kCaptureChannelSelection},
          {reg::kTraceTimeCode, traces.traceTimeCode}}) {
      if (!link().exchange(Exchange::write(r, static_cast<float>(v))))
        return fail(
            QStringLiteral("writing %1 = %2: %3").arg(registerText(r)).arg(v).arg(linkFault()));
    }
    // Leaves the link's reply time between the last write and the first request of the capture
    // cycle.
    link().delay(link().replyTime());
    return true;
  }

  void capture() {
    progress.begin(Phase::Capturing, captureBlockRegisters());
    TraceState traces;
    // The code counts units of 100 ms: the default 20 asks for 20 x 100 = 2000 ms.
    traces.traceTimeCode = request.traceTimeCode;
    if (!prepareCapture(traces)) return;
    CaptureOptions options;
    // Bounds the polling, so that a drive which never reports completion ends in an error instead
    // of holding its thread for good.
    options.pollLimit = 802;
    if (runCaptureCycle(link(), traces, options) != CaptureOutcome::Decoded) {
      // Ending on the status register with no link errors counted means the drive kept answering
      // but the capture did not finish. In other cases an exchange is to blame, and its register
      // and fault are named.
      if (watched.lastRegister() == reg::kCaptureStatus && link().state().LinkErrorCount == 0)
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
    // Assigned before the two branches below, which insert their own fields: the file name or the
    // samples.
    result.json = {{"trace_ms", traceMs},
                   {"sample_ms", samplePeriodMs(traces.traceTimeCode)},
                   {"encoder_resolution", static_cast<double>(traces.encoderResolution)}};
    const QByteArray csv = captureCsv(traces);
    if (!target.outputFile.isEmpty()) {
      // writeOutput has already recorded the error; calling succeed after it would turn the
      // failure into a success.
      if (!writeOutput(csv)) return;
      result.json.insert("file", target.outputFile);
      succeed(what + QStringLiteral(" written to ") + target.outputFile);
      return;
    }
    result.json.insert("samples", captureJson(traces));
    succeed(what + QStringLiteral(": ") + captureRanges(traces));
    // The CSV text doubles as the detail lines. Skipping empty parts drops the blank entry that a
    // final line break would produce.
    result.details = QString::fromLatin1(csv).split('\n', Qt::SkipEmptyParts);
  }

  // Finds the extremes in raw units and scales them afterwards, which keeps their order only for a
  // positive scale. Samples from -250 to 1500 with scale 0.001 give "-0.25 to 1.5 A". Four
  // significant digits are kept, so 12346 appears as 1.235e+04. There must be at least one sample,
  // as the iterators are dereferenced.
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
};

}  // namespace

// The callback holds progress by reference, so it must outlive the session. The state is built on
// watched, and members are initialised in the order the class declares them, not the order of this
// list: watched has to be declared first.
SessionCore::SessionCore(SerialPort& port, Clock& clock, const PortTarget& target,
                         const Request& request, PortProgress& progress, QChar separator)
    : watched(port, [&progress](int f, int r) { progress.onRequest(f, r); }),
      state(watched, clock),
      target(target),
      request(request),
      progress(progress),
      separator(separator) {
  // Set before anything can fail, so an error result also names its port; an unknown device
  // becomes an empty string.
  result.port = target.port;
  result.device = target.device.value_or(QString());
}

// Describes the link's latest outcome, so call it before any further exchange replaces that.
QString SessionCore::linkFault(FaultWording wording) {
  return linkFaultText(link().lastOutcome(), wording);
}

// Always returns false, so a bool step can record its error and stop with a single return
// statement.
bool SessionCore::fail(const QString& error) {
  result.ok = false;
  result.error = error;
  return false;
}
void SessionCore::succeed(const QString& summary) {
  result.ok = true;
  result.summary = summary;
}

// The file name and checksum are set only once the write has succeeded. The SHA-256 is computed
// from the bytes in memory, not by reading the file back, and is kept as hexadecimal text.
bool SessionCore::writeOutput(const QByteArray& bytes) {
  const FileWrite written = writeFileAtomically(target.outputFile, bytes);
  if (!written.ok)
    return fail(QStringLiteral("cannot write %1: %2").arg(target.outputFile, written.error));
  result.file = target.outputFile;
  result.fileSha256 = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
  return true;
}

// The session is a temporary that lasts for this one statement, and the result is returned by
// value. Failures that the session detects come back in that result with ok false.
PortResult runOnDrive(SerialPort& port, Clock& clock, const PortTarget& target,
                      const Request& request, PortProgress& progress, QChar separator) {
  return Session(port, clock, target, request, progress, separator).run();
}

}  // namespace kestrune::cli
