// kestrune-cli through pseudo-terminals served by kd440-sim: the record with eight drives at once
// (every drive's line is whole, once, and says which drive, which file and its SHA-256, how the
// command ended and which settings differed), a diff that finds a difference, and a CSV on a
// full disk.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include "settings/config_file.h"
#include "tests/cli/cli_process.h"

namespace kestrune::cli {
namespace {

using test::CliBench;
using test::CliRun;

TEST(CliProcessRecord, EightDrivesAtOnceEachGetOneWholeLine) {
  CliBench bench;
  QStringList drives;
  for (int i = 0; i < 8; ++i) drives << bench.startDrive(QString("kd%1").arg(i));
  ASSERT_FALSE(drives.contains(QString()));
  // The factory defaults with the motor's pole pairs changed: every drive differs in one setting.
  const ConfigRead defaults = loadConfigFile(KESTRUNE_DEFAULT_INI, SettingsImage{}, QChar('.'));
  ASSERT_TRUE(defaults.image);
  SettingsImage image = *defaults.image;
  image[kEntryMotorPolePairs] = 2;
  ASSERT_TRUE(saveConfigFile(bench.path("line.ovd"), image, QChar('.')));
  QFile file(bench.path("line.ovd"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString sha = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
  QFile record(bench.path("record.jsonl"));
  ASSERT_TRUE(record.open(QIODevice::WriteOnly));
  record.write("{\"earlier\":true}\n");
  record.close();

  const CliRun r = bench.run(
      {"--ports", drives.join(','), "--json", "--record", "record.jsonl", "verify", "line.ovd"});
  EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
  ASSERT_EQ(r.outLines().size(), 8) << r.out.toStdString();
  for (const QString& line : r.outLines()) {
    const QJsonObject o = QJsonDocument::fromJson(line.toUtf8()).object();
    EXPECT_FALSE(o["ok"].toBool());
    EXPECT_EQ(o["differences"].toArray().size(), 1) << line.toStdString();
  }

  ASSERT_TRUE(record.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = record.readAll().split('\n');
  ASSERT_EQ(lines.size(), 1 + 8 + 1);
  EXPECT_EQ(lines.front(), "{\"earlier\":true}");
  EXPECT_EQ(lines.back(), "");
  QSet<QString> ports;
  for (qsizetype i = 1; i <= 8; ++i) {
    const QJsonObject o = QJsonDocument::fromJson(lines[i]).object();
    ASSERT_FALSE(o.isEmpty()) << "line " << i << " is not whole: " << lines[i].toStdString();
    ports.insert(o["port"].toString());
    EXPECT_EQ(o["drive_id"].toArray(), (QJsonArray{440, 261}));
    EXPECT_EQ(o["command"].toString(), "verify");
    EXPECT_EQ(o["file"].toString(), "line.ovd");
    EXPECT_EQ(o["sha256"].toString(), sha);
    EXPECT_EQ(o["result"].toString(), "failed");
    EXPECT_TRUE(o["error"].toString().contains("Motor Pole Pairs: drive 4, file 2"))
        << o["error"].toString().toStdString();
    const QJsonObject difference = o["differences"].toArray().at(0).toObject();
    EXPECT_EQ(difference["parameter"].toString(), "Motor Pole Pairs");
    EXPECT_EQ(difference["drive"].toDouble(), 4);
    EXPECT_EQ(difference["file"].toDouble(), 2);
    EXPECT_TRUE(o["time"].toString().endsWith('Z'));
  }
  EXPECT_EQ(ports, QSet<QString>(drives.begin(), drives.end()));
}

TEST(CliProcessRecord, ARefusedCommandIsRecordedAndAnUnwritableRecordRefused) {
  CliBench bench;
  const CliRun refused = bench.run(
      {"--ports", "/dev/kdA,/dev/kdB", "--record", "record.jsonl", "download", "missing.ovd"});
  EXPECT_EQ(refused.exitCode, 1);
  QFile record(bench.path("record.jsonl"));
  ASSERT_TRUE(record.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = record.readAll().split('\n');
  ASSERT_EQ(lines.size(), 3);
  const QJsonObject second = QJsonDocument::fromJson(lines[1]).object();
  EXPECT_EQ(second["port"].toString(), "/dev/kdB");
  EXPECT_EQ(second["result"].toString(), "failed");
  EXPECT_EQ(second["error"].toString(),
            "missing.ovd: cannot be opened: No such file or directory; no drive was touched");
  EXPECT_TRUE(second["drive_id"].isNull());

  const CliRun nowhere = bench.run({"--record", "missing/record.jsonl", "errors"});
  EXPECT_EQ(nowhere.exitCode, 1);
  EXPECT_TRUE(
      nowhere.err.startsWith("kestrune-cli: cannot write the record missing/record.jsonl: "))
      << nowhere.err.toStdString();
}

// The other ways a script learns that something is off: a diff exits with 1 and names the
// setting (also when quiet), and the simulated drive refuses a register it does not have.
TEST(CliProcessRecord, ADiffOfADriveThatKeptAnotherValue) {
  CliBench bench;
  const QString drive = bench.startDrive("kd440", {"--fault", "misstore=31"});
  ASSERT_FALSE(drive.isEmpty());
  ASSERT_TRUE(QFile::copy(KESTRUNE_DEFAULT_INI, bench.path("factory.ovd")));
  ASSERT_EQ(bench.run({"--port", drive, "write", "0x1F", "1500"}).exitCode, 0);
  const CliRun r = bench.run({"--port", drive, "--quiet", "diff", "factory.ovd"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "Velocity Loop High Speed Proportional Gain: drive 1501, file 1500\n");
  EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();

  kestrune::sim::test::SimProcess refused;
  EXPECT_FALSE(refused.start({bench.path("x").toStdString(), "--fault", "misstore=300"}, 2000));
  EXPECT_EQ(refused.waitExit(), 2);
}

// The capture's CSV on a disk that is full: the program says it cannot write the file, exits
// with 1, and the CSV that was there keeps every byte.
TEST(CliProcessRecord, ACsvOnAFullDiskIsReportedAndTheOldOneKept) {
  CliBench bench;
  const QString drive = bench.startDrive("kd440");
  ASSERT_FALSE(drive.isEmpty());
  QFile old(bench.path("capture.csv"));
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("time_ms,old\n");
  old.close();
  // Room for the serial port's lock file, not for 200 samples.
  bench.fileSizeLimit = 1024;
  const CliRun r = bench.run({"--port", drive, "capture", "--time", "100", "--csv", "capture.csv"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err.toStdString(),
            "kestrune-cli: " + drive.toStdString() +
                ": cannot write capture.csv: " + qt_error_string(EFBIG).toStdString() + "\n");
  ASSERT_TRUE(old.open(QIODevice::ReadOnly));
  EXPECT_EQ(old.readAll(), "time_ms,old\n");
  EXPECT_EQ(QDir(bench.dir.path()).entryList(QDir::Files | QDir::Hidden).filter("capture"),
            QStringList{"capture.csv"});
}

}  // namespace
}  // namespace kestrune::cli
