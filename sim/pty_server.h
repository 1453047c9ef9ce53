#pragma once
// Serves a SimDrive on the master side of a pseudo-terminal, in real time, on one thread.

#include <string>

#include "sim/frame_sync.h"
#include "sim/sim_drive.h"

namespace kestrune::sim {

struct PtyServerOptions {
  std::string linkPath;  // a symbolic link to the slave device is made here
};

class PtyServer {
 public:
  explicit PtyServer(SimDrive& drive) : drive_(drive) {}
  ~PtyServer();
  PtyServer(const PtyServer&) = delete;
  PtyServer& operator=(const PtyServer&) = delete;

  // Creates the pseudo-terminal and the link; false with a reason in *error.
  bool start(const PtyServerOptions& options, std::string* error);
  const std::string& devicePath() const { return device_; }
  // Serves requests until *stop becomes non-zero (set from a signal handler).
  void serve(const volatile int* stop);
  // Removes the link if it still points at our device.
  void removeLink();

 private:
  struct Pending {
    int64_t atMs;
    std::vector<uint8_t> bytes;
  };
  void onInput(FrameSync& sync, int64_t nowMs);
  void reportLeftBehind(int bytes);
  void reportPause(int64_t pauseMs);
  void flushDue(int64_t nowMs);
  int pollTimeoutMs(int64_t nowMs, const FrameSync& sync) const;

  SimDrive& drive_;
  int master_ = -1;
  int slave_ = -1;
  std::string device_;
  std::string link_;
  std::vector<Pending> output_;
};

}  // namespace kestrune::sim
