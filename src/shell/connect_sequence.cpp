#include "shell/connect_sequence.h"

#include "common/numeric_text.h"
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

ConnectOutcome fail(const ShellContext& ctx) {
  SerialPort& port = ctx.state.link.port();
  ctx.state.DriveIdle() = true;
  ctx.dialogs.message({kConnectFailureText, MessageIcon::Error, kConnectFailureTitle});
  if (port.isOpen()) port.close();
  return ConnectOutcome::Failed;
}

ConnectOutcome abandon(const ShellContext& ctx) {
  ctx.state.DriveIdle() = true;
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

}  // namespace

ConnectOutcome openConnection(const ShellContext& ctx, const std::optional<QString>& device,
                              const LineChoice& line, const std::function<bool()>& abandoned) {
  AppState& state = ctx.state;
  DriveLink& link = state.link;
  auto gone = [&] { return abandoned && abandoned(); };

  if (!device || device->isEmpty()) return fail(ctx);
  if (!link.port().open(*device, baudRateOf(line.settingsText), nullptr)) return fail(ctx);
  link.state().DriveAddress = line.driveAddress;
  link.state().BaudFactor = baudFactorOf(line.settingsText);
  state.DriveIdle() = false;

  ConnectedDrive drive{line.portNumber, *device};
  int probe = 0;
  for (uint16_t reg : {reg::kIdentification1, reg::kIdentification2}) {
    const std::optional<uint16_t> answered = probeAnswered(link, reg);
    if (gone()) return abandon(ctx);
    if (!answered) return fail(ctx);
    drive.identification[probe++] = *answered;
  }

  // The flags word counts only from a read that succeeded: a read that gave up leaves an older
  // reply behind, and that word is not this drive's flags.
  const bool flagsRead = link.readRegistersWithRetries(reg::kFlags, 1);
  if (gone()) return abandon(ctx);
  const auto flags = link.replyWord(0);
  if (!flagsRead || !flags) return fail(ctx);

  state.DriveFlags = *flags;
  state.image[kEntryFlags] = *flags;
  if ((*flags & reg::kFlagModeMask) == reg::kModeVelocity) {
    ctx.view.setEnabled(Command::CurrentLoopButton, false);
    ctx.view.setEnabled(Command::CurrentLoop, false);
    ctx.view.setEnabled(Command::PositionLoop, false);
  }
  state.DriveIdle() = true;
  ctx.view.showConnectedDrive(drive);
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
  setDriveCommandsEnabled(ctx.view, false);
  ctx.view.showConnectedDrive(std::nullopt);
}

}  // namespace kestrune
