#include "session/connect_sequence.h"

#include "common/numeric_text.h"
#include "link/drive_sequence.h"
#include "link/registers.h"

namespace kestrune {

QString settingsTextFor(const QString& baudText) {
  return baudText + ",n,8,2";
}

int baudRateOf(const QString& settingsText) {
  return static_cast<int>(leadingNumber(settingsText));
}

int16_t baudFactorOf(const QString& settingsText) {
  return static_cast<int16_t>(baudRateOf(settingsText) / 1000);
}

std::optional<QString> PortTable::device(int portNumber) const {
  if (portNumber < 1 || portNumber > kPortCount) return std::nullopt;
  return devices[portNumber - 1];
}

QString PortTable::listText(int portNumber) const {
  return portListText(portNumber, device(portNumber));
}

PortTable PortTable::resolve(const AppSettings& settings, const QStringList& systemPorts) {
  PortTable table;
  for (int n = 1; n <= kPortCount; ++n)
    table.devices[n - 1] = resolvePort(n, settings, systemPorts);
  return table;
}

namespace {

ConnectOutcome fail(const ShellContext& ctx, const QString& detail) {
  SerialPort& port = ctx.state.link.port();
  Message m{kConnectFailureText, MessageIcon::Error, kConnectFailureTitle};
  m.detail = detail;
  ctx.dialogs.message(m);
  if (port.isOpen()) port.close();
  return ConnectOutcome::Failed;
}

QString portName(const LineChoice& line) {
  return QStringLiteral("COM%1").arg(line.portNumber);
}

// The port opened but the drive did not answer one of the connect reads, and why.
QString noAnswerText(const LineChoice& line, const QString& device, const DriveLink& link,
                     uint16_t reg) {
  return QStringLiteral(
             "%1 (%2) is open, but the drive at station %3 did not answer register "
             "0x%4: %5.")
      .arg(portName(line), device)
      .arg(line.driveAddress)
      .arg(QString::number(reg, 16).toUpper(), linkFaultText(link.lastOutcome()));
}

ConnectOutcome abandon(const ShellContext& ctx) {
  if (ctx.state.link.port().isOpen()) ctx.state.link.port().close();
  return ConnectOutcome::Abandoned;
}

// A probe counts only when the reply to this very request arrived whole and passed the link's
// checks. The probe looks without the reply-time wait, so a drive that answers normally still
// needs a wait or two; what must not count is an older reply left in ReplyBytes.
// The word the probe read, kept for the main window's status line.
std::optional<uint16_t> probeAnswered(DriveLink& link, uint16_t reg) {
  link.state().ReplyValues.clear();
  if (link.sendRequest(reg::kFunctionRead, reg, 1) != SendResult::Sent) return std::nullopt;
  link.receiveReply(reg::kFunctionRead);
  if (link.state().ReplyValues.size() != 1) return std::nullopt;
  return link.replyWord(0);
}

// What the connect reads found: a drive with its flags word, a window gone meanwhile, or the
// failure's detail.
struct ProbeResult {
  std::optional<uint16_t> flags;
  bool gone = false;
  QString failure;
  uint16_t identification[2] = {0, 0};  // registers 253 and 254
};

// The two identification reads and the flags word, as one sequence.
ProbeResult probeDrive(DriveLink& link, const LineChoice& line, const QString& device,
                       const std::function<bool()>& gone, IdentificationReads reads) {
  DriveSequence sequence(link);
  ProbeResult found;
  int probe = 0;
  for (uint16_t reg : {reg::kIdentification1, reg::kIdentification2}) {
    std::optional<uint16_t> answered;
    for (int tries = 1;; ++tries) {
      answered = probeAnswered(link, reg);
      if (gone()) return {std::nullopt, true, {}};
      if (answered) break;
      link.countFailedAttempt();
      if (tries >= reads.triesWhenSilent || link.lastOutcome().fault != LinkFault::NoReply) break;
    }
    if (!answered) return {std::nullopt, false, noAnswerText(line, device, link, reg)};
    found.identification[probe++] = *answered;
  }
  // The flags word counts only from a read that succeeded: a read that gave up leaves an older
  // reply behind, and that word is not this drive's flags.
  const bool flagsRead = link.readRegistersWithRetries(reg::kFlags, 1);
  if (gone()) return {std::nullopt, true, {}};
  const auto flags = link.replyWord(0);
  if (!flagsRead || !flags)
    return {std::nullopt, false, noAnswerText(line, device, link, reg::kFlags)};
  found.flags = flags;
  return found;
}

}  // namespace

ConnectOutcome openConnection(const ShellContext& ctx, const std::optional<QString>& device,
                              const LineChoice& line, const std::function<bool()>& abandoned,
                              IdentificationReads reads) {
  AppState& state = ctx.state;
  DriveLink& link = state.link;
  auto gone = [&] { return abandoned && abandoned(); };

  if (!device || device->isEmpty())
    return fail(ctx, QStringLiteral("%1 has no serial device behind it: the system lists fewer "
                                    "serial devices, and none is set for it under [Ports] in "
                                    "Kestrune.ini.")
                         .arg(portName(line)));
  QString openError;
  if (!link.port().open(*device, baudRateOf(line.settingsText), &openError))
    return fail(ctx, QStringLiteral("%1: %2").arg(portName(line), openError));
  link.state().DriveAddress = line.driveAddress;
  link.state().BaudFactor = baudFactorOf(line.settingsText);

  const ProbeResult probe = probeDrive(link, line, *device, gone, reads);
  if (probe.gone) return abandon(ctx);
  if (!probe.flags) return fail(ctx, probe.failure);
  const uint16_t flags = *probe.flags;

  state.DriveFlags = flags;
  state.image[kEntryFlags] = flags;
  state.DriveIdentification = {probe.identification[0], probe.identification[1]};
  state.imageAsRead.reset();  // another drive, perhaps: its settings are not read yet
  if ((flags & reg::kFlagModeMask) == reg::kModeVelocity) {
    ctx.view.setEnabled(Command::CurrentLoopButton, false);
    ctx.view.setEnabled(Command::CurrentLoop, false);
    ctx.view.setEnabled(Command::PositionLoop, false);
  }
  state.tuningHistory.open({probe.identification[0], probe.identification[1]});
  ctx.view.showConnectedDrive(ConnectedDrive{line.portNumber,
                                             *device,
                                             {probe.identification[0], probe.identification[1]},
                                             line.settingsText,
                                             line.driveAddress});
  return ConnectOutcome::Connected;
}

void completeConnection(const ShellContext& ctx, const std::function<void()>& readDrive) {
  if (readDrive) readDrive();
  if (!ctx.state.link.port().isOpen()) return;
  ctx.view.setEnabled(Command::PositionLoop, true);
  ctx.view.setEnabled(Command::ErrorLog, true);
}

void closeConnection(const ShellContext& ctx) {
  if (ctx.state.link.port().isOpen()) ctx.state.link.port().close();
  ctx.state.tuningHistory.close();
  setDriveCommandsEnabled(ctx.view, false);
  ctx.view.showConnectedDrive(std::nullopt);
}

}  // namespace kestrune
