#pragma once
#include <cstddef>
#include <cstdint>

namespace kestrune {

// Modbus CRC-16 (initial 0xFFFF, reflected polynomial 0xA001). The low byte goes on the wire
// first.
uint16_t crc16(const uint8_t* data, size_t length);

}  // namespace kestrune
