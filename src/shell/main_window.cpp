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
  for (auto& [c, a] : actions_) refresh(c);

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

ToolDialog* MainWindow::toolWindow(ToolWindow window) const {
  return open_[static_cast<size_t>(window)];
}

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

QAction* MainWindow::item(QMenu* menu, const char* name, const QString& text,
                          const QKeySequence& shortcut) {
  QAction* a = menu->addAction(text);
  a->setObjectName(name);
  a->setShortcut(shortcut);
  return a;
}

void MainWindow::separator(QMenu* menu, const char* name) {
  menu->addSeparator()->setObjectName(name);
}

void MainWindow::bind(Command command, QAction* action) {
  actions_[command] = action;
}

void MainWindow::buildMenus() {
  auto menu = [this](const char* name, const QString& title) {
    QMenu* m = menuBar()->addMenu(title);
    m->setObjectName(name);
    return m;
  };
  auto on = [this](QAction* a, std::function<void()> f) {
    connect(a, &QAction::triggered, this, [f = std::move(f)] { f(); });
  };

  QMenu* file = menu("mnuFile", "File");
  bind(Command::FileOpen, item(file, "mnuFileOpen", "&Open", QKeySequence("Ctrl+O")));
  bind(Command::Save, item(file, "mnuSave", "Save", QKeySequence("Ctrl+S")));
  bind(Command::SaveAs, item(file, "mnuSaveAs", "&Save As"));
  bind(Command::FileClose, item(file, "mnuFileClose", "Close"));
  separator(file, "fileSeperator1");
  on(item(file, "nmuExit", "E&xit", QKeySequence("Ctrl+X")), [this] { close(); });

  QMenu* drive = menu("mnuDrive", "Drive");
  on(item(drive, "mnuConnect", "Co&nnect", QKeySequence("Ctrl+N")), [this] { connectCommand(); });
  separator(drive, "DrivePeperator0");
  bind(Command::Properties, item(drive, "sysConfig", "Properties"));
  separator(drive, "DriveSeperator1");
  bind(Command::CurrentLoop, item(drive, "MnuCurrentLoop", "Current Loop"));
  bind(Command::PositionLoop, item(drive, "mnuPositionLoop", "Position Loop"));
  separator(drive, "DriveSeperator2");
  bind(Command::Download, item(drive, "mnuDownloadToDrive", "Download to Drive"));
  bind(Command::Reset, item(drive, "mnuReset", "Reset Drive"));

  QMenu* tools = menu("mnuTools", "Tools");
  bind(Command::Scope, item(tools, "mnuScope", "Scope"));
  bind(Command::ErrorLog, item(tools, "ErrCheck", "Error Log"));

  QMenu* help = menu("mnuHelp", "Help");
  on(item(help, "mnuWebUserManual", "User Manual on Web"), [this] { userManualCommand(); });
  on(item(help, "mnuSoftwareManualOnWeb", "Software Manual on Web"),
     [this] { softwareManualCommand(); });
  separator(help, "HelpSeperator1");
  on(item(help, "mnuAbout", "About Orvane Kestrune..."), [this] { aboutCommand(); });

  on(action(Command::FileOpen), [this] { run(&SettingsCommands::openFile); });
  on(action(Command::Save), [this] { run(&SettingsCommands::save); });
  on(action(Command::SaveAs), [this] { run(&SettingsCommands::saveAs); });
  on(action(Command::FileClose), [this] { run(&SettingsCommands::closeFile); });
  on(action(Command::Download), [this] { run(&SettingsCommands::download); });
  on(action(Command::Reset), [this] { run(&SettingsCommands::reset); });
  for (const ToolWindowRow& row : kToolWindowTable)
    on(action(row.menu), [this, w = row.window] { toolCommand(w, Origin::Menu); });
}

void MainWindow::buildToolbar() {
  QToolBar* bar = addToolBar("Toolbar1");
  bar->setObjectName("Toolbar1");
  bar->setMovable(false);
  bar->setFloatable(false);
  bar->setIconSize(QSize(32, 32));
  bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  const char* texts[] = {"Open File",     "Save File", "Properties", "Current Loop",
                         "Position Loop", "Scope",     "Error Log"};
  const Command buttons[] = {Command::OpenFileButton,     Command::SaveFileButton,
                             Command::PropertiesButton,   Command::CurrentLoopButton,
                             Command::PositionLoopButton, Command::ScopeButton,
                             Command::ErrorLogButton};
  for (int i = 0; i < 7; ++i) {
    QAction* a = bar->addAction(toolbarIcon(i + 1), texts[i]);
    a->setObjectName(QStringLiteral("Button%1").arg(i + 1));
    a->setToolTip(texts[i]);
    bind(buttons[i], a);
  }
  connect(action(Command::OpenFileButton), &QAction::triggered, this,
          [this] { run(&SettingsCommands::openFile); });
  connect(action(Command::SaveFileButton), &QAction::triggered, this,
          [this] { run(&SettingsCommands::save); });
  for (const ToolWindowRow& row : kToolWindowTable) {
    connect(action(row.button), &QAction::triggered, this,
            [this, w = row.window] { toolCommand(w, Origin::Toolbar); });
  }
}

