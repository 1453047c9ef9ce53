// What lets an engineer trust a configuration command, against the simulated drive on the
// virtual clock: the backup saved before Open, Download and Reset write anything (and the
// question when it cannot be), the backups folder kept to the newest 50, Download's question
// listing what it would change, the read-back of Verify after Download, Compare's refusal of a
// broken file, and a save on a full disk.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "session/drive_backup.h"
#include "session/messages.h"
#include "session/settings_commands.h"
#include "settings/config_file.h"
#include "settings/parameter_table.h"
#include "settings/settings_transfer.h"
#include "sim/sim_drive.h"
#include "sim/sim_port.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/fake_shell_view.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/virtual_clock.h"

namespace kestrune {
namespace {

// KESTRUNE_SOURCE_DIR comes from the build and must expand to a string literal, because
// QStringLiteral accepts nothing else.
const QString kSourceDir = QStringLiteral(KESTRUNE_SOURCE_DIR);
// The two numbers lead the backup names checked below, such as "440-261-20260102-030405.ovd", so
// changing them breaks those texts too.
constexpr DriveIdentification kSimDrive{440, 261};

// The port as the commands use it; it notes whether a backup was already there when the first
// write request began to go out.
class FirstWriteWatch final : public SerialPort {
 public:
  FirstWriteWatch(SerialPort& inner, QString folder) : inner_(inner), folder_(std::move(folder)) {}
  bool open(const QString& d, int baud, QString* e) override { return inner_.open(d, baud, e); }
  void close() override { inner_.close(); }
  bool isOpen() const override { return inner_.isOpen(); }
  int bytesAvailable() override { return inner_.bytesAvailable(); }
  std::vector<uint8_t> readAll() override { return inner_.readAll(); }
  void clear() override { inner_.clear(); }
  void writeByte(uint8_t byte) override {
    // A request is eight bytes long and its second byte is the Modbus function code, where 6
    // writes a single register. The running count finds that byte: indexes 1, 9, 17 and so on
    // leave 1 modulo 8. The count has to come first in the condition, or short-circuiting would
    // skip bytes and lose the frame boundary; a request of another length would shift it as well.
    // The folder is listed before the byte is passed on, so the list shows what was there before
    // the drive could act.
    if (sent_++ % 8 == 1 && byte == 6 && !backupsAtFirstWrite)
      backupsAtFirstWrite = QDir(folder_).entryList(QDir::Files);
    inner_.writeByte(byte);
  }
  // Empty means that no write has gone out since the last reset. A write with no backup in place
  // gives a list of size 0 instead, so the two cases stay apart.
  std::optional<QStringList> backupsAtFirstWrite;

 private:
  SerialPort& inner_;
  QString folder_;
  // This runs on across commands and is not reset with backupsAtFirstWrite, which works as long as
  // whole requests are sent.
  int sent_ = 0;
};

// Joins the real settings commands to a simulated drive through the watching port, with scripted
// dialogs and a temporary folder. The connect sequence is not run, so the constructor sets by hand
// what the link and the backups need: station, baud factor and drive identification. Tests that
// need settings from the drive call readDrive themselves.
class ConfigurationSafety : public ::testing::Test {
 protected:
  ConfigurationSafety()
      : simPort(drive, clock),
        port(simPort, backups()),
        state(port, clock),
        commands(state, view, dialogs, dir.path(), '.') {
    port.open("COM1", 38400, nullptr);
    state.link.state().DriveAddress = 1;
    // The baud factor is the rate in whole thousands, so it has to agree with the 38400 the port
    // was opened with.
    state.link.state().BaudFactor = 38;
    state.DriveIdentification = kSimDrive;
    QFile::copy(kSourceDir + "/data/default.ini", dir.filePath(kDefaultsFileName));
    commands.setBackupFolder(backups());
  }
  QString backups() const { return dir.filePath("backups"); }
  QStringList backupFiles() const { return QDir(backups()).entryList(QDir::Files, QDir::Name); }
  // The drive as read, then one setting changed in a file that Open would write.
  QString fileWithGain(float gain) {
    // The change is made in a copy, so state.image keeps what it held and the file differs from it
    // in this one gain.
    SettingsImage image = state.image;
    image[kEntryVelocityHighKp] = gain;
    const QString path = dir.filePath("line.ovd");
    EXPECT_TRUE(saveConfigFile(path, image, '.'));
    return path;
  }
  int writesSent() const { return static_cast<int>(drive.writes().size()); }
  // At least one message must have been shown, since back() on an empty vector is undefined.
  const Message& last() const { return dialogs.messages.back(); }

