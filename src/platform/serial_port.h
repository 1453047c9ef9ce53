#pragma once
// The serial line to the drive: raw bytes, 8 data bits, no parity, 2 stop bits, no flow control.

#include <QString>
#include <cstdint>
#include <vector>

namespace kestrune {

class SerialPort {
 public:
  virtual ~SerialPort() = default;

  // Opens the device at the given baud rate; on failure returns false and says why in *error.
  virtual bool open(const QString& device, int baud, QString* error) = 0;
  virtual void close() = 0;
  virtual bool isOpen() const = 0;
  // Bytes waiting in the input buffer.
  virtual int bytesAvailable() = 0;
  virtual std::vector<uint8_t> readAll() = 0;
  // Writes one byte; it leaves the PC before the call returns.
  virtual void writeByte(uint8_t byte) = 0;
  // Discards what is waiting in both directions.
  virtual void clear() = 0;
};

}  // namespace kestrune
