#pragma once
// Opening and closing the connection to the drive, without the window around it: open the
// chosen port, prove that a drive answers, read its flags word, and hand over to the read of
// all settings.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/app_settings.h"
#include "platform/dialogs.h"
#include "session/shell_context.h"
#include "state/app_state.h"

namespace kestrune {

inline constexpr int kPortCount = 12;  // COM1..COM12

// The line as the Connect to Drive window chooses it.
struct LineChoice {
  int portNumber = 1;                    // COMn
  QString settingsText = "38400,n,8,2";  // baud rate, no parity, 8 data bits, 2 stop bits
  uint8_t driveAddress = 1;              // station address
};

QString settingsTextFor(const QString& baudText);
int baudRateOf(const QString& settingsText);        // leading number: 38400
int16_t baudFactorOf(const QString& settingsText);  // baud rate / 1000: 38

// The device behind each COM name, for the port list and for opening.
struct PortTable {
  std::optional<QString> devices[kPortCount];
  std::optional<QString> device(int portNumber) const;
  QString listText(int portNumber) const;
  static PortTable resolve(const AppSettings& settings, const QStringList& systemPorts);
};

enum class ConnectOutcome {
  Connected,  // a drive answers and its flags word was read
  Failed,     // the failure message was shown and the port is closed
  Abandoned,  // the window went away meanwhile: port closed, nothing shown
};

inline constexpr const char* kConnectFailureText =
    "Unable to Communicate with the Drive. Check your connection and confirm you have selected "
    "the right serial port.";
inline constexpr const char* kConnectFailureTitle = "Communication Error";

// How often the connect check reads each identification register when the drive stays silent.
// The Connect window reads each once. A drive drops a request whose bytes stop for a while (the
// PC held up between two of them) and stays silent, so a program that connects to many drives
// at once, on a machine that may hold a thread up, reads again what drew no reply at all; a
// drive that answers in any way, however wrongly, is read once.
struct IdentificationReads {
  int triesWhenSilent = 1;
};

// Opens the port and checks the drive; a drive that answers gets its tuning history opened.
// `abandoned` is asked after every wait-bearing step; when it says yes the sequence closes the port
// and returns without touching the drive again.
ConnectOutcome openConnection(const ShellContext& ctx, const std::optional<QString>& device,
                              const LineChoice& line,
                              const std::function<bool()>& abandoned = nullptr,
                              IdentificationReads reads = {});

// What follows a standing connection, once the window has hidden itself: the read of all
// settings, then the two commands that need only an open port.
void completeConnection(const ShellContext& ctx, const std::function<void()>& readDrive);

// "Close" in the Connect window, or a lost line: the port closes, every drive command is
// disabled and the tuning history of the drive is forgotten.
void closeConnection(const ShellContext& ctx);

}  // namespace kestrune
