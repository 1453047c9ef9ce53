// Reading a pipe or a device as a stream: to its end, within a limit of bytes, never waiting for
// a writer without a limit of time.
#include "platform/bounded_read.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>

namespace kestrune {
namespace {

QString fdPath(int fd) {
  return QStringLiteral("/dev/fd/%1").arg(fd);
}

TEST(BoundedRead, APipeIsReadToItsEnd) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const QByteArray text = "0& 900 \r\n1& 60 \r\n";
  ASSERT_EQ(::write(ends[1], text.constData(), text.size()), text.size());
  ::close(ends[1]);
  const BoundedRead r = readBoundedStream(fdPath(ends[0]), 1024, 5000);
  ::close(ends[0]);
  EXPECT_EQ(r.outcome, BoundedRead::Outcome::Read);
  EXPECT_EQ(r.bytes, text);
}

TEST(BoundedRead, AnEndlessDeviceIsTooLarge) {
  const BoundedRead r = readBoundedStream("/dev/zero", 100000, 5000);
  EXPECT_EQ(r.outcome, BoundedRead::Outcome::TooLarge);
  EXPECT_TRUE(r.bytes.isEmpty());
}

TEST(BoundedRead, APipeWhoseWriterSendsNothingIsGivenUp) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);  // the writer's end stays open and silent
  const BoundedRead r = readBoundedStream(fdPath(ends[0]), 1024, 50);
  ::close(ends[0]);
  ::close(ends[1]);
  EXPECT_EQ(r.outcome, BoundedRead::Outcome::TimedOut);
}

TEST(BoundedRead, ANamedPipeWithoutWriterDoesNotWaitForOne) {
  QTemporaryDir dir;
  const QString fifo = dir.filePath("fifo");
  ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
  EXPECT_FALSE(isRegularFile(fifo));
  const BoundedRead r = readBoundedStream(fifo, 1024, 60000);
  EXPECT_EQ(r.outcome, BoundedRead::Outcome::Read);
  EXPECT_TRUE(r.bytes.isEmpty());
}

TEST(BoundedRead, AMissingPathCannotBeOpened) {
  const BoundedRead r = readBoundedStream("/nonexistent/kestrune", 1024, 50);
  EXPECT_EQ(r.outcome, BoundedRead::Outcome::CannotOpen);
  EXPECT_FALSE(r.error.isEmpty());
  EXPECT_FALSE(isRegularFile("/nonexistent/kestrune"));
  EXPECT_FALSE(isRegularFile("/dev/zero"));
}

}  // namespace
}  // namespace kestrune
