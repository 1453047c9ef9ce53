#pragma once
// The main window's commands that move the whole configuration: the read of all settings,
// the File commands (open, save, save as, close) and the Drive commands Download to Drive and
// Reset Drive. They run without a window, against ShellView and Dialogs.

#include <QChar>
#include <QString>

#include "common/numeric_text.h"
#include "platform/dialogs.h"
#include "session/shell_view.h"
#include "settings/settings_transfer.h"
#include "state/app_state.h"

namespace kestrune {

// Reads every configuration register into the settings image and, when all 44 reads went
// through, enables the drive commands. On failure: the communication-failure message, the
// arrow-with-question-mark pointer, commands unchanged. Returns whether the read went through.
bool readDrive(AppState& state, ShellView& view, Dialogs& dialogs,
               QChar separator = systemDecimalSeparator());

// The configuration file the main window shows. "Save" writes to `currentFile` without asking;
// only opening a file sets it, save as, close and the reset empty it.
struct ConfigFileState {
  QString currentFile;  // full path, empty for none
};

inline constexpr const char* kDefaultsFileName = "default.ini";

class SettingsCommands {
 public:
  // programFolder: where "default.ini" lives (the executable's folder in the product).
  // separator: the user's decimal separator, used for the files and the display roundings.
  SettingsCommands(AppState& state, ShellView& view, Dialogs& dialogs, QString programFolder,
                   QChar separator = systemDecimalSeparator());

  bool readDrive();
  void openFile();   // "&Open", toolbar button 1
  void save();       // "Save", toolbar button 2
  void saveAs();     // "&Save As"
  void closeFile();  // "Close"
  void download();   // "Download to Drive"
  void reset();      // "Reset Drive"

  const ConfigFileState& file() const { return file_; }
  // A sequence of these commands is running (its waits process events, so a second click can
  // arrive); a command started meanwhile returns at once.
  bool busy() const { return busy_; }

 private:
  class Busy;
  bool refusedForToolWindow();
  bool confirmed(const char* text, const char* title);
  bool imageFitsRegisters();
  WriteSequenceResult writeImage(const char* waitingText);
  bool writeFile(const QString& path);
  void inform(const QString& text, MessageIcon icon, const QString& detail = QString());

  AppState& state_;
  ShellView& view_;
  Dialogs& dialogs_;
  QString programFolder_;
  QChar separator_;
  ConfigFileState file_;
  bool sequenceRunning() const;
  bool busy_ = false;
};

// Texts of the messages these commands show.
inline constexpr const char* kOpenFailedText =
    "Fatal error(s) happened when opening the source file.";
inline constexpr const char* kOpenSucceededText =
    "Configuration settings from the source file have been loaded successfully.";
inline constexpr const char* kSaveFailedText = "Error(s) happened when saving to the target file";
inline constexpr const char* kOverwriteQuestion =
    "Target file already exists. Are you sure to overwrite it?";
inline constexpr const char* kCloseOtherWindowsText = "Please close all other opened window(s)";
inline constexpr const char* kDownloadQuestion =
    "All configurations in the connected KD440 drive will be overwritten by new "
    "configurations. Do you want to continue?";
inline constexpr const char* kDownloadQuestionTitle = "KD440 Download Confirmation";
inline constexpr const char* kResetQuestion =
    "All configurations in the connected KD440 drive will be reset to factory default. Do you "
    "want to continue?";
inline constexpr const char* kResetQuestionTitle = "KD440 Reset Confirmation";
inline constexpr const char* kDownloadSucceededText =
    "New configurations have been downloaded to drive successfully";
inline constexpr const char* kResetSucceededText =
    "All configurations in the connected KD440 drive have been reset to factory default "
    "successfully!";
inline constexpr const char* kDownloadFailedText = "Failed to wdownload configurations to KD440";
inline constexpr const char* kDefaultsBrokenText =
    "Default settings have been crashed. Contact Orvane or your distributor";
inline constexpr const char* kReadingText = "Reading Current Drive Settings";
inline constexpr const char* kOpeningText = "Openning Source Configuration File";
inline constexpr const char* kDownloadingText = "Downloading New Settings to Drive";
inline constexpr const char* kResettingText = "Resetting Drive";

// "Cannot download: "<name>" = <value> does not fit the drive's register."
QString unfitEntryText(int index, float value, QChar separator);

}  // namespace kestrune
