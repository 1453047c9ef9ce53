#pragma once
// Request frames, reply decoding and a frame-level master for the simulator's tests.

#include <cstdint>
#include <utility>
#include <vector>

#include "sim/sim_drive.h"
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

// Talks to a drive frame by frame at a time the test moves on by hand.
struct FrameMaster {
  Bytes ask(const Bytes& frame) { return drive.handleRequest(frame, now); }
  std::vector<int> readWords(int address, int count) {
    return replyWords(ask(readFrame(address, count)));
  }
  // The register as an unsigned word, -1 when the drive did not answer.
  int readOne(int address) {
    auto w = readWords(address, 1);
    return w.size() == 1 ? static_cast<uint16_t>(w[0]) : -1;
  }
  bool writeOk(int address, int value) {
    return ask(writeFrame(address, value)) == writeFrame(address, value);
  }
  // Writes in order; false at the first write that is not echoed.
  bool writeAll(const std::vector<std::pair<int, int>>& writes) {
    for (auto [a, v] : writes)
      if (!writeOk(a, v)) return false;
    return true;
  }
  // `blocks` reads of 50 registers from `first`, as the tool reads the buffer, signed.
  std::vector<int> readBlocks(int first, int blocks) {
    std::vector<int> all;
    for (int b = 0; b < blocks; ++b) {
      auto words = readWords(first + 50 * b, 50);
      if (words.size() != 50) return {};
      all.insert(all.end(), words.begin(), words.end());
    }
    return all;
  }
  void waitMs(int ms) { now += ms; }

  SimDrive drive;
  int64_t now = 1000;
};

}  // namespace kestrune::sim::test
