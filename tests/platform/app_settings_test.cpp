// What the tool remembers between runs: the preferences file and the file dialogs that open in
// the folder used last.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include "platform/qt_app_settings.h"
#include "platform/remembering_dialogs.h"
#include "tests/support/fake_dialogs.h"

namespace kestrune {
namespace {

// Each test gets a preferences folder of its own, as a fresh user would.
class PreferencesFile : public ::testing::Test {
 protected:
  // QSettings::setPath affects objects created later, so the tests create their QtAppSettings in
  // the body, after this has run. The path holds for the whole process until the next test's
  // set-up changes it.
  void SetUp() override {
    ASSERT_TRUE(home.isValid());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home.path());
  }
  // Reads the file directly instead of through QSettings. A missing file gives an empty text, so a
  // check for some content fails without further handling.
  QString fileText() const {
    QFile f(home.filePath("Orvane/Kestrune.ini"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
  }
  // Replaces the whole file, since WriteOnly truncates it. A failed ASSERT leaves this helper but
  // not the test that called it.
  void write(const QString& text) const {
    ASSERT_TRUE(QDir(home.path()).mkpath("Orvane"));
    QFile f(home.filePath("Orvane/Kestrune.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
  }
  // The folder is deleted with the fixture, preferences file included.
  QTemporaryDir home;
};

// A port never chosen is an empty optional, while a folder never chosen is an empty string, which
// callers can hand on as "no folder".
TEST_F(PreferencesFile, NothingRememberedOnAFreshStart) {
  QtAppSettings settings;
  EXPECT_EQ(settings.lastPort(), std::nullopt);
  EXPECT_EQ(settings.recentFolder(RecentFolder::Configuration), "");
  EXPECT_EQ(settings.recentFolder(RecentFolder::PlotExport), "");
}

TEST_F(PreferencesFile, PortAndFoldersSurviveTheRunBesideThePortNames) {
  // A section that the setters below do not touch; it has to survive their writing to the same
  // file.
  write("[Ports]\nCOM1=/tmp/kd440\n");
  {
    QtAppSettings settings;
    settings.setLastPort(7);
    settings.setRecentFolder(RecentFolder::Configuration, "/home/engineer/drives");
    settings.setRecentFolder(RecentFolder::PlotExport, "/home/engineer/plots");
  }
  // Written at once: a run that ends abruptly still remembers.
  EXPECT_TRUE(fileText().contains("Port=7")) << fileText().toStdString();
  // A new object stands for the next run, so what it returns must come from the stored preferences
  // and not from a member of the first one.
  QtAppSettings next;
  EXPECT_EQ(next.lastPort(), 7);
  EXPECT_EQ(next.recentFolder(RecentFolder::Configuration), "/home/engineer/drives");
  EXPECT_EQ(next.recentFolder(RecentFolder::PlotExport), "/home/engineer/plots");
  // Port number 1 is looked up under the key COM1 of the section written at the start.
  EXPECT_EQ(next.portPath(1), "/tmp/kd440");
}

TEST_F(PreferencesFile, AHandEditedPortOutsideTheListIsNoPort) {
  // 0 and 13 lie just outside the accepted range of 1 to 12; the last two values are not numbers
  // at all.
  for (const char* value : {"0", "13", "-1", "COM3", ""}) {
    write(QString("[Recent]\nPort=%1\n").arg(value));
    QtAppSettings settings;
    EXPECT_EQ(settings.lastPort(), std::nullopt) << value;
  }
  write("[Recent]\nPort=12\n");
  // The upper end itself is still a port, which catches a bound that is off by one.
  EXPECT_EQ(QtAppSettings().lastPort(), 12);
}

// Each call uses a fresh temporary object, so the flag has to pass through the stored preferences
// between setting and reading.
TEST_F(PreferencesFile, VerifyAfterDownloadIsRememberedAndOffAtFirst) {
  EXPECT_FALSE(QtAppSettings().verifyAfterDownload());
  QtAppSettings().setVerifyAfterDownload(true);
  EXPECT_TRUE(fileText().contains("VerifyAfterDownload=true")) << fileText().toStdString();
  EXPECT_TRUE(QtAppSettings().verifyAfterDownload());
  QtAppSettings().setVerifyAfterDownload(false);
  EXPECT_FALSE(QtAppSettings().verifyAfterDownload());
}

// The backups follow the XDG data folder; a relative one does not count, as the XDG rules say.
TEST_F(PreferencesFile, BackupsGoUnderTheDataFolderOfTheUser) {
  const QByteArray saved = qgetenv("XDG_DATA_HOME");
  // qgetenv returns empty bytes both for an unset variable and for an empty one. This flag tells
  // them apart, so the end of the test can restore the right one.
  const bool had = qEnvironmentVariableIsSet("XDG_DATA_HOME");
  qputenv("XDG_DATA_HOME", "/srv/engineer/data");
  EXPECT_EQ(defaultBackupFolder(), "/srv/engineer/data/kestrune/backups");
  // The settings object and the free function must agree on the folder.
  EXPECT_EQ(QtAppSettings().backupFolder(), "/srv/engineer/data/kestrune/backups");
  // An empty value and a relative one are both treated as if the variable were unset, which leads
  // to the folder under the home directory.
  for (const char* ignored : {"", "relative/data"}) {
    qputenv("XDG_DATA_HOME", ignored);
    EXPECT_EQ(defaultBackupFolder(), QDir::homePath() + "/.local/share/kestrune/backups");
  }
  // The environment belongs to the whole process, so later tests would see the changed folder. The
  // checks above are EXPECTs, which do not return, so this is reached even when one fails.
  if (had)
    qputenv("XDG_DATA_HOME", saved);
  else
    qunsetenv("XDG_DATA_HOME");
  EXPECT_EQ(test::FakeAppSettings().backupFolder(), "");  // a test's preferences make none
}

TEST(RememberingDialogs, AFolderOfItsOwnIsOpenedAndNotRemembered) {
  test::FakeDialogs dialogs;
  test::FakeAppSettings settings;
  settings.setRecentFolder(RecentFolder::Configuration, "/data/drives");
  RememberingDialogs config(dialogs, settings, RecentFolder::Configuration);
  // The fake hands these out in order, one for each open dialog.
  dialogs.openNames = {"/backups/440-261-20260102-030405.ovd", "/data/drives/a.ovd"};
  EXPECT_EQ(config.openFileNameIn("*.ovd", "/backups"), "/backups/440-261-20260102-030405.ovd");
  // An empty folder argument falls back to the remembered one, hence the second entry in the list
  // of folders below.
  EXPECT_EQ(config.openFileNameIn("*.ovd", ""), "/data/drives/a.ovd");
  EXPECT_EQ(dialogs.folders, (std::vector<QString>{"/backups", "/data/drives"}));
  // Had the pick from /backups been remembered, the second dialog would have opened there.
  EXPECT_EQ(settings.recentFolder(RecentFolder::Configuration), "/data/drives");
}

// Both wrappers share one set of dialogs and one settings object and differ just in their kind of
// folder, so a mix-up between kinds would show in the folders recorded.
TEST(RememberingDialogs, OpenInTheFolderOfTheLastFileOfTheirKind) {
  test::FakeDialogs dialogs;
  test::FakeAppSettings settings;
  RememberingDialogs config(dialogs, settings, RecentFolder::Configuration);
  RememberingDialogs plots(dialogs, settings, RecentFolder::PlotExport);

  dialogs.openNames = {"/data/drives/axis1.ovd", std::nullopt, "/data/other/axis2.ovd"};
  dialogs.saveNames = {"/data/plots/scope.png"};
  EXPECT_EQ(config.openFileName("*.ovd"), "/data/drives/axis1.ovd");
  EXPECT_EQ(config.openFileName("*.ovd"), std::nullopt);  // cancelled: the folder stays
  EXPECT_EQ(plots.saveFileName("*.png"), "/data/plots/scope.png");
  EXPECT_EQ(config.openFileName("*.ovd"), "/data/other/axis2.ovd");

  // In call order: nothing remembered yet, the folder of axis1, nothing yet for plots, and again
  // the folder of axis1, because the cancelled dialog changed nothing.
  const std::vector<QString> openedIn{"", "/data/drives", "", "/data/drives"};
  EXPECT_EQ(dialogs.folders, openedIn);
  EXPECT_EQ(dialogs.filters.at(2), "*.png");
  // The third configuration file came from another folder, and that one now counts.
  EXPECT_EQ(settings.recentFolder(RecentFolder::Configuration), "/data/other");
  EXPECT_EQ(settings.recentFolder(RecentFolder::PlotExport), "/data/plots");
}

// An export proposes its file name in the folder of the last export.
TEST(RememberingDialogs, AProposedNameIsOfferedInTheFolderUsedLast) {
  test::FakeDialogs dialogs;
  test::FakeAppSettings settings;
  RememberingDialogs plots(dialogs, settings, RecentFolder::PlotExport);
  // The user saves under a name other than the proposed one; what is remembered is its folder, not
  // the name.
  dialogs.saveNames = {"/data/plots/mine.png", std::nullopt};
  EXPECT_EQ(plots.saveFileNameProposing("*.png", "scope-2026-12-18-1902.png"),
            "/data/plots/mine.png");
  EXPECT_EQ(plots.saveFileNameProposing("*.png", "scope-2026-12-18-1903.png"), std::nullopt);
  // With no folder known the bare name is proposed; after the first save the same kind of name
  // gets /data/plots in front.
  EXPECT_EQ(dialogs.proposedNames, (std::vector<QString>{"scope-2026-12-18-1902.png",
                                                         "/data/plots/scope-2026-12-18-1903.png"}));
  EXPECT_EQ(settings.recentFolder(RecentFolder::PlotExport), "/data/plots");
}

TEST(RememberingDialogs, MessagesColoursAndLinksPassThrough) {
  test::FakeDialogs dialogs;
  test::FakeAppSettings settings;
  RememberingDialogs config(dialogs, settings, RecentFolder::Configuration);
  dialogs.answers = {Answer::Yes};
  // The default button is No and the scripted answer is Yes, so a wrapper that returned the
  // default would be caught.
  EXPECT_EQ(config.message({"Sure?", MessageIcon::Warning, "T", MessageButtons::YesNo, Answer::No}),
            Answer::Yes);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, "Sure?");
  dialogs.colours = {QColor(1, 2, 3)};
  EXPECT_EQ(config.chooseColour(Qt::red), QColor(1, 2, 3));
  config.openUrl("https://x.example/manual.pdf");
  EXPECT_EQ(dialogs.urls, std::vector<QString>{"https://x.example/manual.pdf"});
}

}  // namespace
}  // namespace kestrune
