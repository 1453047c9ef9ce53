/*
 * Adds items to the main window's File and Drive menus and connects them to the settings commands.
 * addConfigurationCommands first copies the stored backup folder and verify choice into the
 * commands, then inserts the items. Both menus and the open action must already exist when it
 * runs, since they are looked up and used directly.
 */
#include "shell/configuration_menu.h"

#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>

#include "common/numeric_text.h"
#include "session/settings_commands.h"
#include "shell/main_window.h"
#include "windows/compare/compare_window.h"

namespace kestrune {

namespace {

QAction* namedAction(QMenu* menu, const char* name, const QString& text, QAction* before) {
  auto* a = new QAction(text, menu);
  a->setObjectName(name);
  // A null `before` makes insertAction append, which the verify item relies on; the File items
  // would also go last if their menu had no separator.
  menu->insertAction(before, a);
  return a;
}

// Both File items go right above the separator over Exit.
QAction* exitSeparator(QMenu* file) {
  for (QAction* a : file->actions())
    if (a->isSeparator()) return a;
  return nullptr;
}

void compareWithFile(MainWindow& window) {
  SettingsCommands& commands = window.settingsCommands();
  const auto file = commands.chooseFileToCompare();
  if (!file) return;
  auto* shown = new CompareWindow(file->drive, file->image, QFileInfo(file->path).fileName(),
                                  systemDecimalSeparator(), &window);
  // show() returns at once, so the window has to outlive this function; the attribute frees it
  // when the user closes it.
  shown->setAttribute(Qt::WA_DeleteOnClose);
  shown->show();
}

}  // namespace

void addConfigurationCommands(MainWindow& window) {
  QMenu* file = window.menuBar()->findChild<QMenu*>("mnuFile");
  QMenu* drive = window.menuBar()->findChild<QMenu*>("mnuDrive");
  SettingsCommands& commands = window.settingsCommands();
  AppSettings& settings = window.preferences();
  commands.setBackupFolder(settings.backupFolder());
  commands.setVerifyAfterDownload(settings.verifyAfterDownload());

  // Looked up before the new separator goes in: that one sits higher in the menu and would be
  // found first afterwards.
  QAction* before = exitSeparator(file);
  QAction* compare = namedAction(file, "mnuCompareWithFile", "Co&mpare with File...", before);
  QAction* restore = namedAction(file, "mnuRestoreBackup", "Restore &Backup...", before);
  file->insertSeparator(compare)->setObjectName("fileSeperatorCompare");
  QAction* open = window.action(Command::FileOpen);
  const auto follow = [open, compare, restore] {
    compare->setEnabled(open->isEnabled());
    restore->setEnabled(open->isEnabled());
  };
  // The changed signal reports only later changes, so the present state is copied once by hand.
  // From then on both items are enabled exactly when the open action is.
  follow();
  QObject::connect(open, &QAction::changed, compare, follow);
  QObject::connect(compare, &QAction::triggered, &window, [&window] { compareWithFile(window); });
  QObject::connect(restore, &QAction::triggered, &window,
                   [&commands] { commands.restoreBackup(); });

  drive->addSeparator()->setObjectName("DriveSeperatorVerify");
  QAction* verify = namedAction(drive, "mnuVerifyAfterDownload", "&Verify after Download", nullptr);
  verify->setCheckable(true);
  // Set before toggled is connected, so showing the stored choice does not write it back to the
  // settings.
  verify->setChecked(settings.verifyAfterDownload());
  QObject::connect(verify, &QAction::toggled, &window, [&commands, &settings](bool on) {
    settings.setVerifyAfterDownload(on);
    commands.setVerifyAfterDownload(on);
  });
}

}  // namespace kestrune
