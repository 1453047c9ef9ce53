// The limit on open files: raised as far as the system lets, and a serial port that cannot open
// for lack of files says so instead of blaming another program.
#include "platform/open_file_limit.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

#include "platform/qt_serial_port.h"

namespace kestrune {
namespace {

// Sets the soft limit for the test's length and puts the old one back afterwards.
class SoftLimit {
 public:
  explicit SoftLimit(rlim_t soft) {
    getrlimit(RLIMIT_NOFILE, &saved_);
    rlimit l = saved_;
    l.rlim_cur = soft;
    ok_ = setrlimit(RLIMIT_NOFILE, &l) == 0;
  }
  ~SoftLimit() { setrlimit(RLIMIT_NOFILE, &saved_); }
  bool ok() const { return ok_; }
  const rlimit& saved() const { return saved_; }

 private:
  rlimit saved_{};
  bool ok_ = false;
};

// The lowest free descriptor: with the soft limit there, the next file opened fails.
int lowestFreeDescriptor() {
  const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ::close(fd);
  return fd;
}

TEST(OpenFileLimit, RaisedToWhatTheSystemAllows) {
  rlimit hard{};
  getrlimit(RLIMIT_NOFILE, &hard);
  if (hard.rlim_max < 512) GTEST_SKIP() << "the hard limit is below 512";
  SoftLimit low(256);
  ASSERT_TRUE(low.ok());
  EXPECT_EQ(openFileLimit(), 256);
  EXPECT_EQ(raiseOpenFileLimit(), static_cast<long>(hard.rlim_max));
  EXPECT_EQ(openFileLimit(), static_cast<long>(hard.rlim_max));
}

// The size of this program's table of open files, as the system reports it.
long fileTableSize() {
  FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return -1;
  char line[256];
  long size = -1;
  while (std::fgets(line, sizeof line, status))
    if (std::sscanf(line, "FDSize: %ld", &size) == 1) break;
  std::fclose(status);
  return size;
}

// Room made up front, within the limit, and no file left open for it.
TEST(OpenFileLimit, RoomForManyFilesIsMadeWithinTheLimit) {
  if (fileTableSize() < 0) GTEST_SKIP() << "the system does not report its table of open files";
  const int free = lowestFreeDescriptor();
  {
    SoftLimit limit(static_cast<rlim_t>(free) + 3000);
    ASSERT_TRUE(limit.ok());
    ASSERT_LT(fileTableSize(), free + 2000);
    reserveOpenFiles(2000);
    EXPECT_GE(fileTableSize(), free + 2000);
    reserveOpenFiles(1000000);  // more than the limit allows: as many as it does
    EXPECT_GE(fileTableSize(), free + 3000);
  }
  EXPECT_EQ(lowestFreeDescriptor(), free);
}

TEST(OpenFileLimit, APortThatCannotOpenForLackOfFilesSaysSo) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const QString device = QString::fromLocal8Bit(ptsname(master));
  QtSerialPort port;
  QString error;
  {
    const int limit = lowestFreeDescriptor();
    SoftLimit full(static_cast<rlim_t>(limit));
    ASSERT_TRUE(full.ok());
    EXPECT_TRUE(outOfOpenFiles());
    EXPECT_FALSE(port.open(device, 38400, &error));
    EXPECT_EQ(error.toStdString(),
              openFailureText(device, PortOpenFault::TooManyOpenFiles, {}, limit).toStdString());
  }
  EXPECT_FALSE(outOfOpenFiles());
  EXPECT_TRUE(error.contains("as many files open as it may")) << error.toStdString();
  // With files to spare the same device opens.
  EXPECT_TRUE(port.open(device, 38400, &error)) << error.toStdString();
  port.close();
  ::close(master);
}

}  // namespace
}  // namespace kestrune
