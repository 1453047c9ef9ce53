#pragma once
// A serial port whose input the test scripts: bytes that become readable at a given time of
// the clock, and a record of every byte written.

#include <deque>
#include <functional>
#include <vector>

#include "platform/clock.h"
#include "platform/serial_port.h"

namespace kestrune::test {

class ScriptedPort final : public SerialPort {
 public:
  explicit ScriptedPort(Clock& clock) : clock_(clock) {}

  bool open(const QString& device, int, QString* error) override;
  void close() override { open_ = false; }
  bool isOpen() const override { return open_; }
  int bytesAvailable() override;
  std::vector<uint8_t> readAll() override;
  void writeByte(uint8_t byte) override;
  void clear() override;

  // Bytes that become readable `delayMs` after the request's last byte was written.
  void queueReply(std::vector<uint8_t> bytes, int delayMs = 0);
  // Makes the last byte of the next reply arrive `lateMs` after the rest.
  void lateLastByte(int lateMs) { lateLastByteMs_ = lateMs; }
  // Called with each complete 8-byte request; may queue a reply.
  std::function<void(const std::vector<uint8_t>&)> onRequest;

  const std::vector<uint8_t>& written() const { return written_; }
  std::vector<std::vector<uint8_t>> requests() const;
  int clears() const { return clears_; }
  bool failOpen = false;

 private:
  struct Pending {
    int64_t at;
    uint8_t byte;
  };
  void release();
  Clock& clock_;
  bool open_ = false;
  std::vector<uint8_t> written_;
  std::vector<uint8_t> current_;
  std::deque<std::vector<uint8_t>> replies_;
  std::deque<int> replyDelays_;
  std::vector<Pending> pending_;
  std::vector<uint8_t> input_;
  int lateLastByteMs_ = 0;
  int clears_ = 0;
};

// A frame with its Modbus CRC appended.
std::vector<uint8_t> withCrc(std::vector<uint8_t> bytes);

}  // namespace kestrune::test
