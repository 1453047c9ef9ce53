// The long commands of kestrune-cli through pseudo-terminals, run side by side to keep the suite
// quick: a dump from two drives at once (one file per port) while a third drive takes a
// download, backed up first, and stores it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "settings/config_file.h"
#include "tests/cli/cli_process.h"

namespace kestrune::cli {
namespace {

using test::CliBench;
using test::CliRun;

TEST(CliProcessLong, DumpFromTwoDrivesWhileAThirdTakesADownload) {
  CliBench bench;
  const QString a = bench.startDrive("kdA");
  const QString b = bench.startDrive("kdB");
  const QString c = bench.startDrive("kdC");
  ASSERT_FALSE(a.isEmpty() || b.isEmpty() || c.isEmpty());
  // What the third drive gets: the factory defaults with one gain changed.
  const ConfigRead defaults = loadConfigFile(KESTRUNE_DEFAULT_INI, SettingsImage{}, QChar('.'));
  ASSERT_TRUE(defaults.image);
  SettingsImage image = *defaults.image;
  image[2] = 1777;  // register 0x1F
  ASSERT_TRUE(saveConfigFile(bench.path("new.ovd"), image, QChar('.')));

  auto dump = bench.start({"--port", a, "--port", b, "dump", "line.ovd"});
  auto download = bench.start({"--port", c, "download", "new.ovd"});
  const CliRun dumped = CliBench::finish(*dump);
  const CliRun downloaded = CliBench::finish(*download);

  EXPECT_EQ(dumped.exitCode, 0) << dumped.err.toStdString();
  EXPECT_EQ(dumped.outLines(), (QStringList{a + ": settings written to line-kdA.ovd",
                                            b + ": settings written to line-kdB.ovd"}));
  for (const char* name : {"line-kdA.ovd", "line-kdB.ovd"}) {
    const ConfigRead back = loadConfigFile(bench.path(name), SettingsImage{}, QChar('.'));
    ASSERT_TRUE(back.image) << name;
    // A fresh simulated drive holds the factory defaults.
    for (int n = 0; n < kParameterCount; ++n) {
      if (n == 40) continue;  // the read of all settings leaves it 0
      EXPECT_EQ((*back.image)[n], (*defaults.image)[n]) << name << " entry " << n;
    }
  }
  EXPECT_FALSE(QFile::exists(bench.path("line.ovd")));

  EXPECT_EQ(downloaded.exitCode, 0) << downloaded.err.toStdString();
  // The download first backed up what the drive held: the factory defaults.
  const QString backups = bench.backupFolder();
  const QRegularExpression line("^new\\.ovd downloaded and stored permanently; backup: " +
                                QRegularExpression::escape(backups) +
                                "/(440-261-\\d{8}-\\d{6}\\.ovd)\n$");
  const auto named = line.match(downloaded.out);
  ASSERT_TRUE(named.hasMatch()) << downloaded.out.toStdString();
  EXPECT_EQ(QDir(backups).entryList(QDir::Files), QStringList{named.captured(1)});
  const ConfigRead backup =
      loadConfigFile(QDir(backups).filePath(named.captured(1)), SettingsImage{}, QChar('.'));
  ASSERT_TRUE(backup.image);
  EXPECT_EQ((*backup.image)[2], (*defaults.image)[2]);
  const CliRun read = bench.run({"--port", c, "read", "0x1F"});
  EXPECT_EQ(read.out, "31 (0x1F) = 1777\n") << read.err.toStdString();
}

}  // namespace
}  // namespace kestrune::cli
