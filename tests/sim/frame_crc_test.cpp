// The drive's own CRC against the well-known Modbus check value and the tool's CRC, which it
// must agree with without sharing its code.
#include "sim/frame_crc.h"

#include <gtest/gtest.h>

#include <random>

#include "link/crc16.h"

namespace kestrune::sim {
namespace {

TEST(FrameCrc, KnownModbusFrame) {
  // Read 10 holding registers from 0 at station 1 goes on the line as 01 03 00 00 00 0A C5 CD.
  std::vector<uint8_t> frame{1, 3, 0, 0, 0, 10};
  appendFrameCrc(frame);
  EXPECT_EQ(frame, (std::vector<uint8_t>{1, 3, 0, 0, 0, 10, 0xC5, 0xCD}));
  EXPECT_TRUE(frameCrcMatches(frame));
  frame[3] ^= 0x10;
  EXPECT_FALSE(frameCrcMatches(frame));
  EXPECT_EQ(frameCrc(nullptr, 0), 0xFFFF);
  EXPECT_FALSE(frameCrcMatches({0x12, 0x34}));
}

TEST(FrameCrc, AgreesWithTheToolOnRandomFrames) {
  std::mt19937 rng(5);
  for (int n = 0; n < 300; ++n) {
    std::vector<uint8_t> bytes(1 + n % 255);
    for (auto& b : bytes) b = static_cast<uint8_t>(rng());
    EXPECT_EQ(frameCrc(bytes.data(), bytes.size()), crc16(bytes.data(), bytes.size()))
        << "length " << bytes.size();
  }
}

}  // namespace
}  // namespace kestrune::sim
