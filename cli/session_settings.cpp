// The commands that move or compare the whole set of settings: dump, load, download, reset,
// diff and verify, each with the tool's own read of all settings and write sequence, the
// backup before a write and the read-back after it.
#include <QJsonArray>

#include "cli/session_core.h"
#include "link/registers.h"
#include "session/drive_backup.h"
#include "settings/config_file.h"
#include "settings/parameter_table.h"
#include "settings/settings_comparison.h"
#include "settings/settings_transfer.h"

namespace kestrune::cli {

namespace {

// Both failures of backUp() end with this, since each of them comes before the first write. The
// leading "; " is part of the text because it is joined straight onto the reason.
constexpr const char* kNotWritten = "; nothing written to the drive (--no-backup skips the backup)";

// The read of all settings into a fresh image, which the run's state keeps as the drive's
// settings as read. On failure the result names the step and register, and `after` says what
// that left undone.
std::optional<SettingsImage> readSettings(SessionCore& core, Phase phase, const QString& what,
                                          const QString& after) {
  core.progress.begin(phase, readStepRegisters());
  // The read fills a copy, and imageAsRead is set only once the whole read has gone through. A
  // read that stops at step 20, say, leaves the settings of the last complete read in place.
  SettingsImage image = core.state.image;
  const ReadAllResult read =
      readAllSettings(core.link(), image, core.state.DriveFlags, core.separator);
  if (!read.ok) {
    // `after` follows the link's fault without a blank or a mark, so a caller passes either an
    // empty string or a text that brings its own "; ".
    core.fail(QStringLiteral("%1 stopped at step %2 of 44, register %3: %4%5")
                  .arg(what)
                  .arg(read.failedStep)
                  .arg(registerText(read.failedRegister), core.linkFault(), after));
    return std::nullopt;
  }
  core.state.imageAsRead = image;
  return image;
}

// In each row `first` is the drive's value and `second` the file's, which follows from the order
// of the arguments in compared(). Swapping them there would swap the two columns here and in the
// texts.
QJsonArray differencesJson(const std::vector<SettingRow>& rows) {
  QJsonArray out;
  for (const SettingRow& r : rows) {
    const Parameter& p = parameter(r.index);
    out << QJsonObject{{"parameter", settingName(p)},
                       {"register", p.reg},
                       {"drive", static_cast<double>(r.first)},
                       {"file", static_cast<double>(r.second)}};
  }
  return out;
}

// "2 settings differ from line.ovd: Motor Pole Pairs: drive 4, file 2; ..."
QString differText(const std::vector<SettingRow>& rows, const QString& file, QChar separator) {
  const QString count = rows.size() == 1 ? QStringLiteral("1 setting differs")
                                         : QStringLiteral("%1 settings differ").arg(rows.size());
  // All three texts go in with one arg() call, so a percent sign in the file name or in a
  // setting's line is not taken for a place marker.
  return QStringLiteral("%1 from %2: %3")
      .arg(count, file,
           differenceLines(rows, QStringLiteral("drive"), QStringLiteral("file"), separator)
               .join(QStringLiteral("; ")));
}

// The drive's settings against the file's, kept in the result for --json and the record.
std::vector<SettingRow> compared(SessionCore& core, const SettingsImage& drive) {
  // The request must already hold the file's image: it is dereferenced without a test. An empty
  // list of rows means that drive and file agree.
  const auto rows = compareSettings(drive, *core.request.image);
  core.result.differences = differencesJson(rows);
  // Set even when no row came out, so that an empty list of differences can be told from a
  // comparison that never took place.
  core.result.compared = true;
  return rows;
}

QString matchText(const QString& file) {
  return QStringLiteral("all %1 settings match %2").arg(settingCount()).arg(file);
}

// The settings the drive holds before the write, saved where the request says; the file is
// named in the result line.
bool backUp(SessionCore& core) {
  // No folder means no backup was asked for. That counts as success, and the drive is not read at
  // all before the write.
  if (core.request.backupFolder.isEmpty()) return true;
  const auto image = readSettings(core, Phase::ReadingSettings,
                                  QStringLiteral("reading the settings for the backup"),
                                  QString::fromLatin1(kNotWritten));
  if (!image) return false;
  const BackupResult saved =
      saveBackup(core.request.backupFolder, core.state.DriveIdentification, *image, core.separator);
  if (!saved.ok)
    return core.fail(QStringLiteral("cannot write the backup %1: %2%3")
                         .arg(saved.path, saved.error, QString::fromLatin1(kNotWritten)));
  core.result.backup = saved.path;
  return true;
}

// Runs the write sequence and turns its outcome into a result line. `store` changes only the
// wording: a load never stores, so its failure has no need to say that nothing was stored. The
// caller goes on to the store only when this returns true.
bool sequenceWentThrough(SessionCore& core, bool store) {
  const WriteSequenceResult written = runWriteSequence(core.link(), *core.request.image);
  const QString nothingStored = store ? QStringLiteral("; nothing stored permanently") : QString();
  // A lost drive is told apart first, because the sequence then ended early and some writes were
  // never tried. The other failure, further down, is a sequence that ran on although single writes
  // failed.
  if (written.driveLost) {
    const QString remaining =
        written.notTried == 1
            ? QStringLiteral("the remaining write was")
            : QStringLiteral("the remaining %1 writes were").arg(written.notTried);
    // The last failed register is the one at which the sequence stopped. This relies on the list
    // holding at least one entry whenever driveLost is set.
    return core.fail(QStringLiteral("%1 at write %2 of 44 (register %3); %4 not tried%5")
                         .arg(written.portClosed ? QStringLiteral("the serial port closed")
                                                 : QStringLiteral("the drive stopped answering"))
                         .arg(written.stoppedAtStep)
                         .arg(registerText(written.failedRegisters.back()))
                         .arg(remaining)
                         .arg(nothingStored));
  }
  if (written.ok()) return true;
  QStringList regs;
  for (uint16_t r : written.failedRegisters) regs << registerText(r);
  return core.fail(QStringLiteral("%1 of 44 writes did not go through after 4 attempts: %2%3")
                       .arg(written.failedRegisters.size())
                       .arg(regs.join(QStringLiteral(", ")), nothingStored));
}

// The default text may claim a permanent store because writeSettings() stores for every kind
// except Load, which has its own case.
QString writtenText(const Request& r) {
  switch (r.kind) {
    case CommandKind::Load:
      return QStringLiteral("%1 written to the drive's working settings (not stored)").arg(r.file);
    case CommandKind::Reset:
      return QStringLiteral("reset to the factory defaults of %1 and stored").arg(r.file);
    default:
      return QStringLiteral("%1 downloaded and stored permanently").arg(r.file);
  }
}

// --verify: what the drive holds after the write (and the store), against the file.
bool readBackMatches(SessionCore& core, const QString& done) {
  // `done` opens the failure text, so a read-back that breaks off still tells the user that the
  // write itself went through. This read also replaces imageAsRead, which from then on holds the
  // settings after the write.
  const auto back =
      readSettings(core, Phase::ReadingBack,
                   QStringLiteral("%1, but reading the settings back").arg(done), QString());
  if (!back) return false;
  const auto rows = compared(core, *back);
  if (rows.empty()) return true;
  return core.fail(QStringLiteral("%1, but read back %2")
                       .arg(done, differText(rows, core.request.file, core.separator)));
}

}  // namespace

void dumpSettings(SessionCore& core) {
  const auto image =
      readSettings(core, Phase::ReadingSettings, QStringLiteral("reading the settings"),
                   QStringLiteral("; no file written"));
  // The text is formatted only from a complete read, so a read that fails halfway never reaches
  // the output file.
  if (!image || !core.writeOutput(formatConfig(*image, core.separator))) return;
  core.succeed(QStringLiteral("settings written to %1").arg(core.target.outputFile));
  core.result.json = {{"file", core.target.outputFile}};
}

// The order is backup, writes, store, read-back, and a step that fails ends the command. The store
// therefore runs only after all writes went through, and a half-written set is never made
// permanent by this command.
void writeSettings(SessionCore& core) {
  const Request& r = core.request;
  const bool store = r.kind != CommandKind::Load;
  // Set before the first step that can fail, so the file and its hash are in the result however
  // the command ends.
  core.result.file = r.file;
  core.result.fileSha256 = r.fileSha256;
  if (!backUp(core)) return;
  core.progress.begin(Phase::WritingSettings, writeStepRegisters());
  if (!sequenceWentThrough(core, store)) return;
  core.result.json = {{"file", r.file}, {"stored", store}};
  if (store) {
    core.progress.begin(Phase::Storing);
    if (!storeSettings(core.link())) {
      // All writes have gone through by now, so the message can say that the working settings are
      // the file's even though the store is unconfirmed.
      core.fail(QStringLiteral("the drive did not confirm the permanent store, register %1: %2; "
                               "its working settings hold %3")
                    .arg(registerText(reg::kStoreToEeprom), core.linkFault(), r.file));
      return;
    }
  }
  const QString done = writtenText(r);
  if (r.verify && !readBackMatches(core, done)) return;
  core.succeed(r.verify
                   ? done + QStringLiteral("; read back: all %1 settings match").arg(settingCount())
                   : done);
}

// Serves two commands that differ only in how they treat a difference. For Verify it is a failure
// with the differing settings in the message; otherwise the command succeeds, sets `differs` and
// lists them in `details`.
void compareWithFile(SessionCore& core) {
  const Request& r = core.request;
  core.result.file = r.file;
  core.result.fileSha256 = r.fileSha256;
  const auto drive =
      readSettings(core, Phase::ReadingSettings, QStringLiteral("reading the settings"), QString());
  if (!drive) return;
  const auto rows = compared(core, *drive);
  core.result.json = {{"file", r.file}};
  if (r.kind == CommandKind::Verify && !rows.empty()) {
    core.fail(differText(rows, r.file, core.separator));
    return;
  }
  if (rows.empty()) {
    core.succeed(matchText(r.file));
    return;
  }
  core.result.differs = true;
  core.result.details =
      differenceLines(rows, QStringLiteral("drive"), QStringLiteral("file"), core.separator);
  // Only the count goes into this line, because `details` already carries the settings one by one.
  core.succeed(QStringLiteral("%1 from %2")
                   .arg(rows.size() == 1 ? QStringLiteral("1 setting differs")
                                         : QStringLiteral("%1 settings differ").arg(rows.size()),
                        r.file));
}

}  // namespace kestrune::cli
