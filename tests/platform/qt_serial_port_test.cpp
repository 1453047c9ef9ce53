// The real serial port's writes, on a pseudo-terminal whose other end the test holds: every
// byte is on the line when writeByte returns, without an event loop, and a line that has gone
// away closes the port and says so once.
#include "platform/qt_serial_port.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <vector>

namespace kestrune {
namespace {

class PtyLine : public ::testing::Test {
 protected:
  void SetUp() override {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    QString error;
    ASSERT_TRUE(port.open(QString::fromLocal8Bit(ptsname(master_)), 38400, &error))
        << error.toStdString();
    port.onLost = [this](const QString&) { ++lost; };
  }
  void TearDown() override {
    port.close();
    if (master_ >= 0) ::close(master_);
  }
  // What the drive's end holds now, waiting for none of it.
  std::vector<uint8_t> drain() {
    std::vector<uint8_t> got;
    pollfd p{master_, POLLIN, 0};
    while (poll(&p, 1, 0) == 1 && (p.revents & POLLIN)) {
      uint8_t buf[64];
      const ssize_t n = ::read(master_, buf, sizeof buf);
      if (n <= 0) break;
      got.insert(got.end(), buf, buf + n);
    }
    return got;
  }
  void hangUp() {
    ::close(master_);
    master_ = -1;
  }

  QtSerialPort port;
  int lost = 0;

 private:
  int master_ = -1;
};

TEST_F(PtyLine, EveryByteIsOnTheLineWhenTheWriteReturns) {
  const std::vector<uint8_t> request = {0x01, 0x03, 0x00, 0xFD, 0x00, 0x01, 0x15, 0xFA};
  std::vector<uint8_t> seen;
  for (uint8_t b : request) {
    port.writeByte(b);
    // Only the pseudo-terminal's own hand-over may take a moment; no event of ours runs.
    for (int tries = 0; tries < 1000 && seen.size() < request.size(); ++tries) {
      const std::vector<uint8_t> got = drain();
      seen.insert(seen.end(), got.begin(), got.end());
      if (!got.empty()) break;
      usleep(100);
    }
  }
  EXPECT_EQ(seen, request);
}

TEST_F(PtyLine, WritingToALineThatWentAwayClosesThePortOnce) {
  hangUp();
  port.writeByte(0x01);
  EXPECT_FALSE(port.isOpen());
  EXPECT_EQ(lost, 1);
  EXPECT_FALSE(port.lostReason().isEmpty());
  port.writeByte(0x03);
  EXPECT_EQ(lost, 1);
}

}  // namespace
}  // namespace kestrune
