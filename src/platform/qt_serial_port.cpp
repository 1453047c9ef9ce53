#include "platform/qt_serial_port.h"

#include <unistd.h>

#include <QFileInfo>
#include <QSerialPortInfo>
#include <cerrno>
#include <cstring>

#include "platform/open_file_limit.h"

namespace kestrune {

QtSerialPort::QtSerialPort() : port_(std::make_unique<QSerialPort>()) {
  QObject::connect(port_.get(), &QSerialPort::errorOccurred,
                   [this](QSerialPort::SerialPortError e) { onError(e); });
}

QtSerialPort::~QtSerialPort() {
  close();
}

bool QtSerialPort::open(const QString& device, int baud, QString* error) {
  close();
  lostReason_.clear();
  port_->setPortName(device);
  if (!port_->open(QIODevice::ReadWrite)) {
    if (error) {
      const QByteArray path = QFile::encodeName(device);
      const bool exists = QFileInfo::exists(device);
      const bool readWritable = exists && ::access(path.constData(), R_OK | W_OK) == 0;
      // Qt words a lock file it could not create for lack of files as a permission error.
      const PortOpenFault fault = outOfOpenFiles()
                                      ? PortOpenFault::TooManyOpenFiles
                                      : classifyOpenFailure(port_->error(), exists, readWritable);
      *error = openFailureText(device, fault, port_->errorString(), openFileLimit());
    }
    return false;
  }
  bool ok = port_->setBaudRate(baud) && port_->setDataBits(QSerialPort::Data8) &&
            port_->setParity(QSerialPort::NoParity) && port_->setStopBits(QSerialPort::TwoStop) &&
            port_->setFlowControl(QSerialPort::NoFlowControl);
  if (!ok) {
    if (error) *error = port_->errorString();
    port_->close();
    return false;
  }
  // Input that arrived before the port was ours is not a reply to anything we sent.
  port_->clear();
  return true;
}

void QtSerialPort::close() {
  if (port_->isOpen()) port_->close();
}

bool QtSerialPort::isOpen() const {
  return port_->isOpen();
}

int QtSerialPort::bytesAvailable() {
  if (!port_->isOpen()) return 0;
  // Qt's buffer fills only when its notifier runs; pull in what the line holds now so the
  // count never depends on which event loop happens to be running.
  port_->waitForReadyRead(0);
  return port_->isOpen() ? static_cast<int>(port_->bytesAvailable()) : 0;
}

std::vector<uint8_t> QtSerialPort::readAll() {
  if (!port_->isOpen()) return {};
  QByteArray data = port_->readAll();
  return std::vector<uint8_t>(data.begin(), data.end());
}

void QtSerialPort::writeByte(uint8_t byte) {
  if (!port_->isOpen()) return;
  // The link times each byte, so it goes to the device at once, in one system call: Qt's own
  // write would queue it until the event loop runs, and its flush turns on a write notifier that
  // the next wait then has to serve. Nothing waits for the byte to leave: the link's wait after
  // each byte is longer than the line takes to send it.
  const char c = static_cast<char>(byte);
  if (port_->bytesToWrite() == 0) {
    ssize_t written;
    do {
      written = ::write(static_cast<int>(port_->handle()), &c, 1);
    } while (written < 0 && errno == EINTR);
    if (written == 1) return;
    if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      lose(QString::fromLocal8Bit(std::strerror(errno)));
      return;
    }
  }
  // The device's output buffer is full: Qt queues the byte behind any it holds already and
  // sends them as soon as the device takes them.
  port_->write(&c, 1);
  port_->flush();
}

void QtSerialPort::clear() {
  if (!port_->isOpen()) return;
  port_->clear();
  port_->readAll();
}

void QtSerialPort::onError(QSerialPort::SerialPortError error) {
  if (error == QSerialPort::ReadError || error == QSerialPort::ResourceError ||
      error == QSerialPort::WriteError) {
    // The line went away: one report, then the port is closed, not a storm of errors.
    if (port_->isOpen()) lose(port_->errorString());
  }
}

void QtSerialPort::lose(const QString& reason) {
  lostReason_ = reason;
  port_->close();
  if (onLost) onLost(lostReason_);
}

PortOpenFault classifyOpenFailure(QSerialPort::SerialPortError error, bool exists,
                                  bool readWritable) {
  if (error == QSerialPort::DeviceNotFoundError || !exists) return PortOpenFault::Missing;
  if (error == QSerialPort::PermissionError)
    return readWritable ? PortOpenFault::Busy : PortOpenFault::NotPermitted;
  return PortOpenFault::Other;
}

QString openFailureText(const QString& device, PortOpenFault fault, const QString& systemText,
                        long openFileLimit) {
  switch (fault) {
    case PortOpenFault::TooManyOpenFiles:
      return QStringLiteral(
                 "%1 cannot be opened: the program already has as many files open as it may "
                 "(%2, see \"ulimit -n\"); raise that limit, or use fewer ports at once.")
          .arg(device)
          .arg(openFileLimit);
    case PortOpenFault::Missing:
      return QStringLiteral(
                 "%1 is missing: no such device is connected (is the adapter plugged "
                 "in?).")
          .arg(device);
    case PortOpenFault::Busy:
      return QStringLiteral(
                 "%1 is busy: another program is using it (close that program, or "
                 "choose another port).")
          .arg(device);
    case PortOpenFault::NotPermitted:
      // The usual fix on Linux: serial devices belong to the dialout group.
      return QStringLiteral(
                 "%1 is not permitted for this user. On Linux, serial devices belong "
                 "to the dialout group: add yourself with \"sudo usermod -aG dialout "
                 "$USER\", then log out and in again.")
          .arg(device);
    case PortOpenFault::Other:
      break;
  }
  return QStringLiteral("%1 cannot be opened: %2.").arg(device, systemText);
}

QStringList systemSerialPorts() {
  QStringList out;
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
    out << info.systemLocation();
  return out;
}

}  // namespace kestrune
