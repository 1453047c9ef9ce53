/*
 * Reads a stream to its end without blocking for ever, giving up when it grows too large or stays
 * silent too long.
 */
#include "platform/bounded_read.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kestrune {

// Symbolic links are followed, and a path that cannot be examined gives false.
bool isRegularFile(const QString& path) {
  struct stat st {};
  return ::stat(path.toLocal8Bit().constData(), &st) == 0 && S_ISREG(st.st_mode);
}

BoundedRead readBoundedStream(const QString& path, qsizetype maxBytes, int idleMs) {
  BoundedRead result;
  // Without O_NONBLOCK, opening a named pipe that has no writer waits for one for ever.
  const int fd = ::open(path.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    result.outcome = BoundedRead::Outcome::CannotOpen;
    result.error = QString::fromLocal8Bit(std::strerror(errno));
    return result;
  }
  char chunk[4096];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n > 0) {
      result.bytes.append(chunk, n);
      // Exactly maxBytes is still accepted; the buffer can pass the limit by at most one chunk
      // before reading stops.
      if (result.bytes.size() > maxBytes) {
        result.outcome = BoundedRead::Outcome::TooLarge;
        break;
      }
      continue;
    }
    if (n == 0) break;  // the writer has closed its end: the whole stream is read
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      result.outcome = BoundedRead::Outcome::CannotOpen;
      result.error = QString::fromLocal8Bit(std::strerror(errno));
      break;
    }
    pollfd waiting{fd, POLLIN, 0};
    // The idle time starts afresh at each wait, so it bounds one silence and not the whole read.
    const int ready = ::poll(&waiting, 1, idleMs);
    if (ready == 0) {
      result.outcome = BoundedRead::Outcome::TimedOut;
      break;
    }
    // An interrupted wait goes back to the read, as does a hang-up or error event, whose result
    // the read then reports.
    if (ready < 0 && errno != EINTR) {
      result.outcome = BoundedRead::Outcome::CannotOpen;
      result.error = QString::fromLocal8Bit(std::strerror(errno));
      break;
    }
  }
  ::close(fd);
  // A partial stream is never handed back with a failure.
  if (result.outcome != BoundedRead::Outcome::Read) result.bytes.clear();
  return result;
}

}  // namespace kestrune
