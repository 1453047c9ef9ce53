#pragma once
// A serial port seen from the side: it passes everything on to the real port and tells an
// observer about each request frame as it goes out, so the command-line program can show how
// far a long sequence has come without the sequence knowing. It also keeps why the port would
// not open.

#include <functional>

#include "platform/serial_port.h"

namespace kestrune::cli {

class WatchedPort final : public SerialPort {
 public:
  // Told the function code and register of every request, once its eighth byte has left.
  using FrameObserver = std::function<void(int function, int reg)>;

  explicit WatchedPort(SerialPort& inner, FrameObserver observer = nullptr)
      : inner_(inner), observer_(std::move(observer)) {}

  bool open(const QString& device, int baud, QString* error) override;
  void close() override { inner_.close(); }
  bool isOpen() const override { return inner_.isOpen(); }
  int bytesAvailable() override { return inner_.bytesAvailable(); }
  std::vector<uint8_t> readAll() override { return inner_.readAll(); }
  void writeByte(uint8_t byte) override;
  void clear() override;

  // The system's reason when the last open failed, empty otherwise.
  const QString& openError() const { return openError_; }
  // Function code and register of the last request sent (0, -1 before the first).
  int lastFunction() const { return lastFunction_; }
  int lastRegister() const { return lastRegister_; }

 private:
  SerialPort& inner_;
  FrameObserver observer_;
  QString openError_;
  uint8_t frame_[8] = {};
  int filled_ = 0;
  int lastFunction_ = 0;
  int lastRegister_ = -1;
};

}  // namespace kestrune::cli
