#pragma once
// An in-process serial line to a SimDrive, timed on a Clock (the real one or a test's virtual
// clock) as the real line would be.

#include <QSet>
#include <QString>
#include <functional>
#include <vector>

#include "platform/clock.h"
#include "platform/serial_port.h"
#include "sim/frame_sync.h"
#include "sim/sim_drive.h"

namespace kestrune::sim {

// Reply bytes become readable after the drive's processing time plus the line time of the
// reply at the opened baud rate (8N2: 11 bits a byte). open() fails with an error text for
// device names configured as missing; clear() discards input and a partial request. The line
// can be lost as a pulled USB adapter is: the port closes itself, tells onLost once, and
// cannot be opened again until the adapter is back.
class SimPort final : public kestrune::SerialPort {
 public:
  static constexpr double kProcessingMs = 1.0;

  SimPort(SimDrive& drive, kestrune::Clock& clock) : drive_(drive), clock_(clock) {}

  bool open(const QString& device, int baud, QString* error) override;
  void close() override;
  bool isOpen() const override { return open_; }
  int bytesAvailable() override;
  std::vector<uint8_t> readAll() override;
  void writeByte(uint8_t byte) override;
  void clear() override;

  // Device names whose open() fails as if nothing were connected there.
  void setMissing(const QString& device) { missing_.insert(device); }
  QString openedDevice() const { return device_; }
  int baud() const { return baud_; }
  // Every byte written while open, in order.
  const std::vector<uint8_t>& written() const { return written_; }

  // The adapter is pulled now: an open port closes and onLost is told `reason` once; until
  // replug() every open() fails with "No such device". The drive keeps its state.
  void unplug(const QString& reason = QStringLiteral("Input/output error"));
  // The next n requests reach the drive and are answered; the adapter goes at the first byte
  // written after them.
  void unplugAfterRequests(int n) { requestsBeforeLoss_ = n; }
  void replug();
  bool unplugged() const { return unplugged_; }
  // Told once, after the port has closed itself because the line went away.
  std::function<void(const QString& reason)> onLost;

 private:
  struct Pending {
    double atMs;
    uint8_t byte;
  };
  void release();
  double byteTimeMs() const { return 11.0 * 1000.0 / baud_; }

  SimDrive& drive_;
  kestrune::Clock& clock_;
  FrameSync sync_;
  QSet<QString> missing_;
  QString device_;
  bool open_ = false;
  int baud_ = 38400;
  std::vector<Pending> pending_;
  std::vector<uint8_t> input_;
  std::vector<uint8_t> written_;
  bool unplugged_ = false;
  int requestsBeforeLoss_ = -1;  // < 0: not armed
};

}  // namespace kestrune::sim
