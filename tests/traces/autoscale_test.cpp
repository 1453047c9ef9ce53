/*
 * Checks automatic scaling from the inside out: the rounded extreme of a trace, the tidy step
 * above a number, the plot factor, and then the channel scales that combine them. Expected values
 * are written out as numbers, so a change in rounding shows up at the stage that caused it.
 */
#include "traces/autoscale.h"

#include <gtest/gtest.h>

#include <vector>

#include "traces/trace_decoding.h"

namespace kestrune {
namespace {

struct ExtremeCase {
  std::vector<float> values;
  float extreme;
};

class RoundedExtreme : public ::testing::TestWithParam<ExtremeCase> {};

TEST_P(RoundedExtreme, RoundsTheWidenedExtremeUp) {
  EXPECT_EQ(roundedExtreme(GetParam().values), GetParam().extreme);
}

// For 1400, a tenth more is 1540 and the expected 1550 is the next multiple of 50; 7000 goes
// through 7700 to 7750 in the same way.
INSTANTIATE_TEST_SUITE_P(
    Cases, RoundedExtreme,
    ::testing::Values(ExtremeCase{{0, 0, 0}, 5},       // zero trace
                      ExtremeCase{{-3, -1, 0}, 56},    // -3.3 rounds to -3: sign and digit
                      ExtremeCase{{0, 1, 3}, 5},       // 3.3 -> 3
                      ExtremeCase{{0, 5}, 10},         // 5.5 -> 6 (even) -> 10
                      ExtremeCase{{27, 0}, 50},        // 29.7 -> 30, a multiple moves up
                      ExtremeCase{{9, 0}, 50},         // 9.9 -> 10
                      ExtremeCase{{1400, -10}, 1550},  // current peak 1400 mA
                      ExtremeCase{{1300, 0}, 1450},    //
                      ExtremeCase{{7000, 100}, 7750},  // velocity peak
                      ExtremeCase{{-100, 20}, 150},    // -110 dominates
                      ExtremeCase{{10, -10}, 50}));    // a tie takes the high side: 11

TEST(NiceStep, PicksTheNextTidyStepAbove) {
  // A value already on a step stays there, as 3000 does, while 2999 moves up to it. Zero gives 0.1
  // and not 0, but a negative input gives 0.
  const std::pair<float, float> cases[] = {{2, 5},       {45, 50},   {650, 800},   {0.5f, 1},
                                           {0, 0.1f},    {-1, 0},    {2999, 3000}, {3000, 3000},
                                           {4500, 4500}, {775, 800}, {155, 200},   {0.05f, 0.1f}};
  for (auto [x, step] : cases) EXPECT_EQ(niceStep(x), step) << "x = " << x;
}

TEST(PlotFactor, RoundsToSevenDecimalsAndAvoidsZero) {
  EXPECT_FLOAT_EQ(plotFactor(400, 2000), 0.2f);
  EXPECT_FLOAT_EQ(plotFactor(400, 3000), 0.1333333f);
  // A zero in either argument counts as 1: 400 / 1 here, and 1 / 8 = 0.125 in the next check.
  EXPECT_FLOAT_EQ(plotFactor(400, 0), 400.0f);
  EXPECT_FLOAT_EQ(plotFactor(0, 8), 0.125f);
}

struct ScaleCase {
  const char* name;
  float peak;
  bool current;
  ChannelScale expected;
};

TEST(ChannelScales, FollowTheGeneralAndCurrentRules) {
  // In these rows the division is a fifth of the full scale and the factor is 400 over it: 2500
  // gives 500 and 0.16.
  const ScaleCase cases[] = {
      {"zero velocity", 0, false, {10, 2, 40}},
      {"velocity 7000 rpm", 7000, false, {8000, 1600, 0.05f}},
      {"zero current keeps 2 A", 0, true, {2000, 400, 0.2f}},
      {"current 1300 mA keeps 2 A", 1300, true, {2000, 400, 0.2f}},
      {"current 1400 mA: general rule", 1400, true, {2000, 400, 0.2f}},
      {"current 1900 mA", 1900, true, {2500, 500, 0.16f}},
  };
  for (const auto& c : cases) {
    std::vector<float> v(200, 0);
    // One sample among 200 carries the peak, so a scale built on an average or on the first sample
    // would fail.
    v[17] = c.peak;
    const ChannelScale s = c.current ? currentScale(v) : generalScale(v);
    EXPECT_EQ(s.fullScale, c.expected.fullScale) << c.name;
    EXPECT_EQ(s.division, c.expected.division) << c.name;
    EXPECT_FLOAT_EQ(s.factor, c.expected.factor) << c.name;
  }
}

TEST(ChannelScales, CurrentAt1400UsesStep200) {
  std::vector<float> v(200, 1400);
  EXPECT_EQ(roundedExtreme(v), 1550);
  // A tenth of the extreme picks the step, and ten steps make the full scale: 1550 gives 155, then
  // 200, then 2000.
  EXPECT_EQ(niceStep(155), 200);
  EXPECT_EQ(currentScale(v).fullScale, 2000);
}

TEST(ChannelScales, NegativeOneDigitExtremeGivesHundred) {
  std::vector<float> v = {-3, -2, 0};
  EXPECT_EQ(generalScale(v).fullScale, 100);
}

}  // namespace
}  // namespace kestrune