  // Members are built in the order declared here. The folder comes first because the port's
  // initializer already calls backups(), and the commands come last because they are given the
  // state, view and dialogs above them.
  QTemporaryDir dir;
  test::VirtualClock clock;
  sim::SimDrive drive;
  sim::SimPort simPort;
  FirstWriteWatch port;
  AppState state;
  test::FakeDialogs dialogs;
  test::FakeShellView view;
  SettingsCommands commands;
};

// Each command that writes saves the settings as last read first, once, under the drive's name.
TEST_F(ConfigurationSafety, OpenDownloadAndResetBackUpBeforeTheirFirstWrite) {
  const struct {
    const char* what;
    void (SettingsCommands::*run)();
  } cases[] = {{"open", &SettingsCommands::openFile},
               {"download", &SettingsCommands::download},
               {"reset", &SettingsCommands::reset}};
  ASSERT_TRUE(commands.readDrive());
  // This copy is taken once, before a command runs. The test does not read the drive again between
  // the cases, so the backups of Download and Reset must hold these values too, although Open has
  // by then written 1234.
  const SettingsImage asRead = state.image;
  const QString file = fileWithGain(1234);
  const QRegularExpression name("^440-261-\\d{8}-\\d{6}(-\\d+)?\\.ovd$");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts without a backups folder, so the command has to create it, and one file
    // left by the case before cannot pass for a new backup.
    QDir(backups()).removeRecursively();
    port.backupsAtFirstWrite.reset();
    dialogs.messages.clear();
    dialogs.openNames = {file};
    dialogs.answers = {Answer::Yes};
    (commands.*c.run)();
    // The first check proves that a write went out at all, the next that one backup was there by
    // then. Comparing with the folder afterwards shows that the command did not save a second one.
    ASSERT_TRUE(port.backupsAtFirstWrite);
    ASSERT_EQ(port.backupsAtFirstWrite->size(), 1);
    EXPECT_TRUE(name.match(port.backupsAtFirstWrite->front()).hasMatch());
    EXPECT_EQ(backupFiles(), *port.backupsAtFirstWrite);
    EXPECT_EQ(commands.lastBackup(), QDir(backups()).filePath(backupFiles().front()));
    const ConfigRead saved = loadConfigFile(commands.lastBackup(), {}, '.');
    ASSERT_TRUE(saved.image);
    // What the drive held when it was read, not what is being written now.
    for (int i = 0; i < kParameterCount; ++i) EXPECT_EQ((*saved.image)[i], asRead[i]) << i;
    EXPECT_NE(last().text, kBackupFailedQuestion);
  }
}

TEST_F(ConfigurationSafety, ABackupThatCannotBeSavedAsksWhetherToGoOn) {
  ASSERT_TRUE(commands.readDrive());
  // Creating a file below a path that is itself a plain file fails with ENOTDIR, the reason
  // expected at the end of the question's detail.
  QFile blocker(backups());  // a file where the folder should be
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  const QString file = fileWithGain(1234);

  dialogs.answers = {Answer::Yes, Answer::No};  // the download's question, then the backup's
  commands.download();
  ASSERT_EQ(dialogs.messages.size(), 2u);
  const Message& q = dialogs.messages[1];
  EXPECT_EQ(q.text, kBackupFailedQuestion);
  EXPECT_EQ(q.icon, MessageIcon::Warning);
  EXPECT_EQ(q.title, kProgramTitle);
  EXPECT_EQ(q.buttons, MessageButtons::YesNo);
  EXPECT_EQ(q.defaultButton, Answer::No);
  EXPECT_TRUE(q.detail.startsWith(backups() + "/440-261-")) << q.detail.toStdString();
  EXPECT_TRUE(q.detail.endsWith(": " + qt_error_string(ENOTDIR))) << q.detail.toStdString();
  // No to the second question stops the download before its first write, although the first was
  // answered Yes.
  EXPECT_EQ(writesSent(), 0);

  // Open asks the same; Yes goes on without a backup.
  dialogs.messages.clear();
  dialogs.openNames = {file};
  dialogs.answers = {Answer::Yes};
  commands.openFile();
  ASSERT_EQ(dialogs.messages.size(), 2u);
  EXPECT_EQ(dialogs.messages[0].text, kBackupFailedQuestion);
  EXPECT_EQ(dialogs.messages[1].text, kOpenSucceededText);
  // The file differs in one gain, yet Open writes 44 settings, not just the changed one.
  EXPECT_EQ(writesSent(), 44);
  EXPECT_TRUE(commands.lastBackup().isEmpty());
}

TEST_F(ConfigurationSafety, WithoutSettingsReadFromTheDriveThereIsNothingToBackUp) {
  // The test never calls readDrive, so the backup fails for want of content, although nothing
  // blocks the folder.
  dialogs.openNames = {fileWithGain(1234)};
  commands.openFile();  // answered with the default, No
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, kBackupFailedQuestion);
  EXPECT_TRUE(
      dialogs.messages[0].detail.endsWith(": the tool holds no settings read from this drive"));
  EXPECT_EQ(writesSent(), 0);
  EXPECT_TRUE(view.captions.empty());
}

