// The simulated drive at the frame level: registers, their effects, the motor and the faults.
#include "sim/sim_drive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>

#include "link/crc16.h"
#include "tests/sim/sim_test_frames.h"

namespace kestrune::sim {
namespace {

using namespace kestrune::sim::test;
using kestrune::test::withCrc;

class SimDriveTest : public ::testing::Test, public FrameMaster {
 protected:
  // Reads the whole 600-word buffer as the tool does, in blocks of 50.
  std::vector<int> readBuffer() {
    auto all = readBlocks(256, 12);
    EXPECT_EQ(all.size(), 600u);
    return all;
  }
};

TEST_F(SimDriveTest, ReadReplyIsByteExact) {
  // Register 0 holds the factory current-loop Kp of 800 (0x0320).
  EXPECT_EQ(ask(readFrame(0, 1)), withCrc({1, 3, 2, 0x03, 0x20}));
  auto reply = ask(readFrame(253, 3));
  ASSERT_EQ(reply.size(), 11u);
  EXPECT_EQ(reply[2], 6);
  EXPECT_NE(replyWords(reply)[0], 0);  // identification answers with something
}

TEST_F(SimDriveTest, WriteIsEchoedAndTakesEffect) {
  EXPECT_EQ(ask(writeFrame(0, 1234)), writeFrame(0, 1234));
  EXPECT_EQ(readOne(0), 1234);
  EXPECT_EQ(drive.writes().back(), (std::pair<int, uint16_t>{0, 1234}));
  EXPECT_EQ(drive.requests().size(), 2u);
}

// A request the drive did not hear whole, or that is for another station, gets no answer.
TEST_F(SimDriveTest, RequestsItDoesNotAnswer) {
  Bytes badCrc = readFrame(0, 1);
  badCrc[7] ^= 1;
  const std::vector<Bytes> cases{badCrc, readFrame(0, 1, 2), Bytes{1, 3, 0, 0}};
  for (const Bytes& frame : cases) EXPECT_TRUE(ask(frame).empty());
  drive.station = 2;
  EXPECT_FALSE(ask(readFrame(0, 1, 2)).empty());
}

// One read takes up to 127 registers: the byte count 254 still fits its byte.
TEST_F(SimDriveTest, ReadsUpTo127Registers) {
  for (int count : {125, 126, 127}) {
    const Bytes reply = ask(readFrame(0, count));
    ASSERT_EQ(reply.size(), 5u + 2u * count) << count;
    EXPECT_EQ(reply[2], 2 * count) << count;
  }
  EXPECT_EQ(readWords(729, 127).size(), 127u);  // the last 127 words of the buffer
}

// What the drive cannot serve it refuses as a Modbus drive does, with an exception reply: the
// request's function with its high bit set, the exception code and the CRC. Nothing happens.
TEST_F(SimDriveTest, RequestsItRefuses) {
  struct Case {
    const char* what;
    Bytes frame;
    uint8_t code;
  } cases[] = {
      {"another function", withCrc({1, 4, 0, 0, 0, 1}), 1},
      {"no register", readFrame(0, 0), 3},
      {"more than 127 registers", readFrame(0, 128), 3},
      {"a read past the capture buffer", readFrame(856, 1), 2},
      {"a read running past the capture buffer", readFrame(806, 51), 2},
      {"the last address", readFrame(65535, 1), 2},
      {"a write to the capture buffer", writeFrame(256, 1), 2},
      {"a write past the map", writeFrame(900, 77), 2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ask(c.frame), withCrc({1, uint8_t(c.frame[1] | 0x80), c.code})) << c.what;
  EXPECT_TRUE(drive.writes().empty());
  EXPECT_EQ(readBlocks(256, 12).size(), 600u);  // the whole buffer, up to 855, still reads
}

TEST_F(SimDriveTest, UnknownRegistersReadZeroAndKeepNothing) {
  for (int a : {3, 5, 10, 11, 29, 50, 57, 100, 237}) {
    EXPECT_TRUE(writeOk(a, 77)) << a;
    EXPECT_EQ(readOne(a), 0) << a;
  }
}

TEST_F(SimDriveTest, StoreCopiesWorkingSettings) {
  const int factory = drive.storedReg(31);
  ASSERT_TRUE(writeOk(31, factory + 100));
  EXPECT_EQ(drive.storedReg(31), factory);
  ASSERT_TRUE(writeOk(12, 1));
  EXPECT_EQ(drive.storedReg(31), factory + 100);
  EXPECT_EQ(drive.storedReg(255), drive.reg(255));
  EXPECT_EQ(readOne(12), 0);
}

TEST_F(SimDriveTest, SharedAddressesFrom16) {
  drive.setErrorHistory({0x0201, 0x40, 4, 8, 16, 32, 64, 128, 256, 512});
  ASSERT_TRUE(writeOk(18, 2500));
  ASSERT_TRUE(writeOk(19, 4000));
  ASSERT_TRUE(writeOk(17, 145));
  EXPECT_EQ(readWords(16, 10), (std::vector<int>{0x0201, 0x40, 4, 8, 16, 32, 64, 128, 256, 512}));
  EXPECT_EQ(readOne(18), 2500);
  EXPECT_EQ(readOne(19), 4000);
  EXPECT_EQ(readOne(17), 145);
  EXPECT_EQ(drive.storedReg(19), 10000);  // a working setting until stored
}

TEST_F(SimDriveTest, ErrorHistoryErase) {
  EXPECT_EQ(readWords(16, 10)[0], 0x0201);  // the factory drive has a history to show
  ASSERT_TRUE(writeOk(16, 0));
  auto shifted = readWords(16, 10);
  EXPECT_EQ(shifted[0], 0x0040);
  EXPECT_EQ(shifted[9], 0);
  ASSERT_TRUE(writeOk(16, 1));
  EXPECT_EQ(readWords(16, 10), std::vector<int>(10, 0));
}

TEST_F(SimDriveTest, CaptureCompletesAfterTheTraceTime) {
  ASSERT_TRUE(writeOk(17, 145) && writeOk(26, 20) && writeOk(20, 200));
  waitMs(1990);
  EXPECT_EQ(readOne(28), 0);
  waitMs(20);
  EXPECT_EQ(readOne(28), 1);
  EXPECT_TRUE(drive.captureComplete());
  auto words = readBuffer();
  // Under its normal command the motor moves back and forth at a few hundred rpm: velocity
  // words of 2 s at 10 ms a sample, 10000 pulses a revolution.
  std::vector<double> rpm;
  for (int i = 200; i < 400; ++i) rpm.push_back(words[i] * 60000.0 / (10000 * 20 * 0.5));
  const auto [lo, hi] = std::minmax_element(rpm.begin(), rpm.end());
  EXPECT_GT(*hi, 150);
  EXPECT_LT(*lo, -150);
  EXPECT_LT(*hi, 600);
  const auto [elo, ehi] = std::minmax_element(words.begin(), words.begin() + 200);
  EXPECT_GT(*ehi - *elo, 5);  // the position error follows the motion
  EXPECT_LT(std::max(std::abs(*elo), std::abs(*ehi)), 3000);
  // Re-arming clears the status until the next trace time has passed.
  ASSERT_TRUE(writeOk(20, 200));
  EXPECT_EQ(readOne(28), 0);
}

TEST_F(SimDriveTest, CaptureIsRepeatableForOneSeed) {
  auto capture = [](uint32_t seed) {
    SimDrive d;
    d.seed(seed);
    d.handleRequest(writeFrame(26, 1), 0);
    d.handleRequest(writeFrame(20, 200), 0);
    d.advanceTo(150);
    return std::vector<int16_t>(d.buffer().begin(), d.buffer().end());
  };
  EXPECT_EQ(capture(7), capture(7));
  EXPECT_NE(capture(7), capture(8));
}

TEST_F(SimDriveTest, CaptureArmedBeforeALongSilenceStillCompletes) {
  ASSERT_TRUE(writeOk(26, 30) && writeOk(20, 200));
  waitMs(3600 * 1000);
  EXPECT_EQ(readOne(28), 1);
  auto words = readBuffer();
  EXPECT_NE(std::count(words.begin() + 200, words.begin() + 400, 0), 200);
}

struct FaultCase {
  const char* name;
  std::function<void(Faults&)> set;
  std::function<void(const Bytes& good, const Reply& got)> check;
};

TEST_F(SimDriveTest, EachFaultChangesTheReplyAsNamed) {
  const std::vector<FaultCase> cases{
      {"silent", [](Faults& f) { f.silent = true; },
       [](const Bytes&, const Reply& r) { EXPECT_TRUE(r.bytes.empty()); }},
      {"badCrc", [](Faults& f) { f.badCrc = true; },
       [](const Bytes& g, const Reply& r) {
         ASSERT_EQ(r.bytes.size(), g.size());
         EXPECT_TRUE(std::equal(g.begin(), g.end() - 2, r.bytes.begin()));
         EXPECT_NE(r.bytes, g);
       }},
      {"late", [](Faults& f) { f.lateLastByteMs = 80; },
       [](const Bytes& g, const Reply& r) {
         EXPECT_EQ(r.bytes, g);
         EXPECT_EQ(r.lateLastByteMs, 80);
       }},
      {"extra", [](Faults& f) { f.extraByte = true; },
       [](const Bytes& g, const Reply& r) {
         EXPECT_EQ(r.bytes.size(), g.size() + 1);
         EXPECT_TRUE(std::equal(g.begin(), g.end(), r.bytes.begin()));
       }},
      {"stray byte before", [](Faults& f) { f.strayByteBefore = true; },
       [](const Bytes& g, const Reply& r) {
         ASSERT_EQ(r.bytes.size(), g.size() + 1);
         EXPECT_TRUE(std::equal(g.begin(), g.end(), r.bytes.begin() + 1));
       }},
      {"wrong station", [](Faults& f) { f.wrongStation = true; },
       [](const Bytes& g, const Reply& r) {
         ASSERT_EQ(r.bytes.size(), g.size());
         EXPECT_NE(r.bytes[0], g[0]);
         EXPECT_TRUE(std::equal(g.begin() + 1, g.end() - 2, r.bytes.begin() + 1));
         const uint16_t c = crc16(r.bytes.data(), r.bytes.size() - 2);
         EXPECT_EQ(r.bytes[r.bytes.size() - 2], c & 0xFF);  // a valid frame, of another drive
         EXPECT_EQ(r.bytes.back(), c >> 8);
       }},
      {"refuse with 4", [](Faults& f) { f.refuseWith = 4; },
       [](const Bytes& g, const Reply& r) {
         EXPECT_EQ(r.bytes, withCrc({g[0], uint8_t(g[1] | 0x80), 4}));
       }},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (const Bytes& req : {readFrame(0, 1), writeFrame(31, 1500)}) {
      SimDrive d;
      const Bytes good = d.handleRequest(req, 0);
      c.set(d.faults());
      c.check(good, d.respond(req, 0));
      d.faults() = Faults{};
      EXPECT_EQ(d.handleRequest(req, 0), good);
    }
  }
}

TEST_F(SimDriveTest, WrongEchoAndWrongByteCountKeepAValidCrc) {
  auto crcOk = [](const Bytes& r) {
    const uint16_t c = crc16(r.data(), r.size() - 2);
    return r[r.size() - 2] == (c & 0xFF) && r.back() == (c >> 8);
  };
  drive.faults().wrongEcho = true;
  Bytes echo = ask(writeFrame(31, 1500));
  EXPECT_TRUE(crcOk(echo));
  EXPECT_EQ(echo[5], (1500 & 0xFF) + 1);
  EXPECT_EQ(readOne(31), 1500);  // the write itself went through
  drive.faults() = Faults{};
  drive.faults().wrongByteCount = true;
  Bytes read = ask(readFrame(0, 2));
  EXPECT_EQ(read.size(), 9u);
  EXPECT_NE(read[2], 4);
  EXPECT_TRUE(crcOk(read));
}

TEST_F(SimDriveTest, CountedSilences) {
  drive.faults().failNext = 2;
  EXPECT_TRUE(ask(writeFrame(0, 1)).empty());
  EXPECT_TRUE(ask(readFrame(0, 1)).empty());
  EXPECT_EQ(readOne(0), 800);  // an unheard write changed nothing
  drive.faults().stopAfterRequests = 2;
  EXPECT_FALSE(ask(readFrame(0, 1)).empty());
  EXPECT_FALSE(ask(readFrame(0, 1)).empty());
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(ask(readFrame(0, 1)).empty());
  EXPECT_EQ(drive.requests().size(), 8u);
}

}  // namespace
}  // namespace kestrune::sim
