// The texts of the Current Loop plot without a window: the scales at round steps that follow
// the view, the figures line after a trip, and the gains that name a curve in the legend.
#include <gtest/gtest.h>

#include "windows/current_loop/current_loop_axes.h"
#include "windows/current_loop/current_loop_figures.h"

namespace kestrune {
namespace {

std::vector<double> values(const std::vector<AxisTick>& ticks) {
  std::vector<double> v;
  for (const AxisTick& t : ticks) v.push_back(t.value);
  return v;
}
std::vector<QString> texts(const std::vector<AxisTick>& ticks) {
  std::vector<QString> v;
  for (const AxisTick& t : ticks) v.push_back(t.text);
  return v;
}

TEST(StepScales, DecimalsFollowTheStep) {
  const std::pair<double, int> cases[] = {{20, 0},      {1, 0},     {0.5, 1},  {0.25, 2},
                                          {0.2, 1},     {0.001, 3}, {0.05, 2}, {20 * 0.05, 0},
                                          {3 * 0.1, 1}, {-0.5, 1},  {1e-9, 6}};
  for (const auto& [step, decimals] : cases) EXPECT_EQ(stepDecimals(step), decimals) << step;
}

struct TickCase {
  double from, to;
  int most;
  bool whole;
  std::vector<double> values;
  std::vector<QString> texts;
};

TEST(StepScales, RoundTicksFitTheSpanAndTheRoom) {
  const TickCase cases[] = {
      // The whole response at 1 A: 0.5 A would give 13 ticks, one too many.
      {-3, 3, 12, false, {-3, -2, -1, 0, 1, 2, 3}, {"-3", "-2", "-1", "0", "1", "2", "3"}},
      {-3, 3, 13, false, {-3, -2.5, -2, -1.5, -1, -0.5, 0, 0.5, 1, 1.5, 2, 2.5, 3}, {}},
      // Either way round; a zoomed span that starts between steps.
      {0.9, 0.4, 5, false, {0.4, 0.6, 0.8}, {"0.4", "0.6", "0.8"}},
      // Samples 0 to 199 in nine or fewer.
      {0, 199, 9, true, {0, 50, 100, 150}, {"0", "50", "100", "150"}},
      {0, 199, 11, true, {0, 20, 40, 60, 80, 100, 120, 140, 160, 180}, {}},
      // Sample numbers never step by less than one.
      {10, 14, 10, true, {10, 11, 12, 13, 14}, {"10", "11", "12", "13", "14"}},
      // Nothing to scale.
      {1, 1, 5, false, {}, {}},
      {0, 1, 0, false, {}, {}},
      {0, std::numeric_limits<double>::infinity(), 5, false, {}, {}},
  };
  for (const TickCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + ".." + std::to_string(c.to));
    const auto ticks = roundTicks(c.from, c.to, c.most, c.whole);
    ASSERT_EQ(values(ticks).size(), c.values.size());
    for (size_t i = 0; i < ticks.size(); ++i) EXPECT_NEAR(ticks[i].value, c.values[i], 1e-9);
    if (!c.texts.empty()) {
      EXPECT_EQ(texts(ticks), c.texts);
    }
    EXPECT_LE(int(ticks.size()), std::max(0, c.most));
  }
  EXPECT_EQ(texts(roundTicks(-0.01, 0.01, 4, false, ',')),
            (std::vector<QString>{"-0,01", "0,00", "0,01"}));
}

TEST(StepScales, TheScalesFollowTheViewInAmperesSamplesAndMilliseconds) {
  const StepAxes whole = stepAxes({0, 199, 3, -6}, 0.05, 12, 11);
  EXPECT_EQ(values(whole.amperes), (std::vector<double>{-3, -2, -1, 0, 1, 2, 3}));
  EXPECT_EQ(values(whole.samples).front(), 0);
  EXPECT_EQ(values(whole.samples).back(), 180);
  EXPECT_EQ(whole.milliseconds,
            (std::vector<QString>{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}));
  // Another sample period changes the milliseconds only.
  const StepAxes slower = stepAxes({0, 199, 3, -6}, 0.1, 12, 11);
  EXPECT_EQ(texts(slower.samples), texts(whole.samples));
  EXPECT_EQ(slower.milliseconds.back(), "18");
  // Zoomed in to ten samples and half an ampere.
  const StepView zoomed{40, 10, 1.2f, -0.5f};
  const StepAxes in = stepAxes(zoomed, 0.05, 6, 11, ',');
  EXPECT_EQ(texts(in.samples).front(), "40");
  EXPECT_EQ(texts(in.samples).back(), "50");
  EXPECT_EQ(in.milliseconds.front(), "2,00");
  EXPECT_EQ(in.milliseconds[1], "2,05");
  EXPECT_EQ(texts(in.amperes), (std::vector<QString>{"0,7", "0,8", "0,9", "1,0", "1,1", "1,2"}));
  ASSERT_EQ(in.milliseconds.size(), in.samples.size());
  // Before any Test there is no view and no scale.
  const StepAxes none = stepAxes(StepView{}, 0.05, 10, 10);
  EXPECT_TRUE(none.amperes.empty());
  EXPECT_TRUE(none.samples.empty());
  EXPECT_TRUE(none.milliseconds.empty());
}

TEST(StepFiguresLine, ATripSaysWhyThereIsNoStepOrStandsBeforeTheFigures) {
  EXPECT_EQ(trippedFiguresLine(std::nullopt, 1u << 0, 0.05),
            "No step: the drive tripped (Over Current)");
  EXPECT_EQ(trippedFiguresLine(std::nullopt, (1u << 0) | (1u << 9), 0.05),
            "No step: the drive tripped (Over Current, EEprom  Error)");
  StepFigures f;
  f.riseSamples = 21.97;
  f.overshootPercent = 4.25;
  f.settlingSamples = 40;
  EXPECT_EQ(trippedFiguresLine(f, 1u << 0, 0.05, ','),
            "Drive tripped: Over Current   Rise 10-90 %: 22,0 samples (1,10 ms)   "
            "Overshoot: 4,3 %   Settling 2 %: 40 samples (2,00 ms)");
}

TEST(StepLegend, ACurveIsNamedByItsGainsAndTestCurrent) {
  EXPECT_EQ(stepGainsText({1500, 40, 0.5f}), "Kp 1500, Ki 40, 0.5 A");
  EXPECT_EQ(stepGainsText({65535, 0, 2.25f}, ','), "Kp 65535, Ki 0, 2,25 A");
}

}  // namespace
}  // namespace kestrune
