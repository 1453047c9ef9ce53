/*
 * Reads and raises the process's soft limit on open files through getrlimit and setrlimit, and
 * opens /dev/null for a moment to grow the descriptor table or to find out whether one more file
 * can be had.
 */
#include "platform/open_file_limit.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace kestrune {

long raiseOpenFileLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return -1;
  if (limit.rlim_cur < limit.rlim_max) {
    rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max;
    // A refused raise leaves `limit` as it was read, so the value returned is still the one in
    // force.
    if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  return static_cast<long>(limit.rlim_cur);
}

void reserveOpenFiles(int files) {
  const int first = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (first < 0) return;
  // The table grows to hold the highest number in use, and never shrinks again.
  const long highest = std::min<long>(openFileLimit() - 1, long(first) + files);
  if (highest > first) {
    // The duplicate gets the lowest free number from `highest` up: first 3 and files 100 under a
    // limit of 1024 ask for 103.
    const int placed = ::fcntl(first, F_DUPFD_CLOEXEC, static_cast<int>(highest));
    if (placed >= 0) ::close(placed);
  }
  ::close(first);
}

long openFileLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return -1;
  return static_cast<long>(limit.rlim_cur);
}

bool outOfOpenFiles() {
  const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    ::close(fd);
    return false;
  }
  return errno == EMFILE || errno == ENFILE;
}

}  // namespace kestrune
