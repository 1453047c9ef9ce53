#pragma once
// The main window's menu items around whole configurations that came with the backups and the
// comparisons: File > "Compare with File..." and "Restore Backup...", and the checkable Drive >
// "Verify after Download", remembered in the preferences.

namespace kestrune {

class MainWindow;

// Adds the items to the window's File and Drive menus and gives its settings commands the
// backups folder and the verify choice from the preferences. Compare and Restore are offered
// whenever Open is.
void addConfigurationCommands(MainWindow& window);

}  // namespace kestrune
