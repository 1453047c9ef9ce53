// Each kestrune-cli command against the simulated drive on the virtual clock: the requests it
// sends after the connect check, what it reports, and how it fails.
#include "cli/drive_session.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>
#include <cmath>

#include "link/registers.h"
#include "settings/config_file.h"
#include "settings/parameter_table.h"
#include "tests/cli/cli_on_sim.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/file_size_limit.h"

namespace kestrune::cli {
namespace {

using test::Request;

// Runs complete commands against a simulated drive and checks both sides: the requests the drive
// received and the PortResult the user would see. A Request is the function (3 reads, 6 writes),
// the register, and the count or value. commandRequests() leaves out the connect check that
// precedes a command, while rig.requests() includes it. Faults are set before the run, and their
// request counts include the connect check, which is why kConnectRequests is added. The CliTargets
// tests at the end need no drive and check how ports become devices and output files.
TEST_F(CliOnSim, ReadSendsOneRequestForAllRegisters) {
  cli::Request r = command(CommandKind::Read);
  r.reg = 31;
  r.count = 3;
  // The largest word must come back as 65535 in the text and the JSON, not as a negative number.
  rig.drive.setReg(33, 65535);
  const PortResult result = run(r);
  ASSERT_TRUE(result.ok) << result.error.toStdString();
  EXPECT_EQ(commandRequests(), (std::vector<Request>{{3, 31, 3}}));
  EXPECT_EQ(result.details,
            (QStringList{"31 (0x1F) = 1500", "32 (0x20) = 40", "33 (0x21) = 65535"}));
  EXPECT_EQ(result.json["values"].toArray(), (QJsonArray{1500, 40, 65535}));
  EXPECT_EQ(result.device, "/dev/ttyKD0");
  EXPECT_FALSE(rig.port.isOpen());  // the port is closed when the command ends
}

// A write carries the value in the third field of the request, where a read has its count.
TEST_F(CliOnSim, WriteSetsTheRegister) {
  cli::Request r = command(CommandKind::Write);
  r.reg = 31;
  r.value = 1234;
  const PortResult result = run(r);
  ASSERT_TRUE(result.ok) << result.error.toStdString();
  EXPECT_EQ(commandRequests(), (std::vector<Request>{{6, 31, 1234}}));
  EXPECT_EQ(rig.drive.reg(31), 1234);
  EXPECT_EQ(result.summary, "31 (0x1F) = 1234 written");
  EXPECT_LT(rig.clock.totalDelayed(), 1000);  // the connect check and one write
}

// Register 12 = 1 is the permanent store: it gets the store's long wait for the echo, once.
TEST_F(CliOnSim, WritingTheStoreCommandWaitsForTheDrive) {
  cli::Request r = command(CommandKind::Write);
  r.reg = 12;
  r.value = 1;
  const PortResult result = run(r);
  ASSERT_TRUE(result.ok) << result.error.toStdString();
  EXPECT_EQ(commandRequests(), (std::vector<Request>{{6, 12, 1}}));
  // A plain write stays under 1000 in the test above, so more than 1500 shows that the longer wait
  // was used. The single request in the list shows that the wait did not end in a repeat.
  EXPECT_GT(rig.clock.totalDelayed(), 1500);
  EXPECT_EQ(result.summary, "12 (0xC) = 1 written: the drive stored its settings permanently");
}

TEST_F(CliOnSim, ErrorsReadsTheTenEntriesAtOnce) {
  // 0x0201 has two bits set and gives two names. 0x8000 has no name, so it shows as "-" in the
  // details and, like the zero entries, is left out of the summary.
  rig.drive.setErrorHistory({0x0201, 0, 0, 0x0020, 0, 0, 0, 0, 0, 0x8000});
  const PortResult result = run(command(CommandKind::Errors));
  ASSERT_TRUE(result.ok) << result.error.toStdString();
  EXPECT_EQ(commandRequests(), (std::vector<Request>{{3, 16, 10}}));
  ASSERT_EQ(result.details.size(), 10);
  EXPECT_EQ(result.details[0], "entry 0: 0x0201  Over Current, EEprom  Error");
  EXPECT_EQ(result.details[3], "entry 3: 0x0020  Limit  Error");
  EXPECT_EQ(result.details[9], "entry 9: 0x8000  -");
  EXPECT_EQ(result.summary, "entry 0: Over Current, EEprom  Error; entry 3: Limit  Error");
}

TEST_F(CliOnSim, EraseErrorsErasesAllAndReadsBack) {
  const PortResult result = run(command(CommandKind::EraseErrors));
  ASSERT_TRUE(result.ok) << result.error.toStdString();
  // The order matters: the erase goes first, so the ten entries read after it show the history as
  // the drive holds it now.
  EXPECT_EQ(commandRequests(), (std::vector<Request>{{6, 16, 1}, {3, 16, 10}}));
  EXPECT_EQ(rig.drive.errorHistory(), FaultHistory{});
  EXPECT_EQ(result.summary, "fault history erased; now no faults recorded");
}

TEST_F(CliOnSim, DumpReadsAllSettingsIntoTheFile) {
  // The register holds hundredths, so the raw 300 must arrive in the file as 3.00.
  rig.drive.setReg(0xF7, 300);  // entry 30 = 3.00
  const QString file = path("dump.ovd");
  const PortResult result = run(command(CommandKind::Dump), file);
  ASSERT_TRUE(result.ok) << result.error.toStdString();
  std::vector<Request> expected;
  // A dump reads one register per request, in the order of readSteps(), which is what lets a
  // failure name its step and register.
  for (const ReadStep& s : readSteps()) expected.push_back({3, s.reg, 1});
  EXPECT_EQ(commandRequests(), expected);
  // Loading the file again checks the scaling, the formatting and the writing together. The base
  // image is an empty one, so the values compared below must come from the file.
  const ConfigRead back = loadConfigFile(file, SettingsImage{}, QChar('.'));
  ASSERT_TRUE(back.image);
  EXPECT_EQ((*back.image)[0], 800);
  EXPECT_EQ((*back.image)[2], 1500);
  EXPECT_EQ((*back.image)[30], 3.0f);
  EXPECT_EQ((*back.image)[22], rig.drive.reg(255));
  EXPECT_EQ(result.summary, "settings written to " + file);
  EXPECT_EQ(progress.snapshot("COM1").phase, Phase::Done);
  EXPECT_EQ(progress.snapshot("COM1").done, 44);
}

TEST_F(CliOnSim, DumpThatStopsHalfWayWritesNoFile) {
  // Nineteen steps are answered and the twentieth is not. The values already read must not end up
  // in a partial file that could later be loaded as a full set.
  rig.drive.faults().stopAfterRequests = kConnectRequests + 19;  // step 20, register 0x2F
  const QString file = path("dump.ovd");
  const PortResult result = run(command(CommandKind::Dump), file);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error,
            "reading the settings stopped at step 20 of 44, register 47 (0x2F): no reply after 12 "
            "attempts; no file written");
  EXPECT_FALSE(QFile::exists(file));
  EXPECT_EQ(progress.snapshot("COM1").phase, Phase::Failed);
}

TEST_F(CliOnSim, DownloadWritesTheFileAndStoresIt) {
  // The pairs are an image entry and its value, not a register: entry 2 goes to register 31, and
  // entry 34 to register 0xFB.
  const cli::Request r = fileRequest(CommandKind::Download, {{2, 1234}, {34, 0.00012f}});
  const PortResult result = run(r);
  ASSERT_TRUE(result.ok) << result.error.toStdString();
  const auto sent = commandRequests();
  // 44 settings and one store command. The index checks below rely on this size, so a mismatch
  // ends the test here.
  ASSERT_EQ(sent.size(), 45u);
  for (size_t i = 0; i < 44; ++i) {
    EXPECT_EQ(sent[i].function, 6);
    EXPECT_EQ(sent[i].address, parameter(writeOrder()[i]).reg) << i;
  }
  EXPECT_EQ(sent[2], (Request{6, 31, 1234}));
  EXPECT_EQ(sent[28], (Request{6, 0xFB, 12}));  // entry 34 x 100000
  EXPECT_EQ(sent[44], (Request{6, 12, 1}));     // the permanent store
  // storedReg() is the drive's permanent copy, reg() its working one. The store must come after
  // the last setting, or the permanent copy would miss the writes that follow it.
  EXPECT_EQ(rig.drive.storedReg(31), 1234);
  EXPECT_EQ(result.summary, r.file + " downloaded and stored permanently");
  EXPECT_TRUE(result.json["stored"].toBool());
}

TEST_F(CliOnSim, LoadWritesTheWorkingSettingsOnly) {
  const cli::Request r = fileRequest(CommandKind::Load, {{2, 1234}});
  const PortResult result = run(r);
  ASSERT_TRUE(result.ok) << result.error.toStdString();
  const auto sent = commandRequests();
  // One request fewer than a download: the settings go out, but the store command does not.
  EXPECT_EQ(sent.size(), 44u);
  EXPECT_EQ(rig.drive.reg(31), 1234);
  // The permanent copy keeps the 1500 it had before, although the working register now holds 1234.
  EXPECT_EQ(rig.drive.storedReg(31), 1500);
  EXPECT_EQ(rig.count(6, 12), 0);
}

TEST_F(CliOnSim, ResetWritesTheDefaultsAndStoresThem) {
  // A value other than the default, so that the 1500 checked below can only come from the reset.
  rig.drive.setReg(31, 999);
  cli::Request r = command(CommandKind::Reset);
  // The command names no file, so prepareRequest fills in the path of the defaults it was given.
  // An empty string means success.
  ASSERT_EQ(prepareRequest(r, KESTRUNE_DEFAULT_INI, QChar('.')), QString());
  EXPECT_EQ(r.file, KESTRUNE_DEFAULT_INI);
  const PortResult result = run(r);
  ASSERT_TRUE(result.ok) << result.error.toStdString();
  EXPECT_EQ(rig.drive.reg(31), 1500);
  EXPECT_EQ(rig.drive.storedReg(31), 1500);
  EXPECT_EQ(rig.count(6, 12), 1);
  EXPECT_EQ(result.summary,
            QString("reset to the factory defaults of %1 and stored").arg(KESTRUNE_DEFAULT_INI));
}

// Writes that give up are named, and nothing half-written is stored permanently.
TEST_F(CliOnSim, DownloadToADriveThatStopsAnsweringStoresNothing) {
  const cli::Request r = fileRequest(CommandKind::Download, {});
  // The first 42 writes are answered. Write 43, to register 245, is tried four times and
  // abandoned; register 246, the 44th, and the store command are then never sent.
  rig.drive.faults().stopAfterRequests = kConnectRequests + 42;
  const PortResult result = run(r);
  EXPECT_FALSE(result.ok);
  // The drive is gone at the 43rd write: the last one is not tried after it.
  EXPECT_EQ(result.error.toStdString(),
            "the drive stopped answering at write 43 of 44 (register 245 (0xF5)); the remaining "
            "write was not tried; nothing stored permanently");
  EXPECT_EQ(rig.count(6, 12), 0);
  EXPECT_EQ(rig.count(6, 245), 4);
  EXPECT_EQ(rig.count(6, 246), 0);
}

// The capture is a fixed sequence: read register 19, three writes, poll register 28, then read the
// samples. Register 19 is the value reported as encoder_resolution.
TEST_F(CliOnSim, CaptureArmsAwaitsReadsAndDecodes) {
  cli::Request r = command(CommandKind::Capture);
  r.traceTimeCode = 1;  // 100 ms
  const QString csv = path("capture.csv");
  const PortResult result = run(r, csv);
  ASSERT_TRUE(result.ok) << result.error.toStdString();
  const auto sent = commandRequests();
  // Four opening requests, at least one poll and twelve blocks make 17. Fewer would put the
  // indexes below out of range, so the test stops here.
  ASSERT_GE(sent.size(), 4u + 1 + 12);
  EXPECT_EQ(sent[0], (Request{3, 19, 1}));
  EXPECT_EQ(sent[1], (Request{6, 17, 145}));
  EXPECT_EQ(sent[2], (Request{6, 26, 1}));
  EXPECT_EQ(sent[3], (Request{6, 20, 200}));
  // The number of polls depends on how long the simulated capture takes, so the loop steps over
  // them all and the blocks are counted from where it ends.
  size_t i = 4;
  while (i < sent.size() && sent[i] == Request{3, 28, 1}) ++i;
  EXPECT_GT(i, 4u);
  ASSERT_EQ(sent.size() - i, 12u);
  // Twelve blocks of 50 words are 600 words, 200 samples for each of three channels. The blocks
  // must follow each other without a gap: the last starts at 256 + 50 * 11 = 806.
  for (int b = 0; b < 12; ++b) EXPECT_EQ(sent[i + b], (Request{3, 256 + 50 * b, 50}));

  QFile file(csv);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = file.readAll().split('\n');
  // The header, 200 samples and the empty piece that split() leaves after the final line break.
  ASSERT_EQ(lines.size(), 202);
  EXPECT_EQ(lines[0], "Time (ms),Current (A),Velocity (rpm),Position Error (pulses)");
  EXPECT_TRUE(lines[200].startsWith("99.5,"));
  // The first sample's current, as the drive recorded it: to the CSV's 0.1 mA, which still
  // tells every count of the capture word (1/1.024 mA) from its neighbours.
  const double amps = lines[1].split(',')[1].toDouble();
  // The current samples start at word 400 of the drive's buffer. The tolerance is half of the
  // CSV's last digit, 0.05 mA.
  EXPECT_NEAR(amps, rig.drive.buffer()[400] / 1.024 / 1000, 0.00005);
  // Going back from the rounded figure must give the exact count. The rounding is off by at most
  // 0.05 mA, or about 0.05 counts, far below the half count that would change the result.
  EXPECT_EQ(std::lround(amps * 1000 * 1.024), rig.drive.buffer()[400]);
  EXPECT_EQ(result.summary, "capture of 100 ms (200 samples, 0.5 ms apart) written to " + csv);
  EXPECT_EQ(result.json["encoder_resolution"].toDouble(), rig.drive.reg(19));
}

TEST_F(CliOnSim, CaptureWithoutAFilePrintsTheSamples) {
  cli::Request r = command(CommandKind::Capture);
  // Twice the time with the same 200 samples, so they are 1 ms apart instead of 0.5 ms.
  r.traceTimeCode = 2;
  const PortResult result = run(r);
  ASSERT_TRUE(result.ok) << result.error.toStdString();
  // The header line and one line per sample. With no file to write, the samples go into the
  // details and the JSON instead.
  ASSERT_EQ(result.details.size(), 201);
  EXPECT_EQ(result.details[0], "Time (ms),Current (A),Velocity (rpm),Position Error (pulses)");
  EXPECT_TRUE(result.summary.startsWith("capture of 200 ms (200 samples, 1 ms apart): current "));
  EXPECT_EQ(result.json["samples"].toObject()["velocity_rpm"].toArray().size(), 200);
}

// A disk that fills up while the capture's CSV or a dump is written: the command fails with its
// "cannot write" message, the file that was there keeps every byte, no temporary is left.
TEST_F(CliOnSim, AFullDiskLeavesTheOldOutputFileAndSaysSo) {
  const struct {
    CommandKind kind;
    const char* file;
  } cases[] = {{CommandKind::Capture, "capture.csv"}, {CommandKind::Dump, "dump.ovd"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const QString file = path(c.file);
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old,lines\n");
    old.close();
    cli::Request r = command(c.kind);
    // Used by the capture row; a dump takes no trace time.
    r.traceTimeCode = 1;
    PortResult result;
    {
      // The limit holds only inside these braces. It must be lifted before the checks, and before
      // the next row writes its own old file.
      test::FileSizeLimit disk(32);
      result = run(r, file);
    }
    EXPECT_FALSE(result.ok);
    // The reason is taken from the system's text for EFBIG, since its wording is not the same on
    // every platform.
    EXPECT_EQ(result.error, "cannot write " + file + ": " + qt_error_string(EFBIG));
    EXPECT_EQ(test::fileBytes(file), "old,lines\n");
    EXPECT_EQ(test::folderEntries(dir.path()), QStringList{c.file});
    // The folder listing above expects a single file, so this row's file has to go before the next
    // row runs.
    QFile::remove(file);
  }
}

TEST_F(CliOnSim, ASilentDriveFailsTheConnectCheck) {
  rig.drive.faults().silent = true;
  const PortResult result = run(command(CommandKind::Errors));
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error.toStdString(),
            "no drive answers on /dev/ttyKD0 (station 1, 38400 baud): register 253 (0xFD) gave "
            "no reply; check the cable and the port");
  // The first identification register, read three times, drew nothing: the command itself
  // never went out.
  EXPECT_EQ(rig.requests(), (std::vector<Request>(3, {3, 253, 1})));
  EXPECT_FALSE(rig.port.isOpen());
}

TEST_F(CliOnSim, ADriveThatStopsAfterTheConnectCheckNamesTheRegister) {
  // The connect check is answered in full and the first request of the command is not. A read
  // command gives up after four attempts, where a step of a dump takes twelve.
  rig.drive.faults().stopAfterRequests = kConnectRequests;
  cli::Request r = command(CommandKind::Read);
  r.reg = 0x1F;
  const PortResult result = run(r);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error, "reading register 31 (0x1F): no reply after 4 attempts");
  EXPECT_EQ(rig.count(3, 31), 4);
}

