#pragma once
// Request frames and reply decoding for the simulator's tests.

#include <cstdint>
#include <vector>

#include "tests/support/scripted_port.h"

namespace kestrune::sim::test {

using Bytes = std::vector<uint8_t>;

inline Bytes readFrame(int address, int count, uint8_t station = 1) {
  return kestrune::test::withCrc({station, 3, uint8_t(address >> 8), uint8_t(address & 0xFF),
                                  uint8_t(count >> 8), uint8_t(count & 0xFF)});
}

inline Bytes writeFrame(int address, int value, uint8_t station = 1) {
  return kestrune::test::withCrc({station, 6, uint8_t(address >> 8), uint8_t(address & 0xFF),
                                  uint8_t(value >> 8), uint8_t(value & 0xFF)});
}

// Words of a function-3 reply, signed; empty when it is not one.
inline std::vector<int> replyWords(const Bytes& reply) {
  std::vector<int> out;
  if (reply.size() < 5 || reply[1] != 3) return out;
  for (size_t i = 3; i + 3 < reply.size(); i += 2)
    out.push_back(int16_t(reply[i] << 8 | reply[i + 1]));
  return out;
}

}  // namespace kestrune::sim::test
