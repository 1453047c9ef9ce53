#include "sim/frame_sync.h"

#include <algorithm>
#include <utility>

#include "sim/frame_crc.h"

namespace kestrune::sim {

std::optional<std::vector<uint8_t>> FrameSync::feed(uint8_t byte, int64_t nowMs) {
  quietUntil(nowMs);
  return take(byte, nowMs);
}

std::optional<std::vector<uint8_t>> FrameSync::feedRead(uint8_t byte, int64_t nowMs) {
  return take(byte, nowMs);
}

std::optional<std::vector<uint8_t>> FrameSync::take(uint8_t byte, int64_t nowMs) {
  // A pause seen while it lasted ended with this byte.
  if (partialPauseMs_ > 0) partialPauseMs_ = std::max(partialPauseMs_, nowMs - lastByteMs_);
  lastByteMs_ = nowMs;
  partial_.push_back(byte);
  if (partial_.size() < kFrameLength) return std::nullopt;
  if (!frameCrcMatches(partial_)) {
    // The oldest byte starts no sound frame: the next one may. A pause seen so far lay
    // before the bytes that may yet make one, likely as not.
    partial_.erase(partial_.begin());
    ++leftBehind_;
    partialPauseMs_ = 0;
    return std::nullopt;
  }
  std::vector<uint8_t> frame;
  frame.swap(partial_);
  lastFramePauseMs_ = partialPauseMs_;
  partialPauseMs_ = 0;
  return frame;
}

void FrameSync::quietUntil(int64_t nowMs) {
  if (!partial_.empty()) partialPauseMs_ = std::max(partialPauseMs_, nowMs - lastByteMs_);
}

void FrameSync::reset() {
  leftBehind_ += static_cast<int>(partial_.size());
  partial_.clear();
  partialPauseMs_ = 0;
}

int FrameSync::takeLeftBehind() {
  return std::exchange(leftBehind_, 0);
}

}  // namespace kestrune::sim