// A read and a write the drive refuses keep their four attempts; the message is the drive's
// reason, not a line fault.
TEST_F(CliOnSim, ARefusedReadOrWriteSaysWhatTheDriveSaid) {
  cli::Request read = command(CommandKind::Read);
  read.reg = 880;
  // The request covers registers 880 to 929, and the message names the first one.
  read.count = 50;
  PortResult result = run(read);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error.toStdString(),
            "the drive refused register 880 (0x370): illegal data address (exception 2)");
  EXPECT_EQ(rig.count(3, 880), 4);
  cli::Request write = command(CommandKind::Write);
  write.reg = 900;
  write.value = 1;
  result = run(write);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error.toStdString(),
            "the drive refused register 900 (0x384): illegal data address (exception 2)");
  EXPECT_EQ(rig.count(6, 900), 4);
}

// A device that refuses the identification is not taken for a missing one.
TEST_F(CliOnSim, ADeviceThatRefusesTheConnectCheckIsNoMissingDrive) {
  // Each request gets exception 1 as its reply. An answer of any kind proves that something is
  // connected, so the check ends after one request instead of the three that silence takes.
  rig.drive.faults().refuseWith = 1;
  const PortResult result = run(command(CommandKind::Errors));
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error.toStdString(),
            "the drive on /dev/ttyKD0 (station 1, 38400 baud) answers, but not as a KD440 does: "
            "the drive refused register 253 (0xFD): illegal function (exception 1)");
  EXPECT_EQ(rig.requests(), (std::vector<Request>{{3, 253, 1}}));
}