// The drive's oldest backups go beyond 50; other drives' backups and other files stay.
TEST_F(ConfigurationSafety, TheBackupsFolderKeepsTheNewestFiftyOfADrive) {
  ASSERT_TRUE(QDir().mkpath(backups()));
  const QDateTime old(QDate(2001, 1, 1), QTime(8, 0, 0));
  QStringList kept;
  for (int n = 0; n < 55; ++n) {
    // The names are one minute apart, from 08:00 to 08:54 in 2001, so a backup made now is newer
    // than them all. The last one gets number 2, which puts a numbered name among those to be
    // kept.
    const QString name = backupFileName(kSimDrive, old.addSecs(n * 60), n == 54 ? 2 : 1);
    QFile(QDir(backups()).filePath(name)).open(QIODevice::WriteOnly);
    // With the download's own backup there are 55 + 1 = 56, six more than 50. So n = 0 to 5 must
    // go, and 49 old files stay beside the new one.
    if (n >= 6) kept << name;
  }
  // These are another drive's backup, an unrelated file, and a name with the right drive but no
  // date and time.
  const QStringList others{"440-262-20010101-080000.ovd", "notes.txt", "440-261-x.ovd"};
  for (const QString& name : others)
    QFile(QDir(backups()).filePath(name)).open(QIODevice::WriteOnly);

  ASSERT_TRUE(commands.readDrive());
  dialogs.answers = {Answer::Yes};
  commands.download();
  QStringList expected = kept + others;
  expected << QFileInfo(commands.lastBackup()).fileName();
  expected.sort();
  EXPECT_EQ(backupFiles(), expected);
  EXPECT_EQ(test::folderEntries(backups()).size(), expected.size());  // no temporary left
}

TEST(DriveBackup, NamesAndASecondBackupInTheSameSecond) {
  QTemporaryDir dir;
  const QDateTime when(QDate(2026, 1, 2), QTime(3, 4, 5));
  EXPECT_EQ(backupFileName(kSimDrive, when), "440-261-20260102-030405.ovd");
  SettingsImage image;
  image[kEntryCurrentKp] = 900;
  // Both saves are given the same fixed time, so the second must take the suffix "-2" rather than
  // replace the first. The differing gains, 900 and 901, show which content went into which file.
  const BackupResult first = saveBackup(dir.path(), kSimDrive, image, '.', when);
  image[kEntryCurrentKp] = 901;
  const BackupResult second = saveBackup(dir.path(), kSimDrive, image, '.', when);
  ASSERT_TRUE(first.ok && second.ok) << second.error.toStdString();
  EXPECT_EQ(QFileInfo(first.path).fileName(), "440-261-20260102-030405.ovd");
  EXPECT_EQ(QFileInfo(second.path).fileName(), "440-261-20260102-030405-2.ovd");
  EXPECT_EQ((*loadConfigFile(first.path, {}, '.').image)[kEntryCurrentKp], 900);
  EXPECT_EQ((*loadConfigFile(second.path, {}, '.').image)[kEntryCurrentKp], 901);
  {
    // While this object lives, a file cannot grow past 64 bytes, so the save fails with EFBIG. The
    // inner scope lifts the limit before the folder is checked.
    test::FileSizeLimit disk(64);
    const BackupResult full = saveBackup(dir.path(), kSimDrive, image, '.', when);
    EXPECT_FALSE(full.ok);
    EXPECT_EQ(full.error, qt_error_string(EFBIG));
  }
  // The failed third save must leave neither a backup nor a temporary file. The "-2" name is
  // listed first because '-' sorts before '.'.
  EXPECT_EQ(test::folderEntries(dir.path()),
            (QStringList{"440-261-20260102-030405-2.ovd", "440-261-20260102-030405.ovd"}));
}

