#include "shell/main_window.h"

#include <QCloseEvent>
#include <QDate>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QRegularExpression>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include "platform/remembering_dialogs.h"
#include "session/messages.h"
#include "session/settings_commands.h"
#include "session/startup.h"
#include "shell/about_box.h"
#include "shell/configuration_menu.h"
#include "shell/connect_window.h"
#include "shell/status_line.h"
#include "shell/tool_window_wiring.h"
#include "shell/toolbar_icons.h"
#include "shell/waiting_window.h"
#include "ui/tool_dialog.h"

namespace kestrune {

namespace {

// Without a primary screen the size falls back to 1366 x 768, so callers need no null check.
QSize screenSize() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry().size() : QSize(1366, 768);
}

}  // namespace

MainWindow::MainWindow(AppState& state, Dialogs& dialogs, AppSettings& settings,
                       std::function<QStringList()> systemPorts, const QString& programFolder,
                       QWidget* parent)
    : QMainWindow(parent),
      state_(state),
      dialogs_(dialogs),
      settings_(settings),
      systemPorts_(std::move(systemPorts)) {
  setObjectName("MDIForm1");
  setWindowTitle(kProgramTitle);
  setWindowIcon(programIcon());
  // The window always fills the screen: it has no maximise box to take it out of that.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  const QSize screen = screenSize();
  resize(screen);
  applyStartupDefaults(state_, screen.width(), screen.height());

  mdi_ = new QMdiArea(this);
  mdi_->setObjectName("mdiArea");
  setCentralWidget(mdi_);

  // The drive commands and Close start unrequested. The commands entered so far are then marked
  // available, except those of the tool windows, which wait for installToolWindow.
  for (Command c : kDriveCommands) requested_[c] = false;
  requested_[Command::FileClose] = false;
  for (auto& [c, on] : requested_) available_[c] = true;
  for (const ToolWindowRow& row : kToolWindowTable) {
    available_[row.menu] = false;
    available_[row.button] = false;
  }
  buildMenus();
  buildToolbar();
  buildStatusLine();
  buildToolbarHint();
  // Needs the actions the builders have just bound, and brings each one in line with its two
  // marks.
  for (auto& [c, a] : actions_) refresh(c);

  // The settings commands are handed this wrapper, so it is created first. It is also declared
  // before them in the class, so it is destroyed after them.
  configDialogs_ =
      std::make_unique<RememberingDialogs>(dialogs_, settings_, RecentFolder::Configuration);
  settingsCommands_ =
      std::make_unique<SettingsCommands>(state_, *this, *configDialogs_, programFolder);
  endProgram = [] { QCoreApplication::quit(); };
  addConfigurationCommands(*this);
  installToolWindows(*this, state_, dialogs_);
  refreshStatusLine();
}

void MainWindow::setOpenToolWindow(ToolWindow window, ToolDialog* dialog) {
  open_[static_cast<size_t>(window)] = dialog;
}

// The entries are QPointers: a dialog that has been deleted reads as null here without anyone
// clearing its entry.
ToolDialog* MainWindow::toolWindow(ToolWindow window) const {
  return open_[static_cast<size_t>(window)];
}

// Defined here because the unique_ptr to SettingsCommands needs the complete type, which the
// header only declares.
MainWindow::~MainWindow() = default;

ConnectWindow* MainWindow::connectWindow() const {
  return connect_;
}
WaitingWindow* MainWindow::waitingWindow() const {
  return waiting_;
}
AboutBox* MainWindow::aboutBox() const {
  return about_;
}

