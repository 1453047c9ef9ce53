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
  void SetUp() override {
    ASSERT_TRUE(home.isValid());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home.path());
  }
  QString fileText() const {
    QFile f(home.filePath("Orvane/Kestrune.ini"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
  }
  void write(const QString& text) const {
    ASSERT_TRUE(QDir(home.path()).mkpath("Orvane"));
    QFile f(home.filePath("Orvane/Kestrune.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
  }
  QTemporaryDir home;
};

TEST_F(PreferencesFile, NothingRememberedOnAFreshStart) {
  QtAppSettings settings;
  EXPECT_EQ(settings.lastPort(), std::nullopt);
  EXPECT_EQ(settings.recentFolder(RecentFolder::Configuration), "");
  EXPECT_EQ(settings.recentFolder(RecentFolder::PlotExport), "");
}

TEST_F(PreferencesFile, PortAndFoldersSurviveTheRunBesideThePortNames) {
  write("[Ports]\nCOM1=/tmp/kd440\n");
  {
    QtAppSettings settings;
    settings.setLastPort(7);
    settings.setRecentFolder(RecentFolder::Configuration, "/home/engineer/drives");
    settings.setRecentFolder(RecentFolder::PlotExport, "/home/engineer/plots");
  }
  // Written at once: a run that ends abruptly still remembers.
  EXPECT_TRUE(fileText().contains("Port=7")) << fileText().toStdString();
  QtAppSettings next;
  EXPECT_EQ(next.lastPort(), 7);
  EXPECT_EQ(next.recentFolder(RecentFolder::Configuration), "/home/engineer/drives");
  EXPECT_EQ(next.recentFolder(RecentFolder::PlotExport), "/home/engineer/plots");
  EXPECT_EQ(next.portPath(1), "/tmp/kd440");
}

TEST_F(PreferencesFile, AHandEditedPortOutsideTheListIsNoPort) {
  for (const char* value : {"0", "13", "-1", "COM3", ""}) {
    write(QString("[Recent]\nPort=%1\n").arg(value));
    QtAppSettings settings;
    EXPECT_EQ(settings.lastPort(), std::nullopt) << value;
  }
  write("[Recent]\nPort=12\n");
  EXPECT_EQ(QtAppSettings().lastPort(), 12);
}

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

  const std::vector<QString> openedIn{"", "/data/drives", "", "/data/drives"};
  EXPECT_EQ(dialogs.folders, openedIn);
  EXPECT_EQ(dialogs.filters.at(2), "*.png");
  EXPECT_EQ(settings.recentFolder(RecentFolder::Configuration), "/data/other");
  EXPECT_EQ(settings.recentFolder(RecentFolder::PlotExport), "/data/plots");
}

// An export proposes its file name in the folder of the last export.
TEST(RememberingDialogs, AProposedNameIsOfferedInTheFolderUsedLast) {
  test::FakeDialogs dialogs;
  test::FakeAppSettings settings;
  RememberingDialogs plots(dialogs, settings, RecentFolder::PlotExport);
  dialogs.saveNames = {"/data/plots/mine.png", std::nullopt};
  EXPECT_EQ(plots.saveFileNameProposing("*.png", "scope-2026-12-18-1902.png"),
            "/data/plots/mine.png");
  EXPECT_EQ(plots.saveFileNameProposing("*.png", "scope-2026-12-18-1903.png"), std::nullopt);
  EXPECT_EQ(dialogs.proposedNames, (std::vector<QString>{"scope-2026-12-18-1902.png",
                                                         "/data/plots/scope-2026-12-18-1903.png"}));
  EXPECT_EQ(settings.recentFolder(RecentFolder::PlotExport), "/data/plots");
}

TEST(RememberingDialogs, MessagesColoursAndLinksPassThrough) {
  test::FakeDialogs dialogs;
  test::FakeAppSettings settings;
  RememberingDialogs config(dialogs, settings, RecentFolder::Configuration);
  dialogs.answers = {Answer::Yes};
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
