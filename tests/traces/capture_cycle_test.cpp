/*
 * Runs whole capture cycles and checks the outcome, the requests sent and what is stored. One
 * fixture uses the simulated drive, which completes its capture; the other uses a scripted port
 * whose status replies say it is not complete. Both run on a virtual clock, so waits are compared
 * as exact milliseconds. Stops, closing and faults are injected through the option callbacks or
 * timed actions, in the middle of a cycle.
 */
#include "traces/capture_cycle.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "link/registers.h"
#include "sim/sim_drive.h"
#include "sim/sim_port.h"
#include "tests/support/scripted_port.h"
#include "tests/support/virtual_clock.h"

namespace kestrune {
namespace {

struct Request {
  int function, address, value;
};

// Byte 0 is the station address and is skipped; the 16-bit fields come high byte first, so 3 and
// 38 make address 806. For function 3 the value is the number of registers to read. The frame must
// hold at least six bytes.
Request decode(const std::vector<uint8_t>& f) {
  return {f[1], f[2] * 256 + f[3], f[4] * 256 + f[5]};
}

class CaptureCycle : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(port.open("/dev/ttyKD0", 38400, nullptr));
    link.state().DriveAddress = 1;
    link.state().BaudFactor = 38;
    // The time code is set in the drive and in the program's state, so both agree before the first
    // request.
    drive.setReg(reg::kTraceTimeCode, 5);
    traces.traceTimeCode = 5;
  }
  std::vector<Request> requests() const {
    std::vector<Request> r;
    for (const auto& f : drive.requests()) r.push_back(decode(f));
    return r;
  }
  // Counts repeated attempts as well, which is how the tests see retries.
  int count(int function, int address) const {
    auto r = requests();
    return static_cast<int>(std::count_if(r.begin(), r.end(), [&](const Request& q) {
      return q.function == function && q.address == address;
    }));
  }

  test::VirtualClock clock;
  sim::SimDrive drive;
  sim::SimPort port{drive, clock};
  DriveLink link{port, clock};
  TraceState traces;
  CaptureOptions scope;  // the defaults are the Scope's pacing
};

TEST_F(CaptureCycle, ArmsAwaitsReadsTwelveBlocksAndDecodes) {
  ASSERT_EQ(runCaptureCycle(link, traces, scope), CaptureOutcome::Decoded);
  const auto r = requests();
  // One arm, at least one poll and twelve blocks make 14.
  ASSERT_GE(r.size(), 14u);
  EXPECT_EQ(r[0].function, 6);
  EXPECT_EQ(r[0].address, 20);
  EXPECT_EQ(r[0].value, 200);
  std::vector<int> blocks;
  for (const auto& q : r)
    if (q.function == 3 && q.address >= 256) {
      blocks.push_back(q.address);
      EXPECT_EQ(q.value, 50);
    }
  // Twelve blocks of 50 registers run without a gap from 256 to 855, 600 words in all.
  const std::vector<int> expected = {256, 306, 356, 406, 456, 506, 556, 606, 656, 706, 756, 806};
  EXPECT_EQ(blocks, expected);
  EXPECT_TRUE(
      std::equal(traces.captureWords.begin(), traces.captureWords.end(), drive.buffer().begin()));
  // The busy mark is its caller's DriveSequence: the cycle itself leaves it alone.
  EXPECT_TRUE(link.state().DriveIdle);
  EXPECT_EQ(link.state().SequenceDepth, 0);
  EXPECT_EQ(traces.posErr[10], traces.captureWords[10]);
  EXPECT_TRUE(traces.posErrOn && traces.velocityOn && traces.currentOn);
  EXPECT_FALSE(traces.posBakOn || traces.posRefOn);
}

TEST_F(CaptureCycle, WaitsOfTheScopePacing) {
  // Block reads go on at once; the arm and every poll wait the reply time once more.
  const int64_t start = clock.nowMs();
  ASSERT_EQ(runCaptureCycle(link, traces, scope), CaptureOutcome::Decoded);
  const int polls = count(3, reg::kCaptureStatus);
  // Per exchange: 8 × 1 ms for the bytes, the reply time before reading, the link's wait after
  // reading (L / 38 + 50). Write 52 + 50, poll 51 + 50, block 77 + 52.
  const int64_t expected = (8 + 52 + 50 + 52) + polls * (8 + 51 + 50 + 51) + 12 * (8 + 77 + 52);
  // The number of polls depends on the simulated drive, so it is counted and not fixed. The rest
  // comes to 162 + 12 × 137 = 1806 ms, so two polls at 160 ms each would make 2126.
  EXPECT_EQ(clock.nowMs() - start, expected);
  EXPECT_GE(polls, 2);
}

TEST_F(CaptureCycle, StopAfterAPollReadsNoBuffer) {
  int polls = 0;
  scope.stopRequested = [&](CapturePoint p) {
    // The point is tested first, so other points do not advance the count and the stop falls on
    // the second poll.
    return p == CapturePoint::AfterPoll && ++polls == 2;
  };
  const auto before = traces.captureWords;
  EXPECT_EQ(runCaptureCycle(link, traces, scope), CaptureOutcome::Stopped);
  EXPECT_EQ(count(3, 256), 0);
  EXPECT_EQ(count(3, reg::kCaptureStatus), 2);
  EXPECT_EQ(traces.captureWords, before);
}

