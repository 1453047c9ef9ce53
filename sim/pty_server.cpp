#include "sim/pty_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "sim/frame_sync.h"

namespace kestrune::sim {

namespace {

int64_t monotonicMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool makeRaw(int fd) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) return false;
  cfmakeraw(&t);
  t.c_cflag |= CLOCAL | CREAD | CSTOPB;
  cfsetispeed(&t, B38400);
  cfsetospeed(&t, B38400);
  return tcsetattr(fd, TCSANOW, &t) == 0;
}

std::string errnoText(const char* what) {
  return std::string(what) + ": " + std::strerror(errno);
}

// A stale link from an earlier run is replaced; anything else at that path is not ours.
bool placeLink(const std::string& link, const std::string& target, std::string* error) {
  struct stat st {};
  if (lstat(link.c_str(), &st) == 0) {
    if (!S_ISLNK(st.st_mode)) {
      *error = link + " exists and is not a symbolic link; not replacing it";
      return false;
    }
    if (unlink(link.c_str()) != 0) {
      *error = errnoText(("cannot remove " + link).c_str());
      return false;
    }
  }
  if (symlink(target.c_str(), link.c_str()) != 0) {
    *error = errnoText(("cannot create " + link).c_str());
    return false;
  }
  return true;
}

}  // namespace

PtyServer::~PtyServer() {
  removeLink();
  if (slave_ >= 0) ::close(slave_);
  if (master_ >= 0) ::close(master_);
}

bool PtyServer::start(const PtyServerOptions& options, std::string* error) {
  master_ = posix_openpt(O_RDWR | O_NOCTTY);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
    *error = errnoText("cannot create a pseudo-terminal");
    return false;
  }
  const char* name = ptsname(master_);
  if (name == nullptr) {
    *error = errnoText("ptsname");
    return false;
  }
  device_ = name;
  // Holding the slave open ourselves keeps the master usable when a client closes the port
  // and opens it again; otherwise reads on the master fail with EIO in between.
  slave_ = ::open(device_.c_str(), O_RDWR | O_NOCTTY);
  if (slave_ < 0 || !makeRaw(slave_)) {
    *error = errnoText(("cannot set up " + device_).c_str());
    return false;
  }
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  if (!placeLink(options.linkPath, device_, error)) return false;
  link_ = options.linkPath;
  return true;
}

void PtyServer::removeLink() {
  if (link_.empty()) return;
  char target[4096];
  const ssize_t n = readlink(link_.c_str(), target, sizeof target - 1);
  if (n > 0 && std::string(target, static_cast<size_t>(n)) == device_) unlink(link_.c_str());
  link_.clear();
}

void PtyServer::serve(const volatile int* stop) {
  FrameSync sync;
  while (!*stop) {
    pollfd p{master_, POLLIN, 0};
    const int r = poll(&p, 1, pollTimeoutMs(monotonicMs()));
    const int64_t now = monotonicMs();
    if (r > 0 && (p.revents & POLLIN)) {
      uint8_t buf[256];
      const ssize_t n = ::read(master_, buf, sizeof buf);
      for (ssize_t i = 0; i < n; ++i) {
        auto frame = sync.feed(buf[i], now);
        if (!frame) continue;
        Reply reply = drive_.respond(*frame, now);
        if (reply.bytes.empty()) continue;
        // The drive takes about a millisecond to answer; a late last byte follows on its own.
        std::vector<uint8_t> head(reply.bytes.begin(), reply.bytes.end() - 1);
        output_.push_back({now + 1, head});
        output_.push_back({now + 1 + reply.lateLastByteMs, {reply.bytes.back()}});
      }
    } else if (r > 0 && (p.revents & (POLLHUP | POLLERR))) {
      // No client has the line open; wait for the next one without spinning.
      usleep(10000);
    }
    flushDue(monotonicMs());
  }
}

int PtyServer::pollTimeoutMs(int64_t nowMs) const {
  int timeout = 50;
  for (const Pending& p : output_)
    timeout = std::min<int64_t>(timeout, std::max<int64_t>(0, p.atMs - nowMs));
  return timeout;
}

void PtyServer::flushDue(int64_t nowMs) {
  auto due = [nowMs](const Pending& p) { return p.atMs <= nowMs; };
  // Output leaves in the order it was made: stop at the first entry not yet due.
  while (!output_.empty() && due(output_.front())) {
    const auto& bytes = output_.front().bytes;
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t w = ::write(master_, bytes.data() + done, bytes.size() - done);
      if (w <= 0) break;
      done += static_cast<size_t>(w);
    }
    output_.erase(output_.begin());
  }
}

}  // namespace kestrune::sim