void MainWindow::buildStatusLine() {
  QStatusBar* bar = statusBar();
  bar->setObjectName("kestruneStatusLine");
  bar->setSizeGripEnabled(false);
  const char* names[] = {"statusPort", "statusDrive", "statusState"};
  for (int i = 0; i < 3; ++i) {
    statusFields_[i] = new QLabel(bar);
    statusFields_[i]->setObjectName(names[i]);
    statusFields_[i]->setContentsMargins(6, 0, 6, 0);
    bar->addWidget(statusFields_[i], i == 1 ? 1 : 0);
  }
  // Sequences clear and set DriveIdle deep inside their waits; a cheap poll follows them.
  auto* poll = new QTimer(this);
  poll->setObjectName("statusPoll");
  poll->setInterval(200);
  connect(poll, &QTimer::timeout, this, &MainWindow::refreshStatusLine);
  poll->start();
}

void MainWindow::refreshStatusLine() {
  const bool portOpen = state_.link.port().isOpen();
  // The line closed without Close (a pulled adapter before lineLost has run): no drive.
  if (!portOpen) connectedDrive_.reset();
  const bool running = !state_.DriveIdle() || (settingsCommands_ && settingsCommands_->busy()) ||
                       (connect_ && connect_->busy());
  const auto set = [this](StatusField f, const QString& text) {
    if (statusLabel(f)->text() != text) statusLabel(f)->setText(text);
  };
  set(StatusField::Port, statusPortText(connectedDrive_));
  set(StatusField::Drive, statusDriveText(connectedDrive_));
  set(StatusField::State, statusStateText(lineStatus(portOpen, running)));
}

void MainWindow::showConnectedDrive(const std::optional<ConnectedDrive>& drive) {
  connectedDrive_ = drive;
  refreshStatusLine();
}

void MainWindow::refresh(Command command) {
  actions_.at(command)->setEnabled(requested_[command] && available_[command]);
}

void MainWindow::setEnabled(Command command, bool enabled) {
  requested_[command] = enabled;
  refresh(command);
}

bool MainWindow::isEnabled(Command command) const {
  return actions_.at(command)->isEnabled();
}

void MainWindow::setAvailable(Command command, bool available) {
  available_[command] = available;
  refresh(command);
}

bool MainWindow::isAvailable(Command command) const {
  return available_.at(command);
}

void MainWindow::installToolWindow(ToolWindow window, ToolWindowHooks hooks) {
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
    waiting_ = new WaitingWindow(text, state_.screenQuarterWidth, this);
    waiting_->setAttribute(Qt::WA_DeleteOnClose);
  }
  waiting_->setWindowTitle(text);
  waiting_->show();
  waiting_->raise();
}

void MainWindow::hideWaiting() {
  if (!waiting_) return;
  waiting_->close();
  waiting_ = nullptr;
}

void MainWindow::readDrive() {
  settingsCommands_->readDrive();
}

void MainWindow::run(void (SettingsCommands::*command)()) {
  (settingsCommands_.get()->*command)();
}

void MainWindow::lineLost() {
  // Called from inside the port's error report, possibly in the middle of an exchange: act
  // once that has unwound.
  QTimer::singleShot(0, this, [this] {
    closeConnection({state_, *this, dialogs_});
    if (connect_) connect_->portClosed();
    refreshStatusLine();
    // A running sequence reports its own failure; an idle tool says it here, once.
    if (state_.DriveIdle()) showCommFailure(dialogs_);
  });
}

void MainWindow::connectCommand() {
  if (connect_ && !connect_->closedMark()) {
    connect_->frame()->show();
    connect_->frame()->raise();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(connect_->frame())) mdi_->setActiveSubWindow(sub);
    connect_->setFocus();
    return;
  }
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
  sub->move(connectWindowPosition(sub->height(), state_.screenQuarterWidth));
  sub->show();
  mdi_->setActiveSubWindow(sub);
  connect_->setFocus();
}

void MainWindow::aboutCommand() {
  if (!about_) about_ = new AboutBox(settings_, dialogs_, QDate::currentDate().year(), this);
  about_->show();
  about_->raise();
}

void MainWindow::userManualCommand() {
  dialogs_.openUrl(settings_.webHost() + "/uploadfile/" + QString("KD440").toLower() + "m.pdf");
}

void MainWindow::softwareManualCommand() {
  dialogs_.openUrl(settings_.webHost() + "/uploadfile/KestruneForKD440.pdf");
}

void MainWindow::toolCommand(ToolWindow window, Origin origin) {
  runToolCommand({state_, *this, dialogs_}, window, origin, tools_[static_cast<size_t>(window)]);
}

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
  if (!(windowState() & kept)) QTimer::singleShot(0, this, [this] { showMaximized(); });
}

void MainWindow::closeEvent(QCloseEvent* event) {
  const Answer answer = dialogs_.message(
      {kExitQuestion, MessageIcon::Information, kProgramTitle, MessageButtons::YesNo, Answer::Yes});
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
