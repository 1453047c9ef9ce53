// The fault history as the Error Log and kestrune-cli read it: the kinds' names by bit, the
// one ten-register read, the erase, and the five attempts of each.
#include "settings/fault_history.h"

#include <gtest/gtest.h>

#include "tests/support/drive_rig.h"

namespace kestrune {
namespace {

using test::Request;

TEST(FaultHistory, TheTenKindsInBitOrder) {
  const char* const names[] = {"Over Current",   "Over Voltage", "Low Voltage",     "Phase Error",
                               "Encoder Error",  "Limit  Error", "Following Error", "Brake   Error",
                               "Sampling Error", "EEprom  Error"};
  ASSERT_EQ(faultKinds().size(), 10u);
  for (int b = 0; b < 10; ++b) {
    EXPECT_EQ(faultKinds()[static_cast<size_t>(b)].bit, b);
    EXPECT_STREQ(faultKindName(b), names[b]);
  }
  EXPECT_EQ(faultKindName(10), nullptr);
  EXPECT_EQ(faultKindName(-1), nullptr);
  EXPECT_TRUE(faultSet(0x0201, 0));
  EXPECT_TRUE(faultSet(0x0201, 9));
  EXPECT_FALSE(faultSet(0x0201, 1));
  EXPECT_FALSE(faultSet(0xFC00, 10));  // bits 10..15 are no kind
}

TEST(FaultHistory, ReadTakesTheTenEntriesFromOneReply) {
  test::DriveRig rig;
  rig.drive.setErrorHistory({0x0201, 0x0040, 0, 0, 0, 0, 0, 0, 0, 0xFFFF});
  const auto history = readFaultHistory(rig.link);
  ASSERT_TRUE(history);
  EXPECT_EQ(*history, (FaultHistory{0x0201, 0x0040, 0, 0, 0, 0, 0, 0, 0, 0xFFFF}));
  EXPECT_EQ(rig.requests(), (std::vector<Request>{{3, 0x10, 10}}));
}

TEST(FaultHistory, EachExchangeGivesUpAfterFiveAttempts) {
  test::DriveRig rig;
  rig.drive.faults().silent = true;
  EXPECT_FALSE(readFaultHistory(rig.link));
  EXPECT_EQ(rig.count(3, 0x10), 5);
  EXPECT_FALSE(eraseFaultHistory(rig.link, FaultErase::All));
  EXPECT_EQ(rig.count(6, 0x10), 5);
}

TEST(FaultHistory, EraseAllOrTheCurrentEntry) {
  test::DriveRig rig;
  rig.drive.setErrorHistory({1, 2, 3, 0, 0, 0, 0, 0, 0, 0});
  ASSERT_TRUE(eraseFaultHistory(rig.link, FaultErase::Current));
  EXPECT_EQ(rig.drive.errorHistory()[0], 2);
  ASSERT_TRUE(eraseFaultHistory(rig.link, FaultErase::All));
  EXPECT_EQ(rig.drive.errorHistory(), FaultHistory{});
  EXPECT_EQ(rig.writes(), (std::vector<std::pair<int, int>>{{0x10, 0}, {0x10, 1}}));
  // A failed first attempt is repeated; the retry that is answered counts.
  rig.drive.faults().failNext = 2;
  EXPECT_TRUE(readFaultHistory(rig.link));
  EXPECT_EQ(rig.count(3, 0x10), 3);
}

}  // namespace
}  // namespace kestrune
