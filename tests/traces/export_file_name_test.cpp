// The file names the export dialogs propose.
#include "traces/export_file_name.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace kestrune {
namespace {

TEST(ExportFileName, WindowThenGainsOrTheMinute) {
  const QDateTime when(QDate(2026, 12, 18), QTime(19, 2, 41));
  const std::vector<NamedGain> none;
  const std::vector<NamedGain> currentLoop{{"Kp", 1234}, {"Ki", 87}};
  const std::vector<NamedGain> rounded{{"Kp", 2.5f}, {"Ki", 3.5f}, {"Kvff_L", 10}};
  const std::vector<NamedGain> oddNames{{"V/p 1", 5},
                                        {"Ki", std::numeric_limits<float>::quiet_NaN()}};
  const struct {
    QString window;
    const std::vector<NamedGain>& gains;
    QString suffix;
    QString name;
  } cases[] = {
      {"Scope", none, "png", "scope-2026-12-18-1902.png"},
      {"Current Loop", currentLoop, "csv", "current-loop-Kp1234-Ki87.csv"},
      {"Current Loop", currentLoop, ".csv", "current-loop-Kp1234-Ki87.csv"},
      {"Position Mode", none, "csv", "position-mode-2026-12-18-1902.csv"},
      // Counts rounded as a request rounds them, ties to even.
      {"Current Loop", rounded, "png", "current-loop-Kp2-Ki4-Kvff_L10.png"},
      // Characters a file name cannot take are left out; a gain that is no number too.
      {"  Tuning / History: ", oddNames, "csv", "tuning-history-Vp15.csv"},
      {"", none, "png", "plot-2026-12-18-1902.png"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(exportFileName(c.window, when, c.gains, c.suffix), c.name) << c.name.toStdString();
  EXPECT_EQ(exportFileName("Scope", QDateTime(), none, "png"), "scope.png");
}

}  // namespace
}  // namespace kestrune
