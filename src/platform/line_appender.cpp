#include "platform/line_appender.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

namespace kestrune {

LineAppender::~LineAppender() {
  if (fd_ >= 0) ::close(fd_);
}

bool LineAppender::open(const QString& path, QString* error) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (fd_ >= 0) ::close(fd_);
  fd_ =
      ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  // A record the engineer made read-only is kept as it is, also when the tool runs as root,
  // whom the system lets write it: as the whole-file writer keeps such a file.
  struct stat st {};
  if (fd_ >= 0 && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0) {
    ::close(fd_);
    fd_ = -1;
    errno = EACCES;
  }
  if (fd_ < 0 && error) *error = qt_error_string(errno);
  return fd_ >= 0;
}

bool LineAppender::append(const QByteArray& line, QString* error) {
  const QByteArray whole = line + '\n';
  const std::lock_guard<std::mutex> lock(mutex_);
  const char* at = whole.constData();
  qsizetype left = whole.size();
  // One write takes the whole line; a write cut short by a signal or a full disk goes on where
  // it stopped, still under the lock, so no other line gets in between.
  while (left > 0) {
    const ssize_t n = fd_ < 0 ? -1 : ::write(fd_, at, static_cast<size_t>(left));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (error) *error = qt_error_string(fd_ < 0 ? EBADF : n < 0 ? errno : ENOSPC);
      return false;
    }
    at += n;
    left -= n;
  }
  return true;
}

}  // namespace kestrune
