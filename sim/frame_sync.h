#pragma once
// Finds request frames in the byte stream the way the drive does: a request is 8 bytes, and a
// pause in the line longer than a few tens of milliseconds drops a partial one, so a request cut
// short (a port closed mid-frame, noise) cannot shift every later frame.

#include <cstdint>
#include <optional>
#include <vector>

namespace kestrune::sim {

class FrameSync {
 public:
  static constexpr int kFrameLength = 8;
  // Bytes of one request come about 1 ms apart, and the tool waits at least 50 ms after a
  // request before it sends the next, so a pause this long still ends short of the next
  // request. A busy PC may hold its thread up for tens of milliseconds between two bytes
  // without having abandoned the request.
  static constexpr int kSilenceGapMs = 40;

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
  void reset();
  bool partial() const { return !partial_.empty(); }
  int64_t lastByteMs() const { return lastByteMs_; }
  // The longest pause known between two bytes of the frame completed last: in the line for
  // feed(), as seen by quietUntil() for feedRead(). 0 when none was seen.
  int64_t lastFramePauseMs() const { return lastFramePauseMs_; }

 private:
  std::vector<uint8_t> partial_;
  int64_t lastByteMs_ = 0;
  int64_t partialPauseMs_ = 0;  // the longest pause seen within the partial frame
  int64_t lastFramePauseMs_ = 0;
};

}  // namespace kestrune::sim
