// The current the simulated drive records, in both of its buffers, is in 1/1024 A a count, the
// scale the tool decodes it at: checked where the motor model's amperes are known without
// looking inside it, at the peak current limit of a move the motor cannot keep up with and at
// the settled test current of the current step.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "tests/sim/sim_test_frames.h"
#include "traces/trace_decoding.h"

namespace kestrune::sim {
namespace {

using namespace kestrune::sim::test;

double meanMa(const std::vector<int>& words, int from, int to) {
  double sum = 0;
  for (int k = from; k < to; ++k) sum += currentMaFromWord(static_cast<int16_t>(words[k]));
  return sum / (to - from);
}

class CurrentScaleTest : public ::testing::Test, public FrameMaster {};

TEST_F(CurrentScaleTest, AMoveHeldAtThePeakCurrentLimitRecordsThatLimit) {
  // A peak current limit of 2.00 A (register in 1/100 A) and a profile asking ten times the
  // acceleration it allows: the current command stays at the limit while the motor catches up.
  constexpr int kLimitHundredths = 200;
  drive.setReg(245, kLimitHundredths);
  ASSERT_TRUE(writeAll({{19, 10000},
                        {22, 1500 * 10000 / 1200},       // 1500 rpm
                        {21, 2000 * 10000 / 2000 / 20},  // 2000 r/s^2
                        {23, 3},
                        {24, 0},  // 196608 pulses
                        {27, 200},
                        {25, 1},
                        {26, 1},  // a 100 ms trace at 0.5 ms a sample
                        {17, 145},
                        {20, 200},
                        {9, 2}}));
  waitMs(400);
  ASSERT_EQ(readOne(28), 1);
  const std::vector<int> words = readBlocks(256, 12);
  ASSERT_EQ(words.size(), 600u);
  const std::vector<int> current(words.begin() + 400, words.end());

  // Well into the acceleration: the current is at the limit, give or take the noise.
  const auto [lo, hi] = std::minmax_element(current.begin() + 20, current.begin() + 120);
  EXPECT_GT(*lo, 0.97 * kLimitHundredths * 10.24);
  EXPECT_LT(*hi, 1.03 * kLimitHundredths * 10.24);
  EXPECT_NEAR(meanMa(current, 20, 120), kLimitHundredths * 10.0, 5.0);
}

TEST_F(CurrentScaleTest, TheCurrentStepSettlesOnTheTestCurrent) {
  // The test current goes to register 4 in 1/1024 A; the settled response reads back as it.
  struct Case {
    int testCurrent;  // register 4
    double ma;        // what it means
  };
  for (const Case& c : {Case{512, 500.0}, Case{2048, 2000.0}, Case{5120, 5000.0}}) {
    SCOPED_TRACE(c.testCurrent);
    ASSERT_TRUE(writeAll({{0, 800}, {1, 60}, {4, c.testCurrent}, {2, 1}}));
    const std::vector<int> words = readBlocks(256, 4);
    ASSERT_EQ(words.size(), 200u);
    EXPECT_NEAR(meanMa(words, 160, 200), c.ma, 0.005 * c.ma);
  }
}

}  // namespace
}  // namespace kestrune::sim
