// kestrune-cli's read-back against a kd440-sim that keeps another value than written for one
// register: the failure a script sees, with its message and exit status.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "settings/config_file.h"
#include "tests/cli/cli_process.h"

namespace kestrune::cli {
namespace {

using test::CliBench;
using test::CliRun;

TEST(CliProcessVerify, ADriveThatKeepsAnotherValueFailsTheReadBack) {
  CliBench bench;
  const QString drive = bench.startDrive("kd440", {"--fault", "misstore=0x1F"});
  ASSERT_FALSE(drive.isEmpty());
  const ConfigRead defaults = loadConfigFile(KESTRUNE_DEFAULT_INI, SettingsImage{}, QChar('.'));
  ASSERT_TRUE(defaults.image);
  SettingsImage image = *defaults.image;
  image[kEntryVelocityHighKp] = 1234;
  ASSERT_TRUE(saveConfigFile(bench.path("new.ovd"), image, QChar('.')));

  const CliRun r = bench.run({"--port", drive, "load", "--verify", "--no-backup", "new.ovd"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err.toStdString(),
            "kestrune-cli: " + drive.toStdString() +
                ": new.ovd written to the drive's working settings (not stored), but read back 1 "
                "setting differs from new.ovd: Velocity Loop High Speed Proportional Gain: drive "
                "1235, file 1234\n");
  EXPECT_TRUE(r.out.isEmpty());
  EXPECT_FALSE(QDir(bench.backupFolder()).exists());  // --no-backup
}

}  // namespace
}  // namespace kestrune::cli
