// The sample period of the current step response as the preferences file gives it: a
// positive number of milliseconds, else the period the simulated drive records at.
#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include "platform/qt_app_settings.h"

namespace kestrune {
namespace {

TEST(SamplePeriodSetting, APositiveNumberElseTheDefault) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
  EXPECT_EQ(QtAppSettings().stepSamplePeriodMs(), kDefaultStepSamplePeriodMs);
  const std::pair<const char*, double> cases[] = {
      {"0.1", 0.1},
      {"0.0625", 0.0625},
      {"0", kDefaultStepSamplePeriodMs},
      {"-0.05", kDefaultStepSamplePeriodMs},
      {"abc", kDefaultStepSamplePeriodMs},
      {"inf", kDefaultStepSamplePeriodMs},
      {"nan", kDefaultStepSamplePeriodMs},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    {
      QSettings file(QSettings::IniFormat, QSettings::UserScope, "Orvane", "Kestrune");
      file.setValue("CurrentLoop/SamplePeriodMs", text);
    }
    EXPECT_EQ(QtAppSettings().stepSamplePeriodMs(), expected);
  }
}

}  // namespace
}  // namespace kestrune