void MainWindow::refreshStatusLine() {
  const bool portOpen = state_.link.port().isOpen();
  // The line closed without Close (a pulled adapter before lineLost has run): no drive.
  if (!portOpen) connectedDrive_.reset();
  // Work counts as running if the drive is not idle, a settings command is busy or the Connect
  // window is in its sequence. While this holds, the lost-line text gives way to the ordinary
  // state.
  const bool running = !state_.DriveIdle() || (settingsCommands_ && settingsCommands_->busy()) ||
                       (connect_ && connect_->busy());
  // The poll calls this five times a second, so a label is written only when its text differs.
  const auto set = [this](StatusField f, const QString& text) {
    if (statusLabel(f)->text() != text) statusLabel(f)->setText(text);
  };
  set(StatusField::Port, statusPortText(connectedDrive_));
  set(StatusField::Drive, statusDriveText(connectedDrive_));
  // After a lost line the state says so until the engineer connects again, and notices when
  // the device is there again (a USB adapter plugged back in).
  if (lostLine_ && !portOpen && !running)
    set(StatusField::State,
        statusLostText(lostLine_->device, QFileInfo::exists(lostLine_->device)));
  else
    set(StatusField::State, statusStateText(lineStatus(portOpen, running)));
}

void MainWindow::showTripNotice(const QString& text) {
  statusLabel(StatusField::Trip)->setText(text);
}

// A drive means a new connection: it is remembered, the lost line is forgotten and the toolbar
// guide may appear again. An empty value means the line was closed; lastDrive_ then stays, because
// lineLost still needs it.
void MainWindow::showConnectedDrive(const std::optional<ConnectedDrive>& drive) {
  connectedDrive_ = drive;
  if (drive) {
    lastDrive_ = drive;
    lostLine_.reset();
    windowOpenedSinceConnect_ = false;
    statusLabel(StatusField::Trip)->clear();
  }
  refreshReconnect();
  refreshToolbarHint();
  refreshStatusLine();
}

// The two marks are kept apart so that neither overwrites the other. A command requested while its
// window is not wired stays disabled, and becomes enabled as soon as setAvailable allows it. A
// command missing from the maps is entered as false, but one without a bound action makes at()
// throw.
void MainWindow::refresh(Command command) {
  actions_.at(command)->setEnabled(requested_[command] && available_[command]);
}

void MainWindow::setEnabled(Command command, bool enabled) {
  requested_[command] = enabled;
  refresh(command);
  // The read of all settings enables the drive commands, closing the line disables them.
  if (command == Command::Properties) refreshToolbarHint();
}

bool MainWindow::isEnabled(Command command) const {
  return actions_.at(command)->isEnabled();
}

void MainWindow::setAvailable(Command command, bool available) {
  available_[command] = available;
  refresh(command);
}

// Throws for a command without an entry; the constructor's refresh pass gives one to each command
// that has an action.
bool MainWindow::isAvailable(Command command) const {
  return available_.at(command);
}

void MainWindow::installToolWindow(ToolWindow window, ToolWindowHooks hooks) {
  // Tested before the move, since a moved-from function has no dependable state. Hooks without an
  // open function make the menu item and the button unavailable.
  const bool available = static_cast<bool>(hooks.open);
  tools_[static_cast<size_t>(window)] = std::move(hooks);
  setAvailable(toolWindowRow(window).menu, available);
  setAvailable(toolWindowRow(window).button, available);
}

void MainWindow::setCaptionFile(const QString& fileName) {
  if (fileName.isEmpty()) {
    setWindowTitle(kProgramTitle);
    return;
  }
  // The caption names the file only, also when a full path (either separator) is handed in.
  const QString name = fileName.section(QRegularExpression("[/\\\\]"), -1);
  // A path such as /tmp/axis1.ovd shows as [axis1.ovd] after the title; a name without a separator
  // is kept whole.
  setWindowTitle(QStringLiteral("%1 - [%2]").arg(kProgramTitle, name));
}

void MainWindow::setPointer(Pointer pointer) {
  pointer_ = pointer;
  switch (pointer) {
    case Pointer::Hourglass:
      setCursor(Qt::WaitCursor);
      break;
    case Pointer::ArrowQuestion:
      setCursor(Qt::WhatsThisCursor);
      break;
    case Pointer::Default:
      unsetCursor();
      break;
  }
}

