// Where the tool finds its factory defaults: next to the executable in the build tree, in the
// data folder beside bin once installed.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "session/startup.h"

namespace kestrune {
namespace {

class ProgramFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(QDir(root.path()).mkpath("bin"));
  }
  QString bin() const { return root.filePath("bin"); }
  QString installedData() const {
    return QDir::cleanPath(QDir(bin()).filePath(KESTRUNE_DATA_FROM_BIN));
  }
  static void put(const QString& folder) {
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile f(QDir(folder).filePath("default.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  QTemporaryDir root;
};

TEST_F(ProgramFolder, InstalledDataFolderLiesBesideBin) {
  EXPECT_EQ(installedData(), root.filePath("share/kestrune"));
}

TEST_F(ProgramFolder, BesideTheExecutableFirst) {
  put(bin());
  put(installedData());
  EXPECT_EQ(programDataFolder(bin(), "default.ini"), bin());
}

TEST_F(ProgramFolder, InstalledDataFolderWhenNotBesideTheExecutable) {
  put(installedData());
  EXPECT_EQ(programDataFolder(bin(), "default.ini"), installedData());
}

TEST_F(ProgramFolder, ExecutableFolderWhenNeitherHoldsTheFile) {
  // A folder of that name is not the file.
  ASSERT_TRUE(QDir().mkpath(QDir(installedData()).filePath("default.ini")));
  EXPECT_EQ(programDataFolder(bin(), "default.ini"), bin());
}

}  // namespace
}  // namespace kestrune
