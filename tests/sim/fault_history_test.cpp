// The fault history fills as the drive runs: an over-current when the current step passes the
// peak current limit (register 0xF5), a following error when a move lags its reference by more
// than the limit of register 0x12. Entry 0 is the newest; 1 to register 16 erases all, 0 the
// newest entry.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/sim/sim_test_frames.h"

namespace kestrune::sim {
namespace {

using namespace kestrune::sim::test;

class FaultHistoryTest : public ::testing::Test, public FrameMaster {
 protected:
  std::vector<int> history() {
    auto words = readWords(16, 10);
    for (int& w : words) w = static_cast<uint16_t>(w);
    return words;
  }
  // A current step of `amps` with the given integral gain; the response as amperes x 1024.
  std::vector<int> currentStep(double amps, int ki = 60) {
    EXPECT_TRUE(writeAll({{0, 800}, {1, ki}, {4, int(amps * 1024)}, {2, 1}}));
    return readBlocks(256, 4);
  }
  // A long move at 300 rpm (10000 pulses a revolution), its trace of 2 s awaited.
  std::vector<int> move(const std::vector<std::pair<int, int>>& gains) {
    EXPECT_TRUE(writeAll(gains));
    EXPECT_TRUE(writeAll({{19, 10000},
                          {22, 2500},
                          {21, 50},
                          {23, 6},
                          {24, 6784},
                          {27, 200},
                          {25, 1},
                          {26, 20},
                          {17, 145},
                          {20, 200},
                          {9, 2}}));
    waitMs(2300);
    EXPECT_EQ(readOne(28), 1);
    return readBlocks(256, 12);
  }
  // Far too little gain: no velocity feed-forward and a position loop of half a radian a
  // second, so the motor falls behind the reference from the first move on.
  const std::vector<std::pair<int, int>> feebleLoop{{6, 1}, {33, 0}};
};

TEST_F(FaultHistoryTest, OverCurrentWhenTheStepPassesThePeakLimit) {
  ASSERT_TRUE(writeOk(245, 200));  // 2.00 A
  const std::vector<int> before = history();
  currentStep(1.5);
  EXPECT_EQ(history(), before);  // within the limit nothing is recorded
  const std::vector<int> tripped = currentStep(3.0);
  ASSERT_EQ(tripped.size(), 200u);
  const std::vector<int> after = history();
  EXPECT_EQ(after[0], kOverCurrentFault);
  EXPECT_TRUE(std::equal(before.begin(), before.end() - 1, after.begin() + 1));
  // The bridge switched off: the recorded current falls back to nothing, never above ~2 A.
  EXPECT_LT(*std::max_element(tripped.begin(), tripped.end()), 2.3 * 1024);
  EXPECT_LT(std::abs(tripped[199]), 20);
}

TEST_F(FaultHistoryTest, OvershootAloneCanTripThePeakLimit) {
  ASSERT_TRUE(writeOk(245, 200));
  ASSERT_TRUE(writeOk(16, 1));
  currentStep(1.6, 60);  // settles below 2 A
  EXPECT_EQ(history()[0], 0);
  currentStep(1.6, 600);  // overshoots by half
  EXPECT_EQ(history()[0], kOverCurrentFault);
}

TEST_F(FaultHistoryTest, NoPeakLimitSetNeverTrips) {
  ASSERT_TRUE(writeOk(245, 0));
  ASSERT_TRUE(writeOk(16, 1));
  currentStep(5.0, 2000);
  EXPECT_EQ(history(), std::vector<int>(10, 0));
}

TEST_F(FaultHistoryTest, FollowingErrorWhenTheGainIsFarTooLow) {
  const std::vector<int> before = history();
  const std::vector<int> trace = move(feebleLoop);
  ASSERT_EQ(trace.size(), 600u);
  const std::vector<int> after = history();
  EXPECT_EQ(after[0], kFollowingErrorFault);
  EXPECT_TRUE(std::equal(before.begin(), before.end() - 1, after.begin() + 1));
  // The error grew past the limit, then the servo switched off and the run ended.
  EXPECT_GT(*std::max_element(trace.begin(), trace.begin() + 200), 0.9 * 30000);
  EXPECT_FALSE(drive.pulseRunActive());
  EXPECT_LT(std::abs(trace[599]), 20);  // no current after the trip
  // A motion command resets the servo; the same run with working gains records nothing.
  ASSERT_TRUE(writeOk(9, 0));
  move({{6, 120}, {33, 80}});
  EXPECT_EQ(history(), after);
}

TEST_F(FaultHistoryTest, FollowingErrorLimitIsTheDrives) {
  // The factory loop lags a few hundred pulses at 300 rpm: a limit of 100 trips on it, and a
  // limit of 0 checks nothing, even for the feeble loop.
  const std::vector<int> before = history();
  ASSERT_TRUE(writeOk(18, 100));
  move({});
  EXPECT_EQ(history()[0], kFollowingErrorFault);
  ASSERT_TRUE(writeOk(9, 0));
  ASSERT_TRUE(writeOk(16, 0));
  EXPECT_EQ(history(), before);
  ASSERT_TRUE(writeOk(18, 0));
  move(feebleLoop);
  EXPECT_EQ(history(), before);
}

TEST_F(FaultHistoryTest, EntriesShiftDownAndEraseAsCommanded) {
  ASSERT_TRUE(writeOk(16, 1));
  EXPECT_EQ(history(), std::vector<int>(10, 0));
  ASSERT_TRUE(writeOk(245, 100));
  currentStep(2.0);
  move(feebleLoop);
  ASSERT_TRUE(writeOk(9, 0));
  currentStep(2.0);
  EXPECT_EQ(history(), (std::vector<int>{kOverCurrentFault, kFollowingErrorFault, kOverCurrentFault,
                                         0, 0, 0, 0, 0, 0, 0}));
  ASSERT_TRUE(writeOk(16, 0));  // erase the current entry
  EXPECT_EQ(history(),
            (std::vector<int>{kFollowingErrorFault, kOverCurrentFault, 0, 0, 0, 0, 0, 0, 0, 0}));
  // Ten entries are kept: an eleventh pushes the oldest out.
  for (int n = 0; n < 9; ++n) currentStep(2.0);
  const std::vector<int> full = history();
  EXPECT_EQ(std::count(full.begin(), full.end(), kOverCurrentFault), 9);
  EXPECT_EQ(full[9], kFollowingErrorFault);
  currentStep(2.0);
  EXPECT_EQ(history(), std::vector<int>(10, kOverCurrentFault));
  ASSERT_TRUE(writeOk(16, 1));
  EXPECT_EQ(history(), std::vector<int>(10, 0));
}

}  // namespace
}  // namespace kestrune::sim
