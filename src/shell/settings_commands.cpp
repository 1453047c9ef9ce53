/*
 * Moves drive settings between three places: the drive, the image held in AppState and
 * configuration files. That image is the shared middle point: reading fills it, opening a file or
 * resetting replaces it, and saving or downloading sends it out. Commands give up while busy_ is
 * set, and those that talk to the drive then keep a Busy on the stack until they return. Download
 * and reset store the settings in the drive only after writeImage has succeeded; opening a file
 * writes them without that step.
 */
#include "shell/settings_commands.h"

#include <QDir>
#include <QFileInfo>

#include "link/drive_sequence.h"
#include "settings/config_file.h"
#include "settings/parameter_table.h"
#include "settings/settings_transfer.h"
#include "ui/messages.h"

namespace kestrune {

namespace {

QString fileNameOnly(const QString& path) {
  return QFileInfo(path).fileName();
}

}  // namespace

bool readDrive(AppState& state, ShellView& view, Dialogs& dialogs, QChar separator) {
  view.showWaiting(kReadingText);
  ReadAllResult read;
  {
    // The inner block ends this DriveSequence before a failure message is shown. When the call
    // comes through SettingsCommands, the sequence held by Busy still surrounds it.
    DriveSequence sequence(state.link);
    read = readAllSettings(state.link, state.image, state.DriveFlags, separator);
  }
  if (!read.ok) {
    view.setPointer(Pointer::ArrowQuestion);
    view.hideWaiting();
    showCommFailure(dialogs);
    return false;
  }
  view.hideWaiting();
  // Reached only after a complete read, so a failed one leaves the drive commands as they were.
  setDriveCommandsEnabled(view, true);
  return true;
}

QString unfitEntryText(int index, float value, QChar separator) {
  const QString name = QString::fromLatin1(parameter(index).name).trimmed();
  // Both values go into one arg call, so a "%2" inside a parameter name is not taken for a
  // placeholder, as it could be with two chained calls.
  return QStringLiteral("Cannot download: \"%1\" = %2 does not fit the drive's register.")
      .arg(name, formatGeneral(value, separator));
}

// Marks a sequence as running for as long as it is on the stack. The link's waits process
// events, so a second menu click could otherwise interleave its frames with ours.
class SettingsCommands::Busy {
 public:
  // busy_ is a plain flag and not a count: an inner Busy would clear it while the outer one still
  // runs. Test busy_ before creating one.
  explicit Busy(SettingsCommands& c) : c_(c), sequence_(c.state_.link) { c_.busy_ = true; }
  ~Busy() { c_.busy_ = false; }
  Busy(const Busy&) = delete;
  Busy& operator=(const Busy&) = delete;

