// The main window's items around whole configurations: where they sit, when they are offered,
// the Compare window they open, and the Verify after Download tick kept in the preferences.
#include "shell/configuration_menu.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>

#include "session/settings_commands.h"
#include "settings/config_file.h"
#include "tests/support/main_window_rig.h"
#include "windows/compare/compare_window.h"

namespace kestrune {
namespace {

// Drives the menu items through a rig that joins a main window to fake dialogs, fake preferences
// and a simulated drive. Actions are found by object name and triggered, and the effect is read
// from the window opened, the requests the drive saw or the preferences. Tests that start from a
// changed preference set it first and then build a second main window on the same rig, because the
// rig's own window already exists by then.
QStringList itemNames(QMenu* menu) {
  QStringList names;
  for (QAction* a : menu->actions()) names << (a->isSeparator() ? "-" : a->text());
  return names;
}

TEST(ConfigurationMenu, ItemsSitInFileAndDriveWithAccessLetters) {
  test::MainWindowRig rig;
  QMenu* file = rig.window.menuBar()->findChild<QMenu*>("mnuFile");
  QMenu* drive = rig.window.menuBar()->findChild<QMenu*>("mnuDrive");
  const QStringList fileItems = itemNames(file);
  const qsizetype compare = fileItems.indexOf("Co&mpare with File...");
  // indexOf() gives -1 for a missing item, and the slice below starts one place earlier, so the
  // position must be at least 1.
  ASSERT_GE(compare, 1);
  EXPECT_EQ(fileItems.mid(compare - 1, 4),
            (QStringList{"-", "Co&mpare with File...", "Restore &Backup...", "-"}));
  EXPECT_EQ(fileItems.last(), rig.window.findChild<QAction*>("nmuExit")->text());
  EXPECT_GT(compare, fileItems.indexOf(rig.window.findChild<QAction*>("mnuFileClose")->text()));
  EXPECT_EQ(itemNames(drive).mid(itemNames(drive).size() - 2),
            (QStringList{"-", "&Verify after Download"}));
  QAction* verify = rig.window.findChild<QAction*>("mnuVerifyAfterDownload");
  EXPECT_TRUE(verify->isCheckable());
  EXPECT_FALSE(verify->isChecked());
  EXPECT_TRUE(verify->isEnabled());
}

TEST(ConfigurationMenu, CompareAndRestoreAreOfferedWhenOpenIs) {
  test::MainWindowRig rig;
  QAction* compare = rig.window.findChild<QAction*>("mnuCompareWithFile");
  QAction* restore = rig.window.findChild<QAction*>("mnuRestoreBackup");
  EXPECT_TRUE(compare->isEnabled() && restore->isEnabled());
  // Everything is switched off first. Enabling only FileOpen then has to bring both items back,
  // which shows that they follow that command.
  setDriveCommandsEnabled(rig.window, false);
  EXPECT_FALSE(compare->isEnabled() || restore->isEnabled());
  rig.window.setEnabled(Command::FileOpen, true);
  EXPECT_TRUE(compare->isEnabled() && restore->isEnabled());
}

TEST(ConfigurationMenu, CompareShowsTheFilesDifferencesInAWindow) {
  test::MainWindowRig rig;
  QTemporaryDir dir;
  // The file starts as a copy of the current image with two entries changed, so the table must
  // have exactly two rows.
  SettingsImage file = rig.state.image;
  file[kEntryCurrentKp] = rig.state.image[kEntryCurrentKp] + 5;
  file[kEntryMaxVelocity] = rig.state.image[kEntryMaxVelocity] + 100;
  ASSERT_TRUE(saveConfigFile(dir.filePath("other.ovd"), file, '.'));
  // Queues the name that the fake open dialog returns, so it has to be set before the trigger.
  rig.dialogs.openNames = {dir.filePath("other.ovd")};
  rig.window.findChild<QAction*>("mnuCompareWithFile")->trigger();
  auto* shown = rig.window.findChild<CompareWindow*>("compareWindow");
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(shown->isVisible());
  EXPECT_EQ(shown->windowTitle(), "Compare with File - other.ovd");
  EXPECT_EQ(shown->table()->rowCount(), 2);
  EXPECT_TRUE(rig.drive.requests().empty());  // nothing asked of the drive
  shown->close();
}

TEST(ConfigurationMenu, TheVerifyTickIsRememberedAndReachesTheDownload) {
  test::MainWindowRig rig;
  QAction* verify = rig.window.findChild<QAction*>("mnuVerifyAfterDownload");
  verify->trigger();
  EXPECT_TRUE(rig.settings.verifyAfterDownload());
  // The tick has to reach both places: the preference for the next run and the commands object for
  // the next download in this one.
  EXPECT_TRUE(rig.window.settingsCommands().verifyAfterDownload());

  // The next run starts ticked, and its download reads back.
  test::MainWindowRig next;
  // Set before the second window is built, so that its tick can only come from the stored
  // preference.
  next.settings.setVerifyAfterDownload(true);
  MainWindow again(next.state, next.dialogs, next.settings, {}, {});
  setDriveCommandsEnabled(again, true);
  EXPECT_TRUE(again.findChild<QAction*>("mnuVerifyAfterDownload")->isChecked());
  // The download asks for confirmation, and this answer is queued for it.
  next.dialogs.answers = {Answer::Yes};
  next.state.imageAsRead = next.state.image;
  again.findChild<QAction*>("mnuDownloadToDrive")->trigger();
  // That is 89 requests: 44 register writes, one further request, and 44 reads for the read-back.
  EXPECT_EQ(next.drive.requests().size(), 44u + 1 + 44);
  // A second trigger unticks the item. The first rig has its own preferences, so the second one
  // does not affect this check.
  verify->trigger();
  EXPECT_FALSE(rig.settings.verifyAfterDownload());
}

TEST(ConfigurationMenu, BackupsGoWhereThePreferencesSay) {
  test::MainWindowRig rig;
  EXPECT_EQ(rig.window.settingsCommands().backupFolder(), "");  // a test makes no backups
  QTemporaryDir dir;
  test::MainWindowRig other;
  other.settings.backups = dir.filePath("backups");
  MainWindow window(other.state, other.dialogs, other.settings, {}, {});
  setDriveCommandsEnabled(window, true);
  EXPECT_EQ(window.settingsCommands().backupFolder(), dir.filePath("backups"));
  // No folder has been queued, so the dialog counts as cancelled, yet it still records the folder
  // it was opened at.
  window.findChild<QAction*>("mnuRestoreBackup")->trigger();  // cancelled
  EXPECT_EQ(other.dialogs.folders, std::vector<QString>{dir.filePath("backups")});
}

}  // namespace
}  // namespace kestrune
