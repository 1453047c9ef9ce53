#pragma once
// The main window: the MDI parent that fills the screen, its menus and toolbar, the marks by
// which windows keep out of each other's way, and the one serial port for the whole run.

#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QPointer>
#include <array>
#include <functional>
#include <map>
#include <memory>

#include "platform/app_settings.h"
#include "platform/dialogs.h"
#include "session/shell_view.h"
#include "shell/tool_commands.h"
#include "state/app_state.h"

namespace kestrune {

class AboutBox;
class SettingsCommands;
class ConnectWindow;
class WaitingWindow;
class ToolDialog;

enum class StatusField { Port, Drive, State, Trip };

class MainWindow final : public QMainWindow, public ShellView {
  Q_OBJECT
 public:
  // programFolder holds the factory defaults "default.ini".
  // settings: the tool's preferences, which also keep the last port and the files' folder.
  MainWindow(AppState& state, Dialogs& dialogs, AppSettings& settings,
             std::function<QStringList()> systemPorts, const QString& programFolder,
             QWidget* parent = nullptr);
  ~MainWindow() override;

  // ShellView
  void setEnabled(Command command, bool enabled) override;
  bool isEnabled(Command command) const override;
  void setCaptionFile(const QString& fileName) override;
  void setPointer(Pointer pointer) override;
  void showWaiting(const QString& text) override;
  void hideWaiting() override;
  void showWaitingProgress(int done, int total) override;
  void showConnectedDrive(const std::optional<ConnectedDrive>& drive) override;

  // The status line at the foot of the window: port and device, the drive's identity, and
  // whether the line is closed, connected or busy. A 200 ms poll keeps the state current.
  QLabel* statusLabel(StatusField field) const { return statusFields_[int(field)]; }
  void refreshStatusLine();
  // A trip a tool window saw ("Drive tripped: Over Current"), in red beside the drive's
  // identity until the next connection.
  void showTripNotice(const QString& text);

  // A command whose window is not built yet stays disabled whatever the others ask for.
  void setAvailable(Command command, bool available);
  bool isAvailable(Command command) const;
  // Wires a tool window into its menu item and toolbar button and makes both available.
  void installToolWindow(ToolWindow window, ToolWindowHooks hooks);
  SettingsCommands& settingsCommands() { return *settingsCommands_; }
  // The tool's preferences, for the windows' exports that remember their folder.
  AppSettings& preferences() { return settings_; }

  // Reads all settings from the drive; the Connect window calls it once a drive answers.
  void readDrive();
  // The serial line went away (adapter pulled, drive's port gone) and the port closed itself:
  // the tool goes back to the not-connected state, as if Close had been chosen.
  void lineLost();
  // Drive > Reconnect, offered after a lost line: the connect sequence again on the same port,
  // device, baud rate and station address.
  QAction* reconnectAction() const { return reconnect_; }
  // The short guide to the toolbar in the empty main area after connecting.
  QLabel* toolbarHint() const { return hint_; }

  QAction* action(Command command) const { return actions_.at(command); }
  QMdiArea* mdiArea() const { return mdi_; }
  ConnectWindow* connectWindow() const;
  WaitingWindow* waitingWindow() const;
  AboutBox* aboutBox() const;
  // The tool window that is open now, if any; the wiring notes it as it opens one.
  ToolDialog* toolWindow(ToolWindow window) const;
  void setOpenToolWindow(ToolWindow window, ToolDialog* dialog);
  Pointer pointer() const { return pointer_; }

  // Ends the program once the engineer has said Yes; tests replace it.
  std::function<void()> endProgram;

 public slots:
  void connectCommand();
  void aboutCommand();
  void userManualCommand();
  void softwareManualCommand();
  void toolCommand(ToolWindow window, Origin origin);
  void reconnectCommand();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void buildMenus();
  void buildToolbar();
  void buildStatusLine();
  QAction* item(QMenu* menu, const char* name, const QString& text,
                const QKeySequence& shortcut = {});
  void separator(QMenu* menu, const char* name);
  void bind(Command command, QAction* action);
  void refresh(Command command);
  // Runs one of the File and Drive commands that need no window of their own.
  void run(void (SettingsCommands::*command)());
  // The same for a command that writes the drive's settings: refused while the Properties
  // window stands beside the main window.
  void runWriting(void (SettingsCommands::*command)());
  void closeOtherWindows();
  void buildToolbarHint();
  void refreshToolbarHint();
  void refreshReconnect();

  AppState& state_;
  Dialogs& dialogs_;
  AppSettings& settings_;
  // The configuration files' dialogs, opening in the folder used last.
  std::unique_ptr<Dialogs> configDialogs_;
  std::function<QStringList()> systemPorts_;
  QMdiArea* mdi_;
  std::map<Command, QAction*> actions_;
  std::map<Command, bool> requested_, available_;
  std::array<ToolWindowHooks, 5> tools_;
  std::unique_ptr<SettingsCommands> settingsCommands_;
  QPointer<ConnectWindow> connect_;
  QPointer<WaitingWindow> waiting_;
  QPointer<AboutBox> about_;
  std::array<QPointer<ToolDialog>, std::size(kToolWindowTable)> open_;
  Pointer pointer_ = Pointer::Default;
  std::array<QLabel*, 4> statusFields_{};
  std::optional<ConnectedDrive> connectedDrive_;
  // The last connection that reached a drive, kept after the line closes; and, after a lost
  // line, the one that was lost.
  std::optional<ConnectedDrive> lastDrive_, lostLine_;
  QAction* reconnect_ = nullptr;
  QLabel* hint_ = nullptr;
  bool windowOpenedSinceConnect_ = false;
};

inline constexpr const char* kExitQuestion = "Exit Kestrune for KD440?";

inline constexpr const char* kToolbarHint =
    "Connected. The toolbar:\n"
    "Open File / Save File: a configuration file (.ovd) to and from the drive\n"
    "Properties: the drive's basic settings\n"
    "Current Loop: a current step with its rise, overshoot and settling\n"
    "Position Loop: moves on the drive's pulse generator, with their following error\n"
    "Scope: what the drive records, with zoom and the frequency characteristic\n"
    "Error Log: the drive's last ten faults";

}  // namespace kestrune
