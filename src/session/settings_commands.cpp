#include "session/settings_commands.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include "link/drive_sequence.h"
#include "session/drive_backup.h"
#include "session/messages.h"
#include "settings/config_file.h"
#include "settings/parameter_table.h"
#include "settings/settings_comparison.h"
#include "settings/settings_transfer.h"

namespace kestrune {

namespace {

QString registerName(uint16_t reg) {
  return QStringLiteral("0x%1").arg(QString::number(reg, 16).toUpper().rightJustified(2, '0'));
}

QString registerList(const std::vector<uint16_t>& regs) {
  QStringList names;
  for (uint16_t r : regs) names << registerName(r);
  return QStringLiteral("%1 %2").arg(regs.size() == 1 ? "register" : "registers",
                                     names.join(QStringLiteral(", ")));
}

// "The drive did not take 2 of the 44 settings (registers 0x00, 0x1F)."
QString notTakenText(const WriteSequenceResult& writes, const char* what) {
  return QStringLiteral("The drive did not take %1 of the %2 %3 (%4).")
      .arg(writes.failedRegisters.size())
      .arg(writeOrder().size())
      .arg(what, registerList(writes.failedRegisters));
}

// Where a lost drive stopped the write sequence, e.g. "No byte came back from the drive at
// register 0x00 (write 1 of 44); the remaining 43 writes were not tried."
QString lostDriveText(const WriteSequenceResult& w) {
  const QString where = QStringLiteral("at register %1 (write %2 of %3)")
                            .arg(registerName(w.failedRegisters.back()))
                            .arg(w.stoppedAtStep)
                            .arg(writeOrder().size());
  if (w.portClosed)
    return QStringLiteral(
               "The serial port closed %1: the device has gone. The remaining %2 "
               "writes were not tried.")
        .arg(where)
        .arg(w.notTried);
  return QStringLiteral(
             "No byte came back from the drive %1; the remaining %2 writes were not "
             "tried.")
      .arg(where)
      .arg(w.notTried);
}

// "Reading register 0x2F (read 20 of 44) failed: no reply."
QString readFailureText(const ReadAllResult& read) {
  return QStringLiteral("Reading register %1 (read %2 of %3) failed: %4.")
      .arg(registerName(read.failedRegister))
      .arg(read.failedStep)
      .arg(readSteps().size())
      .arg(linkFaultText(read.outcome));
}

constexpr const char* kResetKeptText = "The tool keeps the settings it had before the reset.";

QString fileNameOnly(const QString& path) {
  return QFileInfo(path).fileName();
}

}  // namespace

bool readDrive(AppState& state, ShellView& view, Dialogs& dialogs, QChar separator) {
  view.showWaiting(kReadingText);
  ReadAllResult read;
  {
    DriveSequence sequence(state.link);
    read = readAllSettings(state.link, state.image, state.DriveFlags, separator,
                           [&view](int done, int total) { view.showWaitingProgress(done, total); });
  }
  if (!read.ok) {
    view.setPointer(Pointer::ArrowQuestion);
    view.hideWaiting();
    showCommFailure(dialogs, readFailureText(read));
    return false;
  }
  view.hideWaiting();
  state.imageAsRead = state.image;
  setDriveCommandsEnabled(view, true);
  return true;
}

QString unfitEntryText(int index, float value, QChar separator) {
  const QString name = QString::fromLatin1(parameter(index).name).trimmed();
  return QStringLiteral("Cannot download: \"%1\" = %2 does not fit the drive's register.")
      .arg(name, formatGeneral(value, separator));
}

// Marks a sequence as running for as long as it is on the stack. The link's waits process
// events, so a second menu click could otherwise interleave its frames with ours.
class SettingsCommands::Busy {
 public:
  explicit Busy(SettingsCommands& c) : c_(c), sequence_(c.state_.link) { c_.busy_ = true; }
  ~Busy() { c_.busy_ = false; }
  Busy(const Busy&) = delete;
  Busy& operator=(const Busy&) = delete;

