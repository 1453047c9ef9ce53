#include <QKeySequence>
#include <QMenuBar>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "session/settings_commands.h"
#include "shell/main_window.h"
#include "shell/toolbar_icons.h"

// The main window's menus, toolbar, status line and the guide to the toolbar.
namespace kestrune {

// The menu owns the new action, so callers just keep the pointer. The default empty key sequence
// means no shortcut.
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

// Each command has one action: binding it a second time would replace the first in the map, and
// enabling would no longer reach the earlier one.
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

  QMenu* file = menu("mnuFile", "&File");
  bind(Command::FileOpen, item(file, "mnuFileOpen", "&Open", QKeySequence("Ctrl+O")));
  bind(Command::Save, item(file, "mnuSave", "Sa&ve", QKeySequence("Ctrl+S")));
  bind(Command::SaveAs, item(file, "mnuSaveAs", "&Save As"));
  bind(Command::FileClose, item(file, "mnuFileClose", "&Close"));
  separator(file, "fileSeperator1");
  on(item(file, "nmuExit", "E&xit", QKeySequence("Ctrl+X")), [this] { close(); });

  QMenu* drive = menu("mnuDrive", "&Drive");
  on(item(drive, "mnuConnect", "Co&nnect", QKeySequence("Ctrl+N")), [this] { connectCommand(); });
  separator(drive, "DrivePeperator0");
  bind(Command::Properties, item(drive, "sysConfig", "&Properties"));
  separator(drive, "DriveSeperator1");
  bind(Command::CurrentLoop, item(drive, "MnuCurrentLoop", "&Current Loop"));
  bind(Command::PositionLoop, item(drive, "mnuPositionLoop", "Position &Loop"));
  separator(drive, "DriveSeperator2");
  bind(Command::Download, item(drive, "mnuDownloadToDrive", "&Download to Drive"));
  bind(Command::Reset, item(drive, "mnuReset", "&Reset Drive"));
  // Only after a lost line: the same connection again in one command.
  reconnect_ = item(drive, "mnuReconnect", "Reconn&ect");
  reconnect_->setVisible(false);
  on(reconnect_, [this] { reconnectCommand(); });

  QMenu* tools = menu("mnuTools", "&Tools");
  bind(Command::Scope, item(tools, "mnuScope", "&Scope"));
  bind(Command::ErrorLog, item(tools, "ErrCheck", "&Error Log"));

  QMenu* help = menu("mnuHelp", "&Help");
  on(item(help, "mnuWebUserManual", "&User Manual on Web"), [this] { userManualCommand(); });
  on(item(help, "mnuSoftwareManualOnWeb", "&Software Manual on Web"),
     [this] { softwareManualCommand(); });
  separator(help, "HelpSeperator1");
  on(item(help, "mnuAbout", "&About Orvane Kestrune..."), [this] { aboutCommand(); });

  on(action(Command::FileOpen), [this] { runWriting(&SettingsCommands::openFile); });
  on(action(Command::Save), [this] { run(&SettingsCommands::save); });
  on(action(Command::SaveAs), [this] { run(&SettingsCommands::saveAs); });
  on(action(Command::FileClose), [this] { run(&SettingsCommands::closeFile); });
  on(action(Command::Download), [this] { runWriting(&SettingsCommands::download); });
  on(action(Command::Reset), [this] { runWriting(&SettingsCommands::reset); });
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
          [this] { runWriting(&SettingsCommands::openFile); });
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
  // From the left: port, drive, a trip seen since connecting, line state.
  const char* names[] = {"statusPort", "statusDrive", "statusState", "statusTrip"};
  for (int i = 0; i < 4; ++i) {
    statusFields_[i] = new QLabel(bar);
    statusFields_[i]->setObjectName(names[i]);
    statusFields_[i]->setContentsMargins(6, 0, 6, 0);
  }
  for (StatusField f :
       {StatusField::Port, StatusField::Drive, StatusField::Trip, StatusField::State})
    bar->addWidget(statusLabel(f), f == StatusField::Drive ? 1 : 0);
  QPalette red = statusLabel(StatusField::Trip)->palette();
  red.setColor(QPalette::WindowText, QColor(200, 0, 0));
  statusLabel(StatusField::Trip)->setPalette(red);
  // Sequences clear and set DriveIdle deep inside their waits; a cheap poll follows them.
  auto* poll = new QTimer(this);
  poll->setObjectName("statusPoll");
  poll->setInterval(200);
  connect(poll, &QTimer::timeout, this, &MainWindow::refreshStatusLine);
  poll->start();
}

void MainWindow::buildToolbarHint() {
  // F10 takes the keyboard to the menu bar, as on other desktops.
  auto* menuKey = new QShortcut(QKeySequence(Qt::Key_F10), this);
  menuKey->setObjectName("menuBarKey");
  connect(menuKey, &QShortcut::activated, this, [this] {
    // The check comes first because first() may not be called on an empty list.
    if (!menuBar()->actions().isEmpty()) menuBar()->setActiveAction(menuBar()->actions().first());
  });

  hint_ = new QLabel(kToolbarHint, mdi_->viewport());
  hint_->setObjectName("toolbarHint");
  hint_->setAlignment(Qt::AlignCenter);
  hint_->setWordWrap(true);
  // Mouse events pass through the label to the MDI area beneath it.
  hint_->setAttribute(Qt::WA_TransparentForMouseEvents);
  hint_->setStyleSheet("color: #e8e8e8; font-size: 11pt;");
  // The layout keeps the guide centred when the area changes size.
  auto* layout = new QVBoxLayout(mdi_->viewport());
  layout->addWidget(hint_, 0, Qt::AlignCenter);
  // Starts hidden, as no drive is connected yet; refreshToolbarHint shows it later.
  hint_->hide();
}

// Called when the connection changes, when Properties is enabled or disabled and when a tool
// window is about to open, the events that change its three conditions.
void MainWindow::refreshToolbarHint() {
  // Connected with the drive's settings read, and no tool window opened yet on this line.
  const bool show =
      connectedDrive_.has_value() && requested_[Command::Properties] && !windowOpenedSinceConnect_;
  // Equal values mean the label is in the wrong state: hidden though it should show, or shown
  // though it should not. isHidden reports the label's own setting, whereas isVisible would also
  // be false while the main window itself is not shown.
  if (hint_->isHidden() == show) hint_->setVisible(show);
}

}  // namespace kestrune
