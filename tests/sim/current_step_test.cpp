// The current step test as the Current Loop window runs it: gains to registers 0 and 1, the
// test current in 1/1024 A to register 4, 1 to register 2, the response read from 256 in four
// blocks of 50. The response is checked by its shape, not by figures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "tests/sim/sim_test_frames.h"

namespace kestrune::sim {
namespace {

using namespace kestrune::sim::test;

constexpr int kStepSample = 10;  // the drive steps its reference here

struct StepShape {
  int rise = -1;          // samples from the step to 90 % of the test current; -1: never
  double overshoot = 0;   // peak above the test current, as a fraction of it
  double steady = 0;      // mean of the last 40 samples, as a fraction of the test current
  int swings = 0;         // times the response crossed a 3 % band around the test current
  double beforeStep = 0;  // largest magnitude before the step, in amperes
};

StepShape shapeOf(const std::vector<int>& words, double amps) {
  StepShape s;
  const double target = amps * 1024;
  for (int k = 0; k < kStepSample; ++k)
    s.beforeStep = std::max(s.beforeStep, std::abs(words[k]) / 1024.0);
  for (int k = kStepSample; k < 200 && s.rise < 0; ++k)
    if (words[k] >= 0.9 * target) s.rise = k - kStepSample;
  s.overshoot = (*std::max_element(words.begin(), words.end()) - target) / target;
  s.steady = std::accumulate(words.end() - 40, words.end(), 0.0) / 40 / target;
  int side = -1;  // below the band
  for (int k = kStepSample; k < 200; ++k) {
    const double d = (words[k] - target) / target;
    const int now = d > 0.03 ? 1 : d < -0.03 ? -1 : side;
    if (now != side) ++s.swings;
    side = now;
  }
  return s;
}

class CurrentStepTest : public ::testing::Test, public FrameMaster {
 protected:
  std::vector<int> step(int kp, int ki, double amps) {
    EXPECT_TRUE(writeAll({{0, kp}, {1, ki}, {4, int(std::lround(amps * 1024))}, {2, 1}}));
    auto words = readBlocks(256, 4);
    EXPECT_EQ(words.size(), 200u);
    return words;
  }
  StepShape shape(int kp, int ki, double amps = 1.0) { return shapeOf(step(kp, ki, amps), amps); }
};

TEST_F(CurrentStepTest, FactoryGainsSettleOnTheTestCurrent) {
  for (double amps : {0.5, 1.0, 2.5, 5.0}) {
    SCOPED_TRACE(amps);
    const StepShape s = shape(800, 60, amps);
    EXPECT_LT(s.beforeStep, 0.02);
    EXPECT_GT(s.rise, 0);
    EXPECT_LT(s.rise, 60);  // well inside the 10 ms record
    EXPECT_NEAR(s.steady, 1.0, 0.02);
    EXPECT_LT(s.overshoot, 0.10);
    EXPECT_LE(s.swings, 3);
  }
  EXPECT_TRUE(drive.stepTestMode());
  ASSERT_TRUE(writeOk(2, 0));
  EXPECT_FALSE(drive.stepTestMode());
}

TEST_F(CurrentStepTest, HigherKpRisesFaster) {
  int previous = 1000;
  for (int kp : {200, 800, 2000, 4000}) {
    SCOPED_TRACE(kp);
    const StepShape s = shape(kp, 60);
    ASSERT_GT(s.rise, 0);
    EXPECT_LT(s.rise, previous);
    previous = s.rise;
  }
}

TEST_F(CurrentStepTest, HighKiOvershoots) {
  const StepShape factory = shape(800, 60), high = shape(800, 600), higher = shape(800, 2000);
  EXPECT_GT(high.overshoot, factory.overshoot + 0.2);
  EXPECT_GT(higher.overshoot, high.overshoot + 0.2);
  EXPECT_NEAR(high.steady, 1.0, 0.03);  // still settles on the test current
}

TEST_F(CurrentStepTest, TooMuchGainRings) {
  const StepShape factory = shape(800, 60), ringing = shape(12000, 60);
  EXPECT_GT(ringing.swings, 10);
  EXPECT_GT(ringing.overshoot, 0.5);
  EXPECT_GT(ringing.swings, factory.swings + 8);
}

TEST_F(CurrentStepTest, WithoutIntegralTheWindingLeavesAnOffset) {
  // Proportional action alone settles where Kp e = R i: short of the test current, and
  // further short on a winding of twice the resistance.
  const StepShape factory = shape(800, 0);
  EXPECT_LT(factory.steady, 0.9);
  EXPECT_GT(factory.steady, 0.5);
  drive.setReg(247, static_cast<uint16_t>(drive.reg(247) * 2));
  EXPECT_LT(shape(800, 0).steady, factory.steady - 0.05);
}

TEST_F(CurrentStepTest, LargerInductanceRisesSlower) {
  const StepShape factory = shape(800, 60);
  drive.setReg(248, static_cast<uint16_t>(drive.reg(248) * 3));
  const StepShape slow = shape(800, 60);
  EXPECT_GT(slow.rise, factory.rise + 10);
}

TEST_F(CurrentStepTest, ALaterTestReplacesTheResponse) {
  const std::vector<int> one = step(800, 60, 1.0);
  const std::vector<int> two = step(800, 60, 2.0);
  EXPECT_NEAR(shapeOf(two, 2.0).steady, 1.0, 0.02);
  EXPECT_GT(two[199], one[199] * 1.8);
}

}  // namespace
}  // namespace kestrune::sim