// A line whose other end goes away (a USB adapter pulled) once the given number of requests
// has gone out: the port closes itself, as the real one does.
class UnpluggedPort final : public SerialPort {
 public:
  // A read or single write request in Modbus RTU is 8 bytes: station, function, two for the
  // register, two for the count or value and two for the checksum. Requests of other lengths would
  // make this count wrong.
  UnpluggedPort(SerialPort& inner, int requests) : inner_(inner), bytesLeft_(8 * requests) {}
  bool open(const QString& d, int baud, QString* e) override { return inner_.open(d, baud, e); }
  void close() override { inner_.close(); }
  bool isOpen() const override { return inner_.isOpen(); }
  int bytesAvailable() override { return inner_.bytesAvailable(); }
  std::vector<uint8_t> readAll() override { return inner_.readAll(); }
  void writeByte(uint8_t byte) override {
    inner_.writeByte(byte);
    // The byte is passed on before the port closes, so the last request still goes out whole and
    // only its reply is lost.
    if (--bytesLeft_ == 0) inner_.close();
  }
  void clear() override { inner_.clear(); }

 private:
  // Not owned: the wrapped port must outlive this object.
  SerialPort& inner_;
  int bytesLeft_;
};

TEST_F(CliOnSim, ALineThatGoesAwayMidCommandIsSaidSo) {
  // The line closes with the last byte of the first request after the connect check, so the drive
  // has been found and the command is waiting for its reply.
  UnpluggedPort port(rig.port, kConnectRequests + 1);
  const PortTarget target{"COM1", QString("/dev/ttyKD0"), {}};
  // runOnDrive is called directly here so that the wrapper can take the place of the rig's own
  // port.
  const PortResult result =
      runOnDrive(port, rig.clock, target, command(CommandKind::Errors), progress, QChar('.'));
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error.toStdString(),
            "reading the fault history, registers 16 (0x10) to 25 (0x19): no reply: the line went "
            "away");
  EXPECT_EQ(rig.count(3, 16), 1);  // a closed line is not retried
}