TEST_F(CaptureCycle, StopAfterTheBufferDropsTheCapture) {
  // A mark that decoding would overwrite; finding it afterwards shows that the old trace was kept.
  traces.posErr.fill(42);
  scope.stopRequested = [&](CapturePoint p) { return p == CapturePoint::AfterBuffer; };
  EXPECT_EQ(runCaptureCycle(link, traces, scope), CaptureOutcome::Dropped);
  // 806 is the last block, so the whole buffer was read before the capture was dropped.
  EXPECT_EQ(count(3, 806), 1);
  EXPECT_EQ(traces.posErr[0], 42);
  EXPECT_EQ(traces.captureWords, CaptureWords{});
}

TEST_F(CaptureCycle, SilentDriveFailsTheArmAfterTwelveAttempts) {
  drive.faults().silent = true;
  EXPECT_EQ(runCaptureCycle(link, traces, scope), CaptureOutcome::Failed);
  EXPECT_EQ(count(6, 20), 12);
}

TEST_F(CaptureCycle, BlockFailureEndsTheCycleAndStoresNothing) {
  bool armedDrive = false;
  scope.stopRequested = [&](CapturePoint p) {
    // The fault is set once the capture is complete, since earlier polls would use up the allowed
    // requests. The flag keeps a later call from setting it again.
    if (p == CapturePoint::AfterPoll && drive.captureComplete() && !armedDrive) {
      armedDrive = true;
      drive.faults().stopAfterRequests = 4;  // three blocks, then silence
    }
    return false;
  };
  EXPECT_EQ(runCaptureCycle(link, traces, scope), CaptureOutcome::Failed);
  // 456 is the fifth block, after 256, 306, 356 and 406. It is tried twelve times, and the block
  // after it is not requested.
  EXPECT_EQ(count(3, 456), 12);
  EXPECT_EQ(count(3, 506), 0);
  EXPECT_EQ(traces.captureWords, CaptureWords{});
}

TEST_F(CaptureCycle, ClosingBeforeABlockWaitsAndEnds) {
  int blocksSeen = 0;
  // Asked before a block, this turns true the third time: 256 and 306 are read, 356 is not.
  scope.closing = [&] { return ++blocksSeen == 3; };
  EXPECT_EQ(runCaptureCycle(link, traces, scope), CaptureOutcome::Closing);
  EXPECT_EQ(count(3, 306), 1);
  EXPECT_EQ(count(3, 356), 0);
}

TEST_F(CaptureCycle, AbandonedWindowTouchesTheDriveNoMore) {
  bool gone = false;
  // The arm takes 162 ms and a poll 160, so 300 ms falls inside the first poll.
  clock.after(300, [&] { gone = true; });
  scope.abandoned = [&] { return gone; };
  EXPECT_EQ(runCaptureCycle(link, traces, scope), CaptureOutcome::Abandoned);
  const size_t sent = drive.requests().size();
  // Gives anything left running five more seconds to send a request, which the unchanged count
  // rules out.
  clock.delay(5000);
  EXPECT_EQ(drive.requests().size(), sent);
  EXPECT_LE(sent, 3u);
}

// A drive that never completes its capture, answered by a script.
class NeverComplete : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(port.open("x", 38400, nullptr));
    link.state().DriveAddress = 1;
    link.state().BaudFactor = 38;
    port.onRequest = [this](const std::vector<uint8_t>& f) {
      // A write is answered by its own frame, the Modbus echo of a single register write.
      if (f[1] == 6) port.queueReply(f);
      // The reply carries two data bytes, both 0, so the capture stays incomplete. The counter
      // also takes in reads left unanswered: with answerEvery at 2, reads 1, 3, 5 and so on get no
      // reply.
      if (f[1] == 3 && ++reads % answerEvery == 0) port.queueReply(test::withCrc({1, 3, 2, 0, 0}));
    };
  }
  test::VirtualClock clock;
  test::ScriptedPort port{clock};
  DriveLink link{port, clock};
  TraceState traces;
  int reads = 0;
  int answerEvery = 1;
};

TEST_F(NeverComplete, FailedPollsShareOneBudget) {
  answerEvery = 2;  // every other status read goes unanswered
  EXPECT_EQ(runCaptureCycle(link, traces, CaptureOptions{}), CaptureOutcome::Failed);
  // Twelve unanswered attempts in all, each followed by a good read but the last.
  EXPECT_EQ(reads, 12 + 11);
}

TEST_F(NeverComplete, ScopeGivesUpAtThe802ndPoll) {
  EXPECT_EQ(runCaptureCycle(link, traces, CaptureOptions{}), CaptureOutcome::Failed);
  EXPECT_EQ(port.requests().size(), 1u + 802u);
}

TEST_F(NeverComplete, PositionModePacesByTheTraceLength) {
  CaptureOptions pm;
  // Without the arm no write is sent, so the 17 requests below are all polls.
  pm.arm = false;
  pm.pollPauseMs = 20 * 100;
  pm.pollLimit = 17;
  const int64_t start = clock.nowMs();
  EXPECT_EQ(runCaptureCycle(link, traces, pm), CaptureOutcome::Failed);
  EXPECT_EQ(port.requests().size(), 17u);
  // 17 polls of 8 + 51 + 50 + 51 ms, and a trace length between each two.
  EXPECT_EQ(clock.nowMs() - start, 17 * 160 + 16 * 2000);
}

}  // namespace
}  // namespace kestrune
