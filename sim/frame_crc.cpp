/*
 * Works out the checksum bit by bit, without a table. Appending and checking both go through
 * frameCrc() and use the same byte order, so they must change together.
 */
#include "sim/frame_crc.h"

namespace kestrune::sim {

uint16_t frameCrc(const uint8_t* data, size_t length) {
  uint16_t crc = 0xFFFF;
  for (size_t i = 0; i < length; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
  }
  return crc;
}

void appendFrameCrc(std::vector<uint8_t>& frame) {
  const uint16_t crc = frameCrc(frame.data(), frame.size());
  frame.push_back(static_cast<uint8_t>(crc & 0xFF));
  frame.push_back(static_cast<uint8_t>(crc >> 8));
}

bool frameCrcMatches(const std::vector<uint8_t>& frame) {
  // Needs at least one byte besides the CRC; this also keeps size() - 2 from wrapping round.
  if (frame.size() < 3) return false;
  const uint16_t crc = frameCrc(frame.data(), frame.size() - 2);
  return frame[frame.size() - 2] == (crc & 0xFF) && frame.back() == (crc >> 8);
}

}  // namespace kestrune::sim
