#pragma once
// The CRC-16 that ends every frame on the drive's line (polynomial 0xA001 reflected, start
// 0xFFFF), low byte first on the line. The drive computes its own: it shares no code with the
// tool that talks to it.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kestrune::sim {

uint16_t frameCrc(const uint8_t* data, size_t length);

// Appends the CRC of the bytes so far, low byte first.
void appendFrameCrc(std::vector<uint8_t>& frame);

// True when the last two bytes are the CRC of the ones before them.
bool frameCrcMatches(const std::vector<uint8_t>& frame);

}  // namespace kestrune::sim
