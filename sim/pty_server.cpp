#include "sim/pty_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sim/frame_sync.h"

namespace kestrune::sim {

namespace {

// A pause between two bytes of one request that is noted on standard error.
constexpr int64_t kNotedPauseMs = 20;

constexpr int64_t kTurnaroundMs = 1;

// Milliseconds a reply of this many bytes takes on the line at 38400 baud, 11 bits a byte (a
// start bit, eight data bits, two stop bits), rounded up.
int64_t lineTimeMs(size_t bytes) {
  constexpr int64_t kBitsPerByte = 11, kBaud = 38400;
  return (static_cast<int64_t>(bytes) * kBitsPerByte * 1000 + kBaud - 1) / kBaud;
}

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
    // The system allows only so many pseudo-terminals at once.
    *error = errnoText(errno == ENOSPC ? "cannot create a pseudo-terminal (the system's limit, "
                                         "/proc/sys/kernel/pty/max, is reached)"
                                       : "cannot create a pseudo-terminal");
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
    const int r = poll(&p, 1, pollTimeoutMs(monotonicMs(), sync));
    const int64_t now = monotonicMs();
    if (r > 0 && (p.revents & POLLIN)) {
      onInput(sync, now);
    } else if (r > 0 && (p.revents & (POLLHUP | POLLERR))) {
      // No client has the line open; wait for the next one without spinning.
      usleep(10000);
    } else if (r == 0) {
      // Not one byte until now: the line has been quiet at least since the last byte was read.
      // Only such a pause, seen while this process was awake, is one; bytes merely read late,
      // because the system held this process up, are not a pause in the line.
      sync.quietUntil(now);
    }
    flushDue(monotonicMs());
    // The motor runs on while nobody asks. Stepped at every wake-up, at least every 50 ms, it
    // never has more than a few milliseconds to catch up; stepped only at the next request, a
    // minute of quiet took tens of milliseconds of work before the reply, and hundreds of
    // simulated drives asked at once held up each other and the tool past its connect check.
    drive_.advanceTo(monotonicMs());
  }
}

void PtyServer::onInput(FrameSync& sync, int64_t nowMs) {
  uint8_t buf[256];
  const ssize_t n = ::read(master_, buf, sizeof buf);
  for (ssize_t i = 0; i < n; ++i) {
    auto frame = sync.feedRead(buf[i], nowMs);
    if (!frame) continue;
    reportLeftBehind(sync.takeLeftBehind());
    if (sync.lastFramePauseMs() >= kNotedPauseMs) reportPause(sync.lastFramePauseMs());
    Reply reply = drive_.respond(*frame, nowMs);
    if (reply.bytes.empty()) continue;
    // The drive takes about a millisecond to answer, and its reply then takes the line's time
    // to arrive whole: the last byte ends that long after the first began, later still when it
    // comes late. A pseudo-terminal hands bytes over at once, so a reply that came whole at
    // once would be answered sooner than any drive can.
    std::vector<uint8_t> head(reply.bytes.begin(), reply.bytes.end() - 1);
    output_.push_back({nowMs + kTurnaroundMs, head});
    output_.push_back(
        {nowMs + kTurnaroundMs + lineTimeMs(reply.bytes.size()) + reply.lateLastByteMs,
         {reply.bytes.back()}});
  }
}

// Bytes that made no request (a request cut short by a port closed mid-frame, noise) go without
// a word from a drive; the simulated one says so, since the PC that sent them wants to know.
void PtyServer::reportLeftBehind(int bytes) {
  if (bytes == 0) return;
  std::fprintf(stderr,
               "kd440-sim: left behind %d bytes before a request that made no request of their "
               "own (a request cut short, or noise)\n",
               bytes);
}

// The drive takes the request all the same; the pause says that the PC held up the line in the
// middle of it, far longer than the millisecond the tool leaves between two bytes.
void PtyServer::reportPause(int64_t pauseMs) {
  std::fprintf(stderr,
               "kd440-sim: a request came with a pause of %lld ms between two of its bytes\n",
               static_cast<long long>(pauseMs));
}

int PtyServer::pollTimeoutMs(int64_t nowMs, const FrameSync& sync) const {
  int64_t timeout = 50;
  for (const Pending& p : output_) timeout = std::min(timeout, p.atMs - nowMs);
  // Awake when a pause in a partial request is worth a note, to see whether the line is quiet.
  if (sync.partial() && nowMs - sync.lastByteMs() < kNotedPauseMs)
    timeout = std::min(timeout, sync.lastByteMs() + kNotedPauseMs - nowMs);
  return static_cast<int>(std::max<int64_t>(0, timeout));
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