TEST_F(CliOnSim, APortThatCannotOpenOrIsNotConfigured) {
  rig.port.setMissing("/dev/ttyKD0");
  PortResult result = run(command(CommandKind::Errors));
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error, "cannot open /dev/ttyKD0: No such file or directory");

  // A target without a device fails with a message about the name, before a port is opened.
  const PortTarget nowhere{"COM3", std::nullopt, {}};
  result = runOnDrive(rig.port, rig.clock, nowhere, command(CommandKind::Errors), progress, '.');
  EXPECT_FALSE(result.ok);
  EXPECT_TRUE(result.error.startsWith("no serial device behind COM3"))
      << result.error.toStdString();
  // Covers both runs above: not one byte was sent in either.
  EXPECT_TRUE(rig.port.written().empty());
}

TEST_F(CliOnSim, ARefusedFileSaysWhichLineAndWhy) {
  const ConfigRead defaults = loadConfigFile(KESTRUNE_DEFAULT_INI, SettingsImage{}, QChar('.'));
  ASSERT_TRUE(defaults.image);
  const QByteArray good = formatConfig(*defaults.image, QChar('.'));
  QList<QByteArray> lines = good.split('\n');
  auto withLine = [&](int n, const QByteArray& text) {
    QList<QByteArray> l = lines;
    l[n] = text + '\r';
    return l.join('\n');
  };
  const struct {
    QByteArray content;
    QString says;
  } cases[] = {
      {good.left(good.indexOf("\r\n3A&")), "line 49: the file ends there"},
      {withLine(2, "1F 1500"), "line 3 (\"1F 1500\"): no \"&\" between the key and the value"},
      {withLine(2, "1F& abc"), "line 3 (\"1F& abc\"): the value is not a number"},
      {withLine(30, "F7& 700"),
       "line 31 (\"F7& 700\"): \"Motor Phase Resistance\" does not fit register 247 (0xF7)"},
      {QByteArray("\xFF\xFE") +
           QByteArray(reinterpret_cast<const char*>(QString::fromLatin1(good).utf16()),
                      good.size() * 2),
       "line 1: the file holds a zero byte; it is not plain text (it may be saved as UTF-16)"},
  };
  for (const auto& c : cases) {
    QFile f(path("bad.ovd"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(c.content);
    f.close();
    cli::Request r = command(CommandKind::Download);
    r.file = f.fileName();
    const QString error = prepareRequest(r, {}, QChar('.'));
    EXPECT_TRUE(error.startsWith(f.fileName() + " ")) << error.toStdString();
    EXPECT_TRUE(error.contains(c.says)) << error.toStdString();
    EXPECT_FALSE(r.image);
  }
  // A file that cannot be read says why, in the system's words.
  cli::Request missing = command(CommandKind::Load);
  missing.file = path("missing.ovd");
  EXPECT_EQ(prepareRequest(missing, {}, QChar('.')),
            missing.file + ": cannot be opened: No such file or directory");
  ASSERT_TRUE(QDir().mkpath(path("folder.ovd")));
  cli::Request folder = command(CommandKind::Load);
  folder.file = path("folder.ovd");
  EXPECT_EQ(prepareRequest(folder, {}, QChar('.')),
            folder.file + ": cannot be opened: Is a directory");
  cli::Request reset = command(CommandKind::Reset);
  EXPECT_EQ(prepareRequest(reset, path("default.ini"), QChar('.')),
            "the factory defaults are broken: " + path("default.ini") +
                ": cannot be opened: No such file or directory");
  // Commands that read no file are left alone.
  cli::Request read = command(CommandKind::Read);
  EXPECT_EQ(prepareRequest(read, path("default.ini"), QChar('.')), QString());
}

// Only COM names are looked up; a path is already the device. The targets stay in the order of the
// ports, so t[i] belongs to o.ports[i].
TEST(CliTargets, ComNamesGoThroughThePreferencesAndPathsAsTheyAre) {
  test::FakeAppSettings settings;
  settings.ports[2] = "/tmp/kd440-b";
  Options o;
  o.ports = {"COM1", "COM2", "/dev/ttyUSB3", "COM5"};
  o.request.kind = CommandKind::Dump;
  o.request.file = "line.ovd";
  // The system devices are passed out of order on purpose: COM1 must still get ttyS0.
  const auto t = resolveTargets(o, settings, {"/dev/ttyS1", "/dev/ttyS0"});
  ASSERT_EQ(t.size(), 4u);
  EXPECT_EQ(t[0].device, QString("/dev/ttyS0"));  // the first system device in name order
  EXPECT_EQ(t[1].device, QString("/tmp/kd440-b"));
  EXPECT_EQ(t[2].device, QString("/dev/ttyUSB3"));
  // A name with no device behind it stays in the list with an empty device, so that its own port
  // can report the failure.
  EXPECT_FALSE(t[3].device);
  EXPECT_EQ(t[0].outputFile, "line-COM1.ovd");
  EXPECT_EQ(t[2].outputFile, "line-ttyUSB3.ovd");

  o.ports = {"COM2"};
  EXPECT_EQ(resolveTargets(o, settings, {})[0].outputFile, "line.ovd");
  o.request.kind = CommandKind::Read;
  // The request still holds line.ovd from above, but a read writes no file, so the target gets
  // none.
  EXPECT_TRUE(resolveTargets(o, settings, {})[0].outputFile.isEmpty());
}

TEST(CliTargets, TwoPortsOnOneDeviceAreRefused) {
  QTemporaryDir dir;
  const QString device = QDir(dir.path()).filePath("kd440");
  const QString link = QDir(dir.path()).filePath("link");
  // Opening for writing creates the file. It has to exist, because Qt resolves a link to a
  // canonical path only when its target is there.
  QFile(device).open(QIODevice::WriteOnly);
  ASSERT_TRUE(QFile::link(device, link));
  const PortTarget a{"COM1", device, {}}, b{"COM2", link, {}}, c{"COM3", QString("/dev/x"), {}};
  const PortTarget none{"COM4", std::nullopt, {}};
  // Two targets without a device do not count as the same device.
  EXPECT_EQ(checkDistinctDevices({a, c, none, none}), QString());
  // The paths differ as text and match only once the link is resolved. COM3 stands between the
  // two, so comparing neighbours would not be enough.
  EXPECT_EQ(checkDistinctDevices({a, c, b}),
            "COM1 and COM2 are the same device, " + QFileInfo(device).canonicalFilePath());
  EXPECT_EQ(checkDistinctDevices({c, c}), "COM3 and COM3 are the same device, /dev/x");
}

TEST(CliTargets, OutputFilesNeedAFolderToGoTo) {
  QTemporaryDir dir;
  const QString here = QDir(dir.path()).filePath("line-COM1.ovd");
  const QString nowhere = QDir(dir.path()).filePath("missing/line-COM2.ovd");
  EXPECT_EQ(checkOutputFolders({{"COM1", QString("/dev/a"), here}, {"COM3", std::nullopt, {}}}),
            QString());
  EXPECT_EQ(
      checkOutputFolders({{"COM1", QString("/dev/a"), here}, {"COM2", QString("/dev/b"), nowhere}}),
      "cannot write " + nowhere + ": the folder " + QDir(dir.path()).filePath("missing") +
          " does not exist or is not writable");
  // A file made read-only is not replaced: refused before a drive is read, not after.
  const QString kept = QDir(dir.path()).filePath("kept.ovd");
  QFile file(kept);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  ASSERT_TRUE(file.setPermissions(QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
  EXPECT_EQ(checkOutputFolders({{"COM1", QString("/dev/a"), kept}}),
            "cannot write " + kept + ": the file is read-only");
}

}  // namespace
}  // namespace kestrune::cli
