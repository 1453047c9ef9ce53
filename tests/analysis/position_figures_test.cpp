// The Position Mode figures on captures of any length.
#include "analysis/position_figures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace kestrune {
namespace {

// Checks that peaks go by magnitude, that the current comes in as milliamps and out as amperes,
// and that both inputs may differ in length.
TEST(PositionFigures, OverTheSamplesGivenAndZeroWithoutSamples) {
  const std::vector<float> error{3, -4};
  const std::vector<float> currentMa{-1500, 200, 900};
  const PositionFigures f = positionFigures(error, currentMa);
  EXPECT_FLOAT_EQ(f.peakFollowingError, 4);
  EXPECT_FLOAT_EQ(f.rmsFollowingError, std::sqrt(12.5f));  // sqrt((9 + 16) / 2)
  // The largest magnitude is that of -1500, and 1500 / 1000 = 1.5.
  EXPECT_FLOAT_EQ(f.peakCurrentA, 1.5f);

  const PositionFigures none = positionFigures({}, {});
  EXPECT_EQ(none.peakFollowingError, 0);
  EXPECT_EQ(none.rmsFollowingError, 0);  // not 0 / 0
  EXPECT_EQ(none.peakCurrentA, 0);
}

}  // namespace
}  // namespace kestrune