TEST_F(ConfigurationSafety, RestoreBackupOpensTheBackupsFolder) {
  ASSERT_TRUE(commands.readDrive());
  const BackupResult saved = saveBackup(backups(), kSimDrive, state.image, '.');
  ASSERT_TRUE(saved.ok);
  dialogs.openNames = {saved.path};
  commands.restoreBackup();
  // The dialog was shown once, starting in the backups folder. From there the result is that of
  // Open: 44 writes, the same success text, and the backup as the current file.
  EXPECT_EQ(dialogs.folders, std::vector<QString>{backups()});
  EXPECT_EQ(writesSent(), 44);
  EXPECT_EQ(last().text, kOpenSucceededText);
  EXPECT_EQ(commands.file().currentFile, saved.path);
}

TEST_F(ConfigurationSafety, DownloadsQuestionListsWhatItWouldChange) {
  ASSERT_TRUE(commands.readDrive());
  state.image[kEntryVelocityHighKp] = 1234;
  state.image[kEntryPhaseResistance] = 2.5f;
  state.image[40] = 7;  // never written: no difference
  // No answer is scripted, so the dialog returns its default and nothing is written.
  commands.download();  // No
  ASSERT_EQ(dialogs.messages.size(), 1u);
  const Message& q = dialogs.messages[0];
  EXPECT_EQ(q.text, kDownloadQuestion);
  EXPECT_EQ(q.title, kDownloadQuestionTitle);
  EXPECT_EQ(q.buttons, MessageButtons::YesNo);
  EXPECT_EQ(q.defaultButton, Answer::No);
  // The register holds the resistance in hundredths, hence the division by 100 to get the value
  // shown. The changed entry 40 is not counted, which leaves 2 differences.
  EXPECT_EQ(q.detail.toStdString(),
            "2 settings differ:\n"
            "Velocity Loop High Speed Proportional Gain: drive 1500, new 1234\n"
            "Motor Phase Resistance: drive " +
                QString::number(drive.reg(0xF7) / 100.0).toStdString() + ", new 2.5");

  // Putting back the values as read removes the differences, but Download still asks its question.
  state.image = *state.imageAsRead;
  dialogs.messages.clear();
  commands.download();
  EXPECT_EQ(dialogs.messages.at(0).detail,
            "No setting differs from the drive's settings as last read.");
  EXPECT_EQ(writesSent(), 0);
}

TEST_F(ConfigurationSafety, OpenSaysTheSettingsAreNotStoredYet) {
  ASSERT_TRUE(commands.readDrive());
  dialogs.openNames = {fileWithGain(1234)};
  commands.openFile();
  ASSERT_EQ(last().text, kOpenSucceededText);
  EXPECT_EQ(last().detail,
            "44 settings written to the drive's working settings. Drive → Download to Drive "
            "stores them permanently.");
}

// With Verify after Download the store is followed by the read of all settings, at its own
// pace, and what the drive holds is compared with what was written.
TEST_F(ConfigurationSafety, VerifyAfterDownloadReadsBackAndNamesWhatDiffers) {
  ASSERT_TRUE(commands.readDrive());
  const int64_t readStart = clock.nowMs();
  // A second read is timed on the virtual clock, so the sum below need not repeat how a read is
  // paced.
  ASSERT_TRUE(commands.readDrive());
  const int64_t readTime = clock.nowMs() - readStart;
  commands.setVerifyAfterDownload(true);
  // With an empty folder name no backup question comes up, so one scripted Yes carries each
  // download through.
  commands.setBackupFolder({});

  state.image[kEntryVelocityHighKp] = 1234;
  dialogs.answers = {Answer::Yes};
  const size_t before = drive.requests().size();
  const int64_t start = clock.nowMs();
  commands.download();
  const int write = 8 + 52 + 50 + 52;
  // One write takes 162 ms, so the 44 take 7128. The 50 ms between writes occurs 43 times, 2150,
  // and the store takes 1662. That makes 10940 ms before the read-back begins.
  EXPECT_EQ(clock.nowMs() - start,
            44 * write + 43 * 50 + (8 + 52 + 1000 + 50 + 500 + 52) + readTime);
  EXPECT_EQ(drive.requests().size() - before, 44u + 1 + 44);
  EXPECT_EQ(last().text, kDownloadSucceededText);
  EXPECT_EQ(last().icon, MessageIcon::Information);
  EXPECT_EQ(last().detail, "Read back: all 44 settings match");
  // The read-back also replaces the settings as last read, so later comparisons start from 1234.
  EXPECT_EQ((*state.imageAsRead)[kEntryVelocityHighKp], 1234);

  // The simulated drive now keeps a value in the gain's register other than the one written, 1401
  // for 1400. The echo does not show this; the read-back does.
  drive.faults().misstoreRegister = 0x1F;
  state.image[kEntryVelocityHighKp] = 1400;
  dialogs.answers = {Answer::Yes};
  commands.download();
  EXPECT_EQ(last().text, kDownloadFailedText);
  EXPECT_EQ(last().icon, MessageIcon::Error);
  EXPECT_EQ(last().detail,
            "Read back: 1 setting differs:\n"
            "Velocity Loop High Speed Proportional Gain: written 1400, drive 1401");

  // Without the tick the download trusts the echoes.
  commands.setVerifyAfterDownload(false);
  // Answers are used up as questions are asked, so each download needs its own Yes. The misstore
  // fault is still set, yet success is reported because nothing is read back.
  dialogs.answers = {Answer::Yes};
  commands.download();
  EXPECT_EQ(last().text, kDownloadSucceededText);
  EXPECT_EQ(last().detail, "");
}