void MainWindow::showWaiting(const QString& text) {
  // A window the engineer closed by hand is on its way out; the next wait gets a fresh one.
  if (!waiting_ || !waiting_->isVisible()) {
    // WA_DeleteOnClose frees the window however it is closed, and the QPointer waiting_ then turns
    // null by itself.
    waiting_ = new WaitingWindow(text, state_.ScreenQuarterWidth, this);
    waiting_->setAttribute(Qt::WA_DeleteOnClose);
  }
  waiting_->setWindowTitle(text);
  waiting_->show();
  waiting_->raise();
}

// Progress may still arrive after the engineer has closed the waiting window; it is then dropped.
void MainWindow::showWaitingProgress(int done, int total) {
  if (waiting_) waiting_->setProgress(done, total);
}

void MainWindow::hideWaiting() {
  if (!waiting_) return;
  waiting_->close();
  // Cleared at once, although the closed window is deleted a little later, so the next wait starts
  // with a new one.
  waiting_ = nullptr;
}

void MainWindow::readDrive() {
  settingsCommands_->readDrive();
}

void MainWindow::run(void (SettingsCommands::*command)()) {
  (settingsCommands_.get()->*command)();
}

void MainWindow::runWriting(void (SettingsCommands::*command)()) {
  // The Properties window the toolbar opens stays open beside this one. Its OK writes back the
  // flags word it read as it opened, which would undo what a file, a download or a reset has
  // written meanwhile: those wait until it is closed.
  if (ToolDialog* properties = toolWindow(ToolWindow::Properties);
      properties && !properties->isClosed()) {
    dialogs_.message({kCloseOtherWindowsText, MessageIcon::Error, kProgramTitle});
    properties->raise();
    properties->activateWindow();
    return;
  }
  run(command);
}

void MainWindow::lineLost() {
  // Called from inside the port's error report, possibly in the middle of an exchange: act
  // once that has unwound.
  QTimer::singleShot(0, this, [this] {
    // The order matters. closeConnection calls showConnectedDrive with no drive, which leaves
    // lastDrive_ alone, so it can be copied afterwards. The refresh inside that call ran before
    // lostLine_ was set, so Reconnect has to be refreshed again.
    closeConnection({state_, *this, dialogs_});
    if (connect_) connect_->portClosed();
    lostLine_ = lastDrive_;
    refreshReconnect();
    refreshStatusLine();
    // A running sequence reports its own failure; an idle tool says it here, once.
    if (state_.DriveIdle()) showCommFailure(dialogs_);
  });
}

void MainWindow::connectCommand() {
  // An existing window is shown again with the port list it was created with. One already marked
  // closed is only waiting for its sequence to end, so a new window takes its place.
  if (connect_ && !connect_->closedMark()) {
    connect_->frame()->show();
    connect_->frame()->raise();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(connect_->frame())) mdi_->setActiveSubWindow(sub);
    connect_->setFocus();
    return;
  }
  // The ports are resolved anew for each new window; without a systemPorts_ function the list of
  // system ports is empty.
  ConnectServices services{
      state_,
      *this,
      dialogs_,
      PortTable::resolve(settings_, systemPorts_ ? systemPorts_() : QStringList()),
      [this] { readDrive(); },
      settings_.lastPort(),
      [this](int n) { settings_.setLastPort(n); }};
  connect_ = new ConnectWindow(std::move(services));
  QMdiSubWindow* sub =
      mdi_->addSubWindow(connect_, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                       Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  sub->setAttribute(Qt::WA_DeleteOnClose);
  sub->adjustSize();
  // Moved after adjustSize, because the position depends on the frame's final height.
  sub->move(connectWindowPosition(sub->height(), state_.ScreenQuarterWidth));
  sub->show();
  mdi_->setActiveSubWindow(sub);
  connect_->setFocus();
}