 private:
  SettingsCommands& c_;
  DriveSequence sequence_;
};

SettingsCommands::SettingsCommands(AppState& state, ShellView& view, Dialogs& dialogs,
                                   QString programFolder, QChar separator)
    : state_(state),
      view_(view),
      dialogs_(dialogs),
      programFolder_(std::move(programFolder)),
      separator_(separator) {}

bool SettingsCommands::readDrive() {
  // A false result therefore means either a failed read or a command already running, and the
  // second case shows no message.
  if (busy_) return false;
  Busy busy(*this);
  return kestrune::readDrive(state_, view_, dialogs_, separator_);
}

void SettingsCommands::inform(const QString& text, MessageIcon icon) {
  dialogs_.message({text, icon, kProgramTitle});
}

bool SettingsCommands::refusedForToolWindow() {
  // True means the command was refused and the user has been told. Callers test busy_ first, so a
  // click during a running sequence stays silent.
  if (!state_.ToolWindowOpen) return false;
  inform(kCloseOtherWindowsText, MessageIcon::Error);
  return true;
}

bool SettingsCommands::confirmed(const char* text, const char* title) {
  Message question{text, MessageIcon::Warning, title, MessageButtons::YesNo, Answer::No};
  // Any answer other than Yes counts as a refusal.
  return dialogs_.message(question) == Answer::Yes;
}

bool SettingsCommands::imageFitsRegisters() {
  // Only the first unfit entry is reported, so an image with several needs a new attempt after
  // each correction.
  const auto unfit = firstUnfitEntry(state_.image);
  if (!unfit) return true;
  inform(unfitEntryText(*unfit, state_.image[*unfit], separator_), MessageIcon::Error);
  return false;
}

// The write sequence under the hourglass and the waiting window; true when every write went
// through.
bool SettingsCommands::writeImage(const char* waitingText) {
  view_.setPointer(Pointer::Hourglass);
  view_.showWaiting(waitingText);
  const bool ok = runWriteSequence(state_.link, state_.image).ok();
  // The hourglass stays on, because download and reset may go on to store the settings. Each
  // caller must set the pointer back to Default.
  view_.hideWaiting();
  return ok;
}

void SettingsCommands::storeAndReport(const char* successText) {
  // Call this only after writeImage returned true. The success text appears only when storing
  // succeeded as well.
  if (!storeSettings(state_.link)) {
    showCommFailure(dialogs_);
    return;
  }
  inform(successText, MessageIcon::Information);
}

void SettingsCommands::openFile() {
  if (busy_) return;
  const auto path = dialogs_.openFileName(kConfigFileFilter);
  if (!path) return;
  const ConfigRead read = loadConfigFile(*path, state_.image, separator_);
  // The result is checked before it replaces the image and before Busy starts, so a file that
  // cannot be loaded causes no writes to the drive.
  if (!read.image) {
    inform(kOpenFailedText, MessageIcon::Error);
    return;
  }
  Busy busy(*this);
  state_.image = *read.image;
  const bool written = writeImage(kOpeningText);
  view_.setPointer(Pointer::Default);
  // The image holds the file's values whether or not the drive took them all, so the caption
  // names the file; the message tells the engineer the drive did not.
  view_.setCaptionFile(fileNameOnly(*path));
  // From here on, save() writes to this path without asking for a name.
  file_.currentFile = *path;
  view_.setEnabled(Command::FileClose, true);
  if (written)
    inform(kOpenSucceededText, MessageIcon::Information);
  else
    showCommFailure(dialogs_);
}

// Reports its own failure, so save() can ignore the result, while saveAs() uses it to leave the
// caption and file state alone.
bool SettingsCommands::writeFile(const QString& path) {
  if (saveConfigFile(path, state_.image, separator_)) return true;
  inform(kSaveFailedText, MessageIcon::Error);
  return false;
}

void SettingsCommands::save() {
  if (busy_) return;
  if (file_.currentFile.isEmpty()) {
    saveAs();
    return;
  }
  writeFile(file_.currentFile);
}

void SettingsCommands::saveAs() {
  if (busy_) return;
  const auto path = dialogs_.saveFileName(kConfigFileFilter);
  if (!path) return;
  if (QFileInfo::exists(*path)) {
    Message question{kOverwriteQuestion, MessageIcon::Information, kProgramTitle,
                     MessageButtons::YesNo, Answer::No};
    // Declining ends the command with nothing written; the file dialog is not offered again.
    if (dialogs_.message(question) != Answer::Yes) return;
  }
  if (!writeFile(*path)) return;
  view_.setCaptionFile(fileNameOnly(*path));
  view_.setEnabled(Command::FileClose, true);
  file_.currentFile.clear();
}

void SettingsCommands::closeFile() {
  // Only the link to the file is dropped. The image keeps its values and the drive is not
  // contacted.
  if (busy_) return;
  view_.setEnabled(Command::FileClose, false);
  file_.currentFile.clear();
  view_.setCaptionFile(QString());
}

void SettingsCommands::download() {
  if (busy_ || refusedForToolWindow()) return;
  // The register check comes before the question, so nobody confirms a download that could not be
  // carried out. Busy starts after both, so no sequence is held open while the user decides.
  if (!imageFitsRegisters()) return;
  if (!confirmed(kDownloadQuestion, kDownloadQuestionTitle)) return;
  Busy busy(*this);
  if (writeImage(kDownloadingText))
    storeAndReport(kDownloadSucceededText);
  else
    inform(kDownloadFailedText, MessageIcon::Error);
  view_.setPointer(Pointer::Default);
}

void SettingsCommands::reset() {
  if (busy_ || refusedForToolWindow()) return;
  if (!confirmed(kResetQuestion, kResetQuestionTitle)) return;
  Busy busy(*this);
  view_.setPointer(Pointer::Hourglass);
  view_.showWaiting(kResettingText);
  const QString path = QDir(programFolder_).filePath(kDefaultsFileName);
  const ConfigRead defaults = loadConfigFile(path, state_.image, separator_);
  // writeImage has not run yet on this path, so the waiting window and the hourglass must be
  // undone here. The image still holds its earlier values.
  if (!defaults.image) {
    inform(kDefaultsBrokenText, MessageIcon::Error);
    view_.hideWaiting();
    view_.setPointer(Pointer::Default);
    return;
  }
  // The image takes the defaults before the drive does. If the write then fails, the defaults stay
  // in the image, and the caption and current file are cleared all the same.
  state_.image = *defaults.image;
  if (writeImage(kResettingText))
    storeAndReport(kResetSucceededText);
  else
    inform(kDownloadFailedText, MessageIcon::Error);
  view_.setPointer(Pointer::Default);
  view_.setCaptionFile(QString());
  file_.currentFile.clear();
}

}  // namespace kestrune
