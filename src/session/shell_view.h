#pragma once
// What the main window offers to the commands and sequences that run behind it: its caption,
// the enabled state of its menu items and toolbar buttons, its mouse pointer and the Process
// in Progress window. The commands are plain code written against this, so they are tested
// without a window.

#include <QString>
#include <cstdint>
#include <optional>

namespace kestrune {

// The drive a connection reached: the COM number and its device, and the two identification
// words (registers 253 and 254) its connect probes read.
struct ConnectedDrive {
  int portNumber = 0;
  QString device;
  uint16_t identification[2] = {0, 0};
  // The line as it was chosen, so that a lost line can be opened again the same way.
  QString settingsText = QStringLiteral("38400,n,8,2");
  uint8_t driveAddress = 1;
};

// Menu items and toolbar buttons whose enabled state other parts of the tool change.
enum class Command {
  FileOpen,      // "&Open"
  Save,          // "Save"
  SaveAs,        // "&Save As"
  FileClose,     // "Close"
  Properties,    // "Properties"
  CurrentLoop,   // "Current Loop"
  PositionLoop,  // "Position Loop"
  Download,      // "Download to Drive"
  Reset,         // "Reset Drive"
  Scope,         // "Scope"
  ErrorLog,      // "Error Log"
  // The toolbar's seven buttons, Button1..Button7.
  OpenFileButton,      // "Open File"
  SaveFileButton,      // "Save File"
  PropertiesButton,    // "Properties"
  CurrentLoopButton,   // "Current Loop"
  PositionLoopButton,  // "Position Loop"
  ScopeButton,         // "Scope"
  ErrorLogButton,      // "Error Log"
};

enum class Pointer { Default, Hourglass, ArrowQuestion };

class ShellView {
 public:
  virtual ~ShellView() = default;
  virtual void setEnabled(Command command, bool enabled) = 0;
  virtual bool isEnabled(Command command) const = 0;
  // The file shown in the caption, "Orvane Kestrune for KD440 - [name]"; empty for none.
  virtual void setCaptionFile(const QString& fileName) = 0;
  virtual void setPointer(Pointer pointer) = 0;
  virtual void showWaiting(const QString& text) = 0;
  virtual void hideWaiting() = 0;
  // How far the sequence behind the waiting window has come ("17 / 44"). A view without the
  // count may keep this, which ignores it.
  virtual void showWaitingProgress(int /*done*/, int /*total*/) {}
  // A connection reached a drive, or (nullopt) the line is closed. A view without a status
  // line may keep this, which ignores it.
  virtual void showConnectedDrive(const std::optional<ConnectedDrive>& /*drive*/) {}
};

// The ten drive menu items and the seven toolbar buttons that a successful read of all
// settings enables and closing the port disables.
inline constexpr Command kDriveCommands[] = {Command::FileOpen,
                                             Command::Save,
                                             Command::SaveAs,
                                             Command::Properties,
                                             Command::CurrentLoop,
                                             Command::PositionLoop,
                                             Command::Download,
                                             Command::Reset,
                                             Command::Scope,
                                             Command::ErrorLog,
                                             Command::OpenFileButton,
                                             Command::SaveFileButton,
                                             Command::PropertiesButton,
                                             Command::CurrentLoopButton,
                                             Command::PositionLoopButton,
                                             Command::ScopeButton,
                                             Command::ErrorLogButton};

inline void setDriveCommandsEnabled(ShellView& view, bool enabled) {
  for (Command c : kDriveCommands) view.setEnabled(c, enabled);
}

}  // namespace kestrune
