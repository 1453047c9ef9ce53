#pragma once
// Finds request frames in the byte stream the way the drive does: a request is 8 bytes, and a
// pause in the line longer than a few milliseconds drops a partial one, so a request cut short
// (a port closed mid-frame, noise) cannot shift every later frame.

#include <cstdint>
#include <optional>
#include <vector>

namespace kestrune::sim {

class FrameSync {
 public:
  static constexpr int kFrameLength = 8;
  // Requests are at least 50 ms apart, bytes of one request about 1 ms; a busy PC may stretch
  // a byte gap to several milliseconds without meaning the frame was abandoned.
  static constexpr int kSilenceGapMs = 20;

  // One byte that arrived at time nowMs; a complete frame when this byte ends one. A pause of
  // kSilenceGapMs since the byte before drops the partial frame first.
  std::optional<std::vector<uint8_t>> feed(uint8_t byte, int64_t nowMs);
  // One byte read at time nowMs from a line where it may have waited a while to be read (a
  // pseudo-terminal served by a process the system may hold up): the time of reading says
  // nothing about a pause before it, so only quietUntil() judges pauses.
  std::optional<std::vector<uint8_t>> feedRead(uint8_t byte, int64_t nowMs);
  // Nothing arrived after the last byte until nowMs: drops a partial frame once that pause has
  // reached kSilenceGapMs. The number of bytes dropped, 0 when none.
  int quietUntil(int64_t nowMs);
  void reset() { partial_.clear(); }
  bool partial() const { return !partial_.empty(); }
  int64_t lastByteMs() const { return lastByteMs_; }

 private:
  std::vector<uint8_t> partial_;
  int64_t lastByteMs_ = 0;
};

}  // namespace kestrune::sim
