// The watch on the drive's fault history around the Current Loop's Tests, against the simulated
// drive: one read of the ten entries each time, the faults of the entries added between two
// reads, and a read that fails leaving the earlier history to compare with.
#include "settings/trip_watch.h"

#include <gtest/gtest.h>

#include "tests/support/drive_rig.h"

namespace kestrune {
namespace {

using test::Request;

class TripWatchTest : public ::testing::Test {
 protected:
  // The drive records a new fault: its entries move down one place.
  void recordFault(uint16_t bits) {
    auto h = rig.drive.errorHistory();
    std::rotate(h.rbegin(), h.rbegin() + 1, h.rend());
    h[0] = bits;
    rig.drive.setErrorHistory(h);
  }
  test::DriveRig rig;
  TripWatch watch;
};

TEST_F(TripWatchTest, StartReadsTheTenEntriesOnce) {
  ASSERT_TRUE(watch.start(rig.link));
  ASSERT_TRUE(watch.history().has_value());
  const auto drive = rig.drive.errorHistory();
  EXPECT_TRUE(std::equal(drive.begin(), drive.end(), watch.history()->begin()));
  EXPECT_EQ(rig.requests(), (std::vector<Request>{{3, 0x10, 10}}));
}

TEST_F(TripWatchTest, EntriesAddedSinceTheLastReadAreTheTrip) {
  ASSERT_TRUE(watch.start(rig.link));
  const TripWatch::Check quiet = watch.afterTest(rig.link);
  EXPECT_TRUE(quiet.read);
  EXPECT_EQ(quiet.newFaults, std::nullopt);
  recordFault(sim::kOverCurrentFault);
  const TripWatch::Check tripped = watch.afterTest(rig.link);
  EXPECT_TRUE(tripped.read);
  EXPECT_EQ(tripped.newFaults, std::optional<uint16_t>(sim::kOverCurrentFault));
  // Two trips between reads: both entries' faults.
  recordFault(sim::kOverCurrentFault);
  recordFault(sim::kEepromFault);
  EXPECT_EQ(watch.afterTest(rig.link).newFaults,
            std::optional<uint16_t>(sim::kOverCurrentFault | sim::kEepromFault));
  // Each trip is told once.
  EXPECT_EQ(watch.afterTest(rig.link).newFaults, std::nullopt);
  EXPECT_EQ(rig.count(3, 0x10), 5);
}

TEST_F(TripWatchTest, AFailedReadKeepsTheHistoryReadBefore) {
  ASSERT_TRUE(watch.start(rig.link));
  recordFault(sim::kOverCurrentFault);
  rig.drive.faults().silent = true;
  const TripWatch::Check missed = watch.afterTest(rig.link);
  EXPECT_FALSE(missed.read);
  EXPECT_EQ(missed.newFaults, std::nullopt);
  EXPECT_EQ(rig.count(3, 0x10), 1 + kFaultHistoryAttempts);
  rig.drive.faults().silent = false;
  EXPECT_EQ(watch.afterTest(rig.link).newFaults, std::optional<uint16_t>(sim::kOverCurrentFault));
}

TEST_F(TripWatchTest, WithoutAHistoryFromTheOpeningNothingCountsAsNew) {
  rig.drive.faults().silent = true;
  EXPECT_FALSE(watch.start(rig.link));
  rig.drive.faults().silent = false;
  recordFault(sim::kOverCurrentFault);
  const TripWatch::Check first = watch.afterTest(rig.link);
  EXPECT_TRUE(first.read);
  EXPECT_EQ(first.newFaults, std::nullopt);
  // From here on that read is the history compared with.
  recordFault(sim::kOverCurrentFault);
  EXPECT_EQ(watch.afterTest(rig.link).newFaults, std::optional<uint16_t>(sim::kOverCurrentFault));
}

}  // namespace
}  // namespace kestrune
