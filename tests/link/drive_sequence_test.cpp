// DriveSequence, the guard that keeps DriveIdle clear while a sequence is on the stack: guards
// nest, only the outermost one's end sets DriveIdle again, and the link's composite operations
// inside a sequence leave the drive busy.
#include "link/drive_sequence.h"

#include <gtest/gtest.h>

#include "tests/support/scripted_port.h"
#include "tests/support/virtual_clock.h"

namespace kestrune {
namespace {

using test::ScriptedPort;
using test::VirtualClock;
using test::withCrc;

class DriveSequenceTest : public ::testing::Test {
 protected:
  DriveSequenceTest() : port(clock), link(port, clock) {
    port.open("COM1", 38400, nullptr);
    link.state().DriveAddress = 1;
    link.state().BaudFactor = 38;
    // A drive that echoes every write at once.
    port.onRequest = [this](const std::vector<uint8_t>& request) {
      port.queueReply(withCrc({request.begin(), request.begin() + 6}), 2);
    };
  }
  bool idle() const { return link.state().DriveIdle; }
  int depth() const { return link.state().SequenceDepth; }

  VirtualClock clock;
  ScriptedPort port;
  DriveLink link;
};

TEST_F(DriveSequenceTest, OnlyTheOutermostGuardSetsDriveIdleAgain) {
  ASSERT_TRUE(idle());
  {
    DriveSequence outer(link);
    EXPECT_FALSE(idle());
    {
      DriveSequence middle(link);
      {
        DriveSequence inner(link);
        EXPECT_EQ(depth(), 3);
      }
      EXPECT_FALSE(idle()) << "the innermost guard ended";
      EXPECT_EQ(depth(), 2);
    }
    EXPECT_FALSE(idle()) << "the middle guard ended";
    EXPECT_EQ(depth(), 1);
  }
  EXPECT_TRUE(idle());
  EXPECT_EQ(depth(), 0);
}

TEST_F(DriveSequenceTest, CompositeWritesInsideASequenceLeaveTheDriveBusy) {
  // A download inside a command's sequence: each write on its own would set DriveIdle again.
  {
    DriveSequence command(link);
    {
      DriveSequence download(link);
      ASSERT_TRUE(link.writeRegisterWithRetries(31, 1500));
      EXPECT_FALSE(idle());
    }
    ASSERT_TRUE(link.writeRegisterWithRetries(32, 40));
    EXPECT_FALSE(idle()) << "a write after the inner sequence ended";
  }
  EXPECT_TRUE(idle());
  // Outside any sequence a composite write sets DriveIdle again by itself.
  link.state().DriveIdle = false;
  ASSERT_TRUE(link.writeRegisterWithRetries(31, 1500));
  EXPECT_TRUE(idle());
  EXPECT_EQ(port.requests().size(), 3u);
}

TEST_F(DriveSequenceTest, KeepBusyLeavesDriveIdleClearButEndsTheSequence) {
  // A failed opening whose report comes later: the drive stays busy, yet no sequence is left
  // running, so the commands that refuse to start during a sequence are free again.
  {
    DriveSequence opening(link);
    opening.keepBusy();
  }
  EXPECT_FALSE(idle());
  EXPECT_EQ(depth(), 0);
  // The next sequence ends as usual.
  { DriveSequence next(link); }
  EXPECT_TRUE(idle());
}

}  // namespace
}  // namespace kestrune