void MainWindow::aboutCommand() {
  if (!about_) about_ = new AboutBox(settings_, dialogs_, QDate::currentDate().year(), this);
  about_->show();
  about_->raise();
  // Chosen from a menu, the box would leave the keyboard with the main window, where Enter and
  // Escape do nothing for it.
  about_->activateWindow();
}

void MainWindow::userManualCommand() {
  // The file name is the model in lower case with an m added: KD440 gives kd440m.pdf.
  openWebAddress(dialogs_,
                 settings_.webHost() + "/uploadfile/" + QString("KD440").toLower() + "m.pdf");
}

void MainWindow::softwareManualCommand() {
  openWebAddress(dialogs_, settings_.webHost() + "/uploadfile/KestruneForKD440.pdf");
}

// The verdict asked for here only decides about the toolbar guide. runToolCommand is called
// whatever the verdict is, with the window's hooks and the place the command came from.
void MainWindow::toolCommand(ToolWindow window, Origin origin) {
  // The guide to the toolbar has done its work once the engineer opens a window.
  if (decideToolCommand(window, state_, state_.link.port().isOpen()).verdict == ToolVerdict::Open) {
    windowOpenedSinceConnect_ = true;
    refreshToolbarHint();
  }
  runToolCommand({state_, *this, dialogs_}, window, origin, tools_[static_cast<size_t>(window)]);
}

void MainWindow::reconnectCommand() {
  const bool busy = !state_.DriveIdle() || (settingsCommands_ && settingsCommands_->busy()) ||
                    (connect_ && connect_->busy());
  // The slot is public, so the conditions are checked here as well as through the disabled menu
  // item.
  if (!lostLine_ || state_.link.port().isOpen() || busy) return;
  // A copy, because a successful openConnection resets lostLine_ through showConnectedDrive while
  // these values are still needed.
  const ConnectedDrive lost = *lostLine_;
  const ShellContext ctx{state_, *this, dialogs_};
  reconnect_->setEnabled(false);
  const LineChoice line{lost.portNumber, lost.settingsText, lost.driveAddress};
  if (openConnection(ctx, lost.device, line) == ConnectOutcome::Connected) {
    settings_.setLastPort(lost.portNumber);
    if (connect_) connect_->portOpened();
    completeConnection(ctx, [this] { readDrive(); });
  }
  // After a failure lostLine_ is still set, so with the port closed Reconnect is offered again;
  // after a success the item disappears.
  refreshReconnect();
  refreshStatusLine();
}

// Shown for as long as a lost connection is remembered, but enabled only while the port is closed.
void MainWindow::refreshReconnect() {
  reconnect_->setVisible(lostLine_.has_value());
  reconnect_->setEnabled(lostLine_.has_value() && !state_.link.port().isOpen());
}

// Hides each top-level window below this one. Hiding sends no close event, so their own close
// handling does not run.
void MainWindow::closeOtherWindows() {
  for (QWidget* w : findChildren<QWidget*>()) {
    if (w->isWindow()) w->hide();
  }
}

void MainWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange || !isVisible()) return;
  // Some window managers keep a restore button even without the maximise box; the window
  // still goes back to filling the screen.
  constexpr auto kept = Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen;
  // Runs after the current change has been handled. The maximising causes another state change,
  // but that one carries WindowMaximized and so ends here.
  if (!(windowState() & kept)) QTimer::singleShot(0, this, [this] { showMaximized(); });
}

void MainWindow::closeEvent(QCloseEvent* event) {
  const Answer answer = dialogs_.message(
      {kExitQuestion, MessageIcon::Information, kProgramTitle, MessageButtons::YesNo, Answer::Yes});
  // Any answer but Yes leaves the port, the windows and the program as they were.
  if (answer != Answer::Yes) {
    event->ignore();
    return;
  }
  if (state_.link.port().isOpen()) state_.link.port().close();
  closeOtherWindows();
  event->accept();
  if (endProgram) endProgram();
}

}  // namespace kestrune