 private:
  SettingsCommands& c_;
  DriveSequence sequence_;
};

bool SettingsCommands::sequenceRunning() const {
  // Ours, or another window's: a Properties window opened from the toolbar is not modal and
  // may be reading while the main window takes a command.
  return busy_ || state_.link.state().SequenceDepth > 0;
}

SettingsCommands::SettingsCommands(AppState& state, ShellView& view, Dialogs& dialogs,
                                   QString programFolder, QChar separator)
    : state_(state),
      view_(view),
      dialogs_(dialogs),
      programFolder_(std::move(programFolder)),
      separator_(separator) {}

bool SettingsCommands::readDrive() {
  if (sequenceRunning()) return false;
  Busy busy(*this);
  return kestrune::readDrive(state_, view_, dialogs_, separator_);
}

void SettingsCommands::inform(const QString& text, MessageIcon icon, const QString& detail) {
  Message m{text, icon, kProgramTitle};
  m.detail = detail;
  dialogs_.message(m);
}

bool SettingsCommands::refusedForToolWindow() {
  if (!state_.ToolWindowOpen) return false;
  inform(kCloseOtherWindowsText, MessageIcon::Error);
  return true;
}

bool SettingsCommands::confirmed(const char* text, const char* title, const QString& detail) {
  Message question{text, MessageIcon::Warning, title, MessageButtons::YesNo, Answer::No};
  question.detail = detail;
  return dialogs_.message(question) == Answer::Yes;
}

// What a download would change, as far as the tool knows the drive: its settings as last read.
QString SettingsCommands::pendingChangesText() const {
  if (!state_.imageAsRead) return {};
  const auto rows = compareSettings(*state_.imageAsRead, state_.image);
  if (rows.empty())
    return QStringLiteral("No setting differs from the drive's settings as last read.");
  return differencesText(rows, QStringLiteral("drive"), QStringLiteral("new"), separator_);
}

bool SettingsCommands::backedUp() {
  lastBackup_.clear();
  if (backupFolder_.isEmpty()) return true;
  BackupResult saved{false, backupFolder_,
                     QStringLiteral("the tool holds no settings read from this drive")};
  if (state_.imageAsRead)
    saved = saveBackup(backupFolder_, state_.DriveIdentification, *state_.imageAsRead, separator_);
  if (saved.ok) {
    lastBackup_ = saved.path;
    return true;
  }
  Message question{kBackupFailedQuestion, MessageIcon::Warning, kProgramTitle,
                   MessageButtons::YesNo, Answer::No};
  question.detail = QDir::toNativeSeparators(saved.path) + QStringLiteral(": ") + saved.error;
  return dialogs_.message(question) == Answer::Yes;
}

bool SettingsCommands::imageFitsRegisters() {
  const auto unfit = firstUnfitEntry(state_.image);
  if (!unfit) return true;
  inform(unfitEntryText(*unfit, state_.image[*unfit], separator_), MessageIcon::Error);
  return false;
}

// The write sequence under the hourglass and the waiting window.
WriteSequenceResult SettingsCommands::writeImage(const char* waitingText) {
  view_.setPointer(Pointer::Hourglass);
  view_.showWaiting(waitingText);
  WriteSequenceResult result =
      runWriteSequence(state_.link, state_.image,
                       [this](int done, int total) { view_.showWaitingProgress(done, total); });
  view_.hideWaiting();
  return result;
}

void SettingsCommands::openFile() {
  if (sequenceRunning()) return;
  openPath(dialogs_.openFileName(kConfigFileFilter));
}

void SettingsCommands::restoreBackup() {
  if (sequenceRunning()) return;
  // Made first, so the dialog opens in it even before the first backup.
  QDir().mkpath(backupFolder_);
  openPath(dialogs_.openFileNameIn(kConfigFileFilter, backupFolder_));
}

std::optional<SettingsCommands::FileToCompare> SettingsCommands::chooseFileToCompare() {
  const auto path = dialogs_.openFileName(kConfigFileFilter);
  if (!path) return std::nullopt;
  const ConfigRead read = loadConfigFile(*path, state_.image, separator_);
  if (!read.image) {
    inform(kOpenFailedText, MessageIcon::Error, read.detail);
    return std::nullopt;
  }
  return FileToCompare{*path, *read.image, state_.image};
}

void SettingsCommands::openPath(const std::optional<QString>& path) {
  if (!path) return;
  const ConfigRead read = loadConfigFile(*path, state_.image, separator_);
  if (!read.image) {
    inform(kOpenFailedText, MessageIcon::Error, read.detail);
    return;
  }
  Busy busy(*this);
  if (!backedUp()) return;
  state_.image = *read.image;
  const WriteSequenceResult written = writeImage(kOpeningText);
  view_.setPointer(Pointer::Default);
  // The image holds the file's values whether or not the drive took them all, so the caption
  // names the file; the message tells the engineer the drive did not.
  view_.setCaptionFile(fileNameOnly(*path));
  file_.currentFile = *path;
  view_.setEnabled(Command::FileClose, true);
  const QString held = QStringLiteral("The tool holds the file's values.");
  if (written.ok())
    inform(kOpenSucceededText, MessageIcon::Information,
           QStringLiteral("%1 settings written to the drive's working settings. Drive → "
                          "Download to Drive stores them permanently.")
               .arg(settingCount()));
  else if (written.driveLost)
    showCommFailure(dialogs_, lostDriveText(written) + " " + held);
  else
    showCommFailure(dialogs_, notTakenText(written, "settings") + " " + held);
}

bool SettingsCommands::writeFile(const QString& path) {
  QString why;
  if (saveConfigFile(path, state_.image, separator_, &why)) return true;
  inform(kSaveFailedText, MessageIcon::Error, QDir::toNativeSeparators(path) + ": " + why);
  return false;
}

void SettingsCommands::save() {
  if (sequenceRunning()) return;
  if (file_.currentFile.isEmpty()) {
    saveAs();
    return;
  }
  writeFile(file_.currentFile);
}

void SettingsCommands::saveAs() {
  if (sequenceRunning()) return;
  const auto path = dialogs_.saveFileName(kConfigFileFilter);
  if (!path) return;
  if (QFileInfo::exists(*path)) {
    Message question{kOverwriteQuestion, MessageIcon::Information, kProgramTitle,
                     MessageButtons::YesNo, Answer::No};
    if (dialogs_.message(question) != Answer::Yes) return;
  }
  if (!writeFile(*path)) return;
  view_.setCaptionFile(fileNameOnly(*path));
  view_.setEnabled(Command::FileClose, true);
  file_.currentFile.clear();
}

void SettingsCommands::closeFile() {
  if (sequenceRunning()) return;
  view_.setEnabled(Command::FileClose, false);
  file_.currentFile.clear();
  view_.setCaptionFile(QString());
}

void SettingsCommands::download() {
  if (sequenceRunning() || refusedForToolWindow()) return;
  if (!imageFitsRegisters()) return;
  if (!confirmed(kDownloadQuestion, kDownloadQuestionTitle, pendingChangesText())) return;
  Busy busy(*this);
  if (!backedUp()) return;
  const WriteSequenceResult written = writeImage(kDownloadingText);
  const QString unchanged = QStringLiteral("The tool's settings are unchanged.");
  // A download whose writes gave up ends in its own failure message, also when the drive has
  // gone altogether; the detail says which.
  if (!written.ok())
    inform(kDownloadFailedText, MessageIcon::Error,
           (written.driveLost ? lostDriveText(written) : notTakenText(written, "settings")) + " " +
               unchanged);
  else if (!storeSettings(state_.link))
    showCommFailure(dialogs_, QStringLiteral("The drive did not store the new settings."));
  else if (verifyAfterDownload_)
    reportReadBack();
  else
    inform(kDownloadSucceededText, MessageIcon::Information);
  view_.setPointer(Pointer::Default);
}

// The read of all settings, with its own pacing, after the store; what the drive holds now is
// compared with what was written, setting by setting.
void SettingsCommands::reportReadBack() {
  view_.showWaiting(kReadingText);
  SettingsImage back = state_.image;
  uint16_t flags = state_.DriveFlags;
  const ReadAllResult read = readAllSettings(state_.link, back, flags, separator_);
  view_.hideWaiting();
  if (!read.ok) {
    showCommFailure(dialogs_, QStringLiteral("The drive stored the new settings, but reading them "
                                             "back failed. ") +
                                  readFailureText(read));
    return;
  }
  state_.imageAsRead = back;
  const auto rows = compareSettings(state_.image, back);
  if (rows.empty())
    inform(kDownloadSucceededText, MessageIcon::Information,
           QString::fromLatin1(kReadBackMatchText).arg(settingCount()));
  else
    inform(kDownloadFailedText, MessageIcon::Error,
           QStringLiteral("Read back: ") + differencesText(rows, QStringLiteral("written"),
                                                           QStringLiteral("drive"), separator_));
}

void SettingsCommands::reset() {
  if (sequenceRunning() || refusedForToolWindow()) return;
  if (!confirmed(kResetQuestion, kResetQuestionTitle)) return;
  Busy busy(*this);
  view_.setPointer(Pointer::Hourglass);
  view_.showWaiting(kResettingText);
  const QString path = QDir(programFolder_).filePath(kDefaultsFileName);
  const ConfigRead defaults = loadConfigFile(path, state_.image, separator_);
  if (!defaults.image) {
    const QString detail =
        defaults.fault == ConfigFault::CannotOpen
            ? defaults.detail
            : QDir::toNativeSeparators(path) + QStringLiteral(": ") + defaults.detail;
    inform(kDefaultsBrokenText, MessageIcon::Error, detail);
    view_.hideWaiting();
    view_.setPointer(Pointer::Default);
    return;
  }
  if (!backedUp()) {
    view_.hideWaiting();
    view_.setPointer(Pointer::Default);
    return;
  }
  // The image takes the defaults only once the drive has them all, stored: a reset that stops
  // half-way leaves the tool's settings as they were, as a failed download does.
  const SettingsImage before = state_.image;
  state_.image = *defaults.image;
  const WriteSequenceResult written = writeImage(kResettingText);
  view_.setPointer(Pointer::Default);
  if (!written.ok()) {
    state_.image = before;
    inform(
        kDownloadFailedText, MessageIcon::Error,
        (written.driveLost ? lostDriveText(written) : notTakenText(written, "factory settings")) +
            " " + kResetKeptText);
    return;
  }
  if (!storeSettings(state_.link)) {
    state_.image = before;
    showCommFailure(dialogs_, QStringLiteral("The drive did not store the factory settings. ") +
                                  kResetKeptText);
    return;
  }
  inform(kResetSucceededText, MessageIcon::Information);
  view_.setCaptionFile(QString());
  file_.currentFile.clear();
}

}  // namespace kestrune
