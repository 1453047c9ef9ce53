// kestrune-cli's settings checks against the simulated drive on the virtual clock: diff and
// verify, the read-back of load and download --verify (also from a drive that keeps another
// value than written), and the backup before load, download and reset.
#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

#include "session/drive_backup.h"
#include "settings/parameter_table.h"
#include "tests/cli/cli_on_sim.h"
#include "tests/support/file_size_limit.h"

namespace kestrune::cli {
namespace {

// Reduces the recorded requests to their function codes, in the order sent, so that a test can
// compare the whole traffic with a list made by times() and joined(). Function 3 is a read and 6 a
// write.
std::vector<int> functions(const std::vector<test::Request>& requests) {
  std::vector<int> out;
  for (const auto& r : requests) out.push_back(r.function);
  return out;
}

// A count of 0 gives an empty list, which the load case below uses for the store it does not send.
std::vector<int> times(int n, int function) {
  return std::vector<int>(static_cast<size_t>(n), function);
}

std::vector<int> joined(std::initializer_list<std::vector<int>> parts) {
  std::vector<int> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A drive of its own for each case of a table, after the connect check.
struct OwnDrive {
  // Runs the request on this object's own drive and virtual clock, with a point as decimal
  // separator.
  PortResult run(const cli::Request& request) {
    const PortTarget target{"COM1", QString("/dev/ttyKD0"), {}};
    return runOnDrive(rig.port, rig.clock, target, request, progress, QChar('.'));
  }
  // Leaves out the connect check's requests, so only the command's own remain. At least
  // kConnectRequests must have been sent, or the range would start past the end. The local copy
  // keeps both iterators in the same vector.
  std::vector<int> sentFunctions() const {
    const auto all = rig.requests();
    return functions({all.begin() + kConnectRequests, all.end()});
  }
  test::DriveRig rig;
  PortProgress progress;
};

using CliChecks = CliOnSim;

TEST_F(CliChecks, DiffReadsAllSettingsAndNamesEachThatDiffers) {
  // The pairs are an entry of the settings table and the value the file gives it, not a register:
  // entry 2 is register 0x1F and entry 21 the motor pole pairs. The other entries match the drive.
  const cli::Request r = fileRequest(CommandKind::Diff, {{2, 1234}, {21, 2}});
  const PortResult result = run(r);
  // Differences are what a diff is asked for, so the result is still ok and differs carries the
  // finding.
  ASSERT_TRUE(result.ok) << result.error.toStdString();
  EXPECT_EQ(functions(commandRequests()), times(44, 3));  // reads only
  EXPECT_TRUE(result.differs);
  EXPECT_EQ(result.summary, "2 settings differ from " + r.file);
  EXPECT_EQ(result.details, (QStringList{"Velocity Loop High Speed Proportional Gain: drive 1500, "
                                         "file 1234",
                                         "Motor Pole Pairs: drive 4, file 2"}));
  const QJsonArray json = result.differences;
  ASSERT_EQ(json.size(), 2);
  EXPECT_EQ(json[0].toObject()["parameter"].toString(),
            "Velocity Loop High Speed Proportional Gain");
  EXPECT_EQ(json[0].toObject()["register"].toInt(), 0x1F);
  EXPECT_EQ(json[0].toObject()["drive"].toDouble(), 1500);
  EXPECT_EQ(json[0].toObject()["file"].toDouble(), 1234);
  // A SHA-256 is 32 bytes, so 64 hexadecimal digits.
  EXPECT_EQ(result.fileSha256.size(), 64);
  EXPECT_EQ(rig.drive.reg(0x1F), 1500);  // nothing written
}

TEST_F(CliChecks, DiffAndVerifyOfAMatchingFile) {
  for (CommandKind kind : {CommandKind::Diff, CommandKind::Verify}) {
    const cli::Request r = fileRequest(kind, {});
    const PortResult result = run(r);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_FALSE(result.differs);
    // Tells a real match from a run that never got to compare, where differs is false as well.
    EXPECT_TRUE(result.compared);
    EXPECT_TRUE(result.differences.isEmpty());
    EXPECT_EQ(result.summary, "all 44 settings match " + r.file);
  }
}

TEST_F(CliChecks, VerifyFailsNamingTheSettingsThatDiffer) {
  const cli::Request r = fileRequest(CommandKind::Verify, {{21, 2}});
  const PortResult result = run(r);
  // Verify makes the same comparison as diff but turns a difference into a failure, with the
  // details moved into the error text.
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error,
            "1 setting differs from " + r.file + ": Motor Pole Pairs: drive 4, file 2");
  // The list is filled although the command failed, so JSON and the record can still name the
  // setting.
  EXPECT_EQ(result.differences.size(), 1);
  EXPECT_EQ(functions(commandRequests()), times(44, 3));
}

TEST_F(CliChecks, AReadThatStopsIsAFailureOfDiff) {
  const cli::Request r = fileRequest(CommandKind::Diff, {});
  // The drive answers the connect check and 19 reads and then falls silent, so the 20th read is
  // the one reported.
  rig.drive.faults().stopAfterRequests = kConnectRequests + 19;
  const PortResult result = run(r);
  EXPECT_FALSE(result.ok);
  // A partial read is not compared at all: 19 settings that agree must not pass for a match.
  EXPECT_FALSE(result.compared);
  EXPECT_EQ(result.error,
            "reading the settings stopped at step 20 of 44, register 47 (0x2F): no reply after 12 "
            "attempts");
}

// --verify reads back after the write and the store; a drive that keeps another value than it
// was told fails the command, naming the setting.
TEST_F(CliChecks, DownloadAndLoadVerifyReadBackWhatTheyWrote) {
  const struct {
    CommandKind kind;
    bool store;
    const char* done;
  } cases[] = {{CommandKind::Download, true, " downloaded and stored permanently"},
               {CommandKind::Load, false, " written to the drive's working settings (not stored)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(commandName(c.kind));
    for (bool misstores : {false, true}) {
      // A new drive for each case, so neither a value it stored wrongly nor the requests of one
      // case reach the next.
      OwnDrive own;
      // -1 names no register and turns the fault off. 0x1F is the register of entry 2, the one the
      // file changes, so the drive is told 1234 and keeps 1235.
      own.rig.drive.faults().misstoreRegister = misstores ? 0x1F : -1;
      cli::Request r = fileRequest(c.kind, {{2, 1234}});
      r.verify = true;
      const PortResult result = own.run(r);
      // The order is what counts: 44 writes, the store if there is one, which is a write too, then
      // 44 reads. That makes 89 requests for a download and 88 for a load.
      EXPECT_EQ(own.sentFunctions(),
                joined({times(44, 6), times(c.store ? 1 : 0, 6), times(44, 3)}));
      EXPECT_TRUE(result.compared);
      if (!misstores) {
        ASSERT_TRUE(result.ok) << result.error.toStdString();
        EXPECT_EQ(result.summary, r.file + c.done + "; read back: all 44 settings match");
        continue;
      }
      EXPECT_FALSE(result.ok);
      // The message first says what was done, since the write and the store did go through, and
      // then what the read-back found.
      EXPECT_EQ(result.error.toStdString(),
                (r.file + c.done + ", but read back 1 setting differs from " + r.file +
                 ": Velocity Loop High Speed Proportional Gain: drive 1235, file 1234")
                    .toStdString());
      EXPECT_EQ(result.differences.at(0).toObject()["register"].toInt(), 0x1F);
    }
  }
}

// The drive's settings as read are saved before the first write, and the result names the file.
TEST_F(CliChecks, WritingCommandsBackUpTheDriveFirst) {
  const QString folder = path("backups");
  for (CommandKind kind : {CommandKind::Load, CommandKind::Download, CommandKind::Reset}) {
    SCOPED_TRACE(commandName(kind));
    // Clears the folder so that the single file counted below comes from this pass. The command
    // therefore also has to create the folder.
    QDir(folder).removeRecursively();
    OwnDrive own;
    // The drive starts at 2 and the command writes 4. A backup holding 2 must have been read
    // before the write, and 4 in the drive afterwards shows that the write took place.
    own.rig.drive.setReg(0x22, 2);  // pole pairs as the drive holds them before the write
    cli::Request r = kind == CommandKind::Reset ? command(kind) : fileRequest(kind, {{21, 4}});
    if (kind == CommandKind::Reset) {
      // Reset has no settings file: prepareRequest fills in its values from the defaults and
      // returns an empty text when that worked.
      ASSERT_EQ(prepareRequest(r, KESTRUNE_DEFAULT_INI, '.'), "");
    }
    r.backupFolder = folder;
    const PortResult result = own.run(r);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    const auto sent = own.sentFunctions();
    // 44 reads for the backup and at least 44 writes. The check also keeps the range of 45 below
    // inside the list.
    ASSERT_GE(sent.size(), 88u);
    // The first 45 requests are the 44 reads and then one write, so nothing is written until the
    // whole backup has been read.
    EXPECT_EQ(std::vector<int>(sent.begin(), sent.begin() + 45), joined({times(44, 3), {6}}));
    const QStringList files = QDir(folder).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    // The name is the drive's two identification words, then eight digits of date and six of time.
    EXPECT_TRUE(QRegularExpression("^440-261-\\d{8}-\\d{6}\\.ovd$").match(files[0]).hasMatch());
    const QString backup = QDir(folder).filePath(files[0]);
    EXPECT_EQ(result.backup, backup);
    EXPECT_TRUE(result.summary.endsWith("; backup: " + backup)) << result.summary.toStdString();
    EXPECT_EQ(result.json["backup"].toString(), backup);
    EXPECT_EQ((*loadConfigFile(backup, {}, '.').image)[kEntryMotorPolePairs], 2);
    EXPECT_EQ(own.rig.drive.reg(0x22), 4);
  }
}

TEST_F(CliChecks, ABackupThatCannotBeSavedWritesNothing) {
  cli::Request r = fileRequest(CommandKind::Download, {{2, 1234}});
  r.backupFolder = path("backups");
  PortResult result;
  {
    // The limit of 64 bytes is too small for a backup, so saving fails with EFBIG. The braces end
    // the limit right after the run, before the test goes on.
    test::FileSizeLimit disk(64);
    result = run(r);
  }
  EXPECT_FALSE(result.ok);
  // Only the start and the end of the message are compared, because the file name between them
  // contains the time.
  EXPECT_TRUE(result.error.startsWith("cannot write the backup " + path("backups/440-261-")))
      << result.error.toStdString();
  EXPECT_TRUE(result.error.endsWith(": " + qt_error_string(EFBIG) +
                                    "; nothing written to the drive (--no-backup skips the "
                                    "backup)"))
      << result.error.toStdString();
  // The backup's 44 reads went out, but no write followed.
  EXPECT_EQ(functions(commandRequests()), times(44, 3));
  // A failed save must not leave a cut-off file that could later be taken for a backup.
  EXPECT_EQ(test::folderEntries(path("backups")), QStringList());

  // A drive that stops answering during the backup's read is not written either.
  OwnDrive own;
  own.rig.drive.faults().stopAfterRequests = kConnectRequests + 5;
  result = own.run(r);
  EXPECT_EQ(result.error.toStdString(),
            "reading the settings for the backup stopped at step 6 of 44, register 13 (0xD): no "
            "reply after 12 attempts; nothing written to the drive (--no-backup skips the backup)");
  // Five reads are answered and the sixth is tried 12 times, so 17 requests go out, all of them
  // reads.
  EXPECT_EQ(own.sentFunctions(), times(5 + 12, 3));
}

}  // namespace
}  // namespace kestrune::cli
