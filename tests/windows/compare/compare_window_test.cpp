// The Compare window: the rows it lists, Show all, sorting by value, and the text it copies.
#include "windows/compare/compare_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>

#include "settings/parameter_table.h"

namespace kestrune {
namespace {

class CompareWindowTest : public ::testing::Test {
 protected:
  CompareWindowTest() {
    for (int i = 0; i < kParameterCount; ++i) drive[i] = file[i] = 10;
    drive[kEntryFlags] = 0x0146;
    file[kEntryFlags] = 0x0106;
    file[kEntryVelocityHighKp] = 9;
    file[kEntryPeakCurrent] = 120;
    file[kEntryPhaseResistance] = 10.004f;  // the same register word: no difference
    file[23] = 2;                           // a view of the flags word, never written
  }
  QStringList column(const CompareWindow& w, int c) const {
    QStringList out;
    for (int r = 0; r < w.table()->rowCount(); ++r) out << w.table()->item(r, c)->text();
    return out;
  }
  SettingsImage drive, file;
};

TEST_F(CompareWindowTest, ListsTheSettingsThatDifferWithTheirUnits) {
  CompareWindow w(drive, file, "line.ovd", '.');
  EXPECT_EQ(w.summaryLabel()->text(),
            "3 of 44 settings differ between the drive's settings in memory and line.ovd.");
  // In the download's order: the gain is written third, the flags word 23rd, the current 40th.
  EXPECT_EQ(column(w, 0), (QStringList{"Velocity Loop High Speed Proportional Gain",
                                       "Pulse Effective Edge", "Peak Current"}));
  EXPECT_EQ(column(w, 1), (QStringList{"10", "0x0146", "10"}));
  EXPECT_EQ(column(w, 2), (QStringList{"9", "0x0106", "120"}));
  EXPECT_EQ(column(w, 3), (QStringList{"", "", "A"}));
  w.table()->sortByColumn(0, Qt::AscendingOrder);
  EXPECT_EQ(column(w, 0), (QStringList{"Peak Current", "Pulse Effective Edge",
                                       "Velocity Loop High Speed Proportional Gain"}));
  w.table()->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);

  w.showAllBox()->setChecked(true);
  EXPECT_EQ(w.table()->rowCount(), 44);
  EXPECT_EQ(w.summaryLabel()->text(),
            "3 of 44 settings differ between the drive's settings in memory and line.ovd.");
  // In write order the current-loop gain comes first, the high-speed velocity gain third.
  EXPECT_FALSE(w.table()->item(0, 0)->font().bold());
  EXPECT_TRUE(w.table()->item(2, 0)->font().bold());
  w.showAllBox()->setChecked(false);
  EXPECT_EQ(w.table()->rowCount(), 3);
  EXPECT_EQ(CompareWindow(drive, drive, "same.ovd", '.').summaryLabel()->text(),
            "All 44 settings are the same in the drive's settings in memory and same.ovd.");
}

TEST_F(CompareWindowTest, SortsValuesAsNumbersAndCopiesWhatItShows) {
  CompareWindow w(drive, file, "line.ovd", '.');
  w.table()->sortByColumn(2, Qt::AscendingOrder);  // the file's values: 9, 120, then the word
  EXPECT_EQ(column(w, 2), (QStringList{"9", "120", "0x0106"}));
  EXPECT_EQ(w.tableText(),
            "Parameter\tDrive\tFile\tUnit\n"
            "Velocity Loop High Speed Proportional Gain\t10\t9\t\n"
            "Peak Current\t10\t120\tA\n"
            "Pulse Effective Edge\t0x0146\t0x0106\t\n");
  w.table()->sortByColumn(0, Qt::DescendingOrder);
  EXPECT_EQ(column(w, 0).first(), "Velocity Loop High Speed Proportional Gain");
  QGuiApplication::clipboard()->clear();
  w.copyTable();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), w.tableText());
}

}  // namespace
}  // namespace kestrune