TEST_F(ConfigurationSafety, AReadBackThatFailsSaysTheSettingsWereStored) {
  ASSERT_TRUE(commands.readDrive());
  commands.setVerifyAfterDownload(true);
  state.image[kEntryVelocityHighKp] = 1234;
  // The drive falls silent after 55 requests, so the eleventh read of the read-back gets no reply.
  // By then the store is done, which is why 1234 is found in the stored register below.
  drive.faults().stopAfterRequests = 44 + 1 + 10;  // the writes, the store, ten reads
  dialogs.answers = {Answer::Yes};
  commands.download();
  EXPECT_EQ(last().text, kCommFailureText);
  EXPECT_TRUE(
      last().detail.startsWith("The drive stored the new settings, but reading them back "
                               "failed. Reading register "))
      << last().detail.toStdString();
  EXPECT_EQ(drive.storedReg(0x1F), 1234);
  // The download's question and the failure are the two messages; the backup succeeded and asked
  // nothing.
  EXPECT_EQ(dialogs.messages.size(), 2u);
}

TEST_F(ConfigurationSafety, CompareRefusesABrokenFileAsOpenDoes) {
  ASSERT_TRUE(commands.readDrive());
  const size_t requests = drive.requests().size();
  QFile broken(dir.filePath("broken.ovd"));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write("0& 900 \r\n1 60\r\n");
  broken.close();
  dialogs.openNames = {broken.fileName(), fileWithGain(1234)};
  EXPECT_FALSE(commands.chooseFileToCompare());
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, kOpenFailedText);
  EXPECT_EQ(dialogs.messages[0].detail, "Line 2 has no \"&\" between the key and the value.");

  const auto chosen = commands.chooseFileToCompare();
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->image[kEntryVelocityHighKp], 1234);
  // The drive's side of the comparison comes from the last read, which is why the request count
  // stays the same.
  EXPECT_EQ(chosen->drive[kEntryVelocityHighKp], 1500);
  EXPECT_EQ(drive.requests().size(), requests);  // nothing asked of the drive
  EXPECT_EQ(dialogs.messages.size(), 1u);
}

// Save As on a full disk: the tool's message with the reason, the old file as it was.
TEST_F(ConfigurationSafety, ASaveOnAFullDiskKeepsTheOldFile) {
  const QString path = dir.filePath("drive.ovd");
  ASSERT_TRUE(saveConfigFile(path, state.image, '.'));
  // The file's bytes are kept from before the failed save, so a truncated or partly written file
  // would show up as a difference.
  const QByteArray before = test::fileBytes(path);
  state.image[kEntryCurrentKp] = 4321;
  dialogs.saveNames = {path};
  dialogs.answers = {Answer::Yes};
  {
    test::FileSizeLimit disk(64);
    commands.saveAs();
  }
  EXPECT_EQ(last().text, kSaveFailedText);
  EXPECT_EQ(last().detail, path + ": " + qt_error_string(EFBIG));
  EXPECT_EQ(test::fileBytes(path), before);
  // The folder also holds the defaults file, so the check looks for a leftover temporary name
  // instead of comparing the whole listing.
  EXPECT_FALSE(test::folderEntries(dir.path()).join(' ').contains(".tmp"));
}

}  // namespace
}  // namespace kestrune
