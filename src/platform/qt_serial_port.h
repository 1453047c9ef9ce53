#pragma once
#include <QSerialPort>
#include <functional>
#include <memory>

#include "platform/serial_port.h"

namespace kestrune {

// QSerialPort in raw 8N2. It pulls pending input in before counting, sends every byte at once and
// closes itself once when the other end of the line goes away (adapter pulled, pty closed).
class QtSerialPort final : public SerialPort {
 public:
  QtSerialPort();
  ~QtSerialPort() override;
  bool open(const QString& device, int baud, QString* error) override;
  void close() override;
  bool isOpen() const override;
  int bytesAvailable() override;
  std::vector<uint8_t> readAll() override;
  void writeByte(uint8_t byte) override;
  void clear() override;

  // Why the port closed itself, empty while it is fine.
  QString lostReason() const { return lostReason_; }
  // Told once, after the port has closed itself because the line went away.
  std::function<void(const QString& reason)> onLost;

 private:
  void onError(QSerialPort::SerialPortError error);
  // Closes the port after the line went away and tells onLost, once.
  void lose(const QString& reason);
  std::unique_ptr<QSerialPort> port_;
  QString lostReason_;
};

// Why a serial device would not open, in the terms the engineer can act on.
enum class PortOpenFault {
  Missing,           // no such device: nothing plugged in there, or a wrong name
  Busy,              // another program has it open (Qt's lock file or the device's exclusive mode)
  NotPermitted,      // this user may not open it
  TooManyOpenFiles,  // this program (or the system) has as many files open as it may
  Other,
};

// Qt reports a device locked by another program and a device this user may not open alike, as
// a permission error; whether the device file is readable and writable for us tells them apart.
PortOpenFault classifyOpenFailure(QSerialPort::SerialPortError error, bool exists,
                                  bool readWritable);
// "/dev/ttyUSB0 is busy: another program is using it (close it, or choose another port)."
// TooManyOpenFiles names the limit, openFileLimit.
QString openFailureText(const QString& device, PortOpenFault fault, const QString& systemText,
                        long openFileLimit = 0);

// Serial devices the system lists, by their system path ("/dev/ttyUSB0").
QStringList systemSerialPorts();

}  // namespace kestrune
