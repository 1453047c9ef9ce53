#pragma once
// Finds request frames in the byte stream the way the drive does: a request is 8 bytes ending
// in a sound CRC. Bytes that make no sound frame (a request cut short by a port closed
// mid-frame, noise on the line) are left behind as soon as the bytes that follow make one, so
// they cannot shift every later frame; a request whose bytes paused, because the PC held up
// between two of them, is still one request.

#include <cstdint>
#include <optional>
#include <vector>

namespace kestrune::sim {

class FrameSync {
 public:
  static constexpr int kFrameLength = 8;

  // One byte that arrived at time nowMs; a complete frame when this byte ends one.
  std::optional<std::vector<uint8_t>> feed(uint8_t byte, int64_t nowMs);
  // One byte read at time nowMs from a line where it may have waited a while to be read (a
  // pseudo-terminal served by a process the system may hold up): the time of reading says
  // nothing about a pause before it, so only quietUntil() judges pauses.
  std::optional<std::vector<uint8_t>> feedRead(uint8_t byte, int64_t nowMs);
  // Nothing arrived after the last byte until nowMs: a pause in a partial frame.
  void quietUntil(int64_t nowMs);
  void reset();
  bool partial() const { return !partial_.empty(); }
  int64_t lastByteMs() const { return lastByteMs_; }
  // The longest pause known between two bytes of the frame completed last: in the line for
  // feed(), as seen by quietUntil() for feedRead(). 0 when none was seen.
  int64_t lastFramePauseMs() const { return lastFramePauseMs_; }
  // Bytes left behind, making no sound frame, since the last call.
  int takeLeftBehind();

 private:
  std::optional<std::vector<uint8_t>> take(uint8_t byte, int64_t nowMs);

  std::vector<uint8_t> partial_;
  int64_t lastByteMs_ = 0;
  int64_t partialPauseMs_ = 0;  // the longest pause seen since the oldest byte of partial_
  int64_t lastFramePauseMs_ = 0;
  int leftBehind_ = 0;
};

}  // namespace kestrune::sim
