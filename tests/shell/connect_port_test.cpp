// Why a serial device would not open, as the Connect window's failure message details it: the
// real QSerialPort on a missing device and on a pseudo-terminal another port holds, and the
// permission case (which a test running as root cannot provoke) through the classification.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include "platform/qt_serial_port.h"

namespace kestrune {
namespace {

TEST(ConnectPort, AMissingDeviceIsNamedAsMissing) {
  QtSerialPort port;
  QString error;
  EXPECT_FALSE(port.open("/dev/kestrune-no-such-device", 38400, &error));
  EXPECT_EQ(error.toStdString(),
            "/dev/kestrune-no-such-device is missing: no such device is connected (is the adapter "
            "plugged in?).");
}

// A pseudo-terminal plays the serial device, and two ports in the same process compete for it. The
// second must fail while the first holds it and succeed once the first has closed.
TEST(ConnectPort, ADeviceAnotherPortHoldsIsNamedAsBusy) {
  // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process. Its
  // other end can be opened only after grantpt and unlockpt have succeeded on this descriptor.
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  // ptsname may return a static buffer that a later call overwrites, so the name is copied into a
  // QString at once.
  const QString device = QString::fromLocal8Bit(ptsname(master));
  QtSerialPort holder, second;
  ASSERT_TRUE(holder.open(device, 38400, nullptr));
  QString error;
  EXPECT_FALSE(second.open(device, 38400, &error));
  EXPECT_EQ(error, device +
                       " is busy: another program is using it (close that program, or "
                       "choose another port).");
  holder.close();
  // The port object that failed before is used again, so a failed open must leave it able to open
  // later.
  EXPECT_TRUE(second.open(device, 38400, &error)) << error.toStdString();
  second.close();
  ::close(master);
}

TEST(ConnectPort, OpenFailuresAreClassifiedByWhatTheEngineerCanDo) {
  struct Case {
    QSerialPort::SerialPortError error;
    // PermissionError alone is ambiguous and these two flags settle it: no device gives Missing, a
    // device without access gives NotPermitted, and an accessible one gives Busy.
    bool exists, readWritable;
    PortOpenFault fault;
  } cases[] = {
      {QSerialPort::DeviceNotFoundError, false, false, PortOpenFault::Missing},
      {QSerialPort::PermissionError, false, false, PortOpenFault::Missing},
      {QSerialPort::PermissionError, true, false, PortOpenFault::NotPermitted},
      {QSerialPort::PermissionError, true, true, PortOpenFault::Busy},
      {QSerialPort::UnsupportedOperationError, true, true, PortOpenFault::Other},
  };
  for (const Case& c : cases)
    EXPECT_EQ(classifyOpenFailure(c.error, c.exists, c.readWritable), c.fault) << c.error;
  const QString denied = openFailureText("/dev/ttyUSB0", PortOpenFault::NotPermitted, "");
  EXPECT_TRUE(denied.startsWith("/dev/ttyUSB0 is not permitted for this user."))
      << denied.toStdString();
  EXPECT_TRUE(denied.contains("dialout group")) << denied.toStdString();
  EXPECT_EQ(openFailureText("/dev/ttyS0", PortOpenFault::Other, "Inappropriate ioctl for device"),
            "/dev/ttyS0 cannot be opened: Inappropriate ioctl for device.");
}

}  // namespace
}  // namespace kestrune
