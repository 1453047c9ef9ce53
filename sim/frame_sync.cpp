#include "sim/frame_sync.h"

#include <algorithm>

namespace kestrune::sim {

std::optional<std::vector<uint8_t>> FrameSync::feed(uint8_t byte, int64_t nowMs) {
  quietUntil(nowMs);
  return feedRead(byte, nowMs);
}

std::optional<std::vector<uint8_t>> FrameSync::feedRead(uint8_t byte, int64_t nowMs) {
  lastByteMs_ = nowMs;
  partial_.push_back(byte);
  if (partial_.size() < kFrameLength) return std::nullopt;
  std::vector<uint8_t> frame;
  frame.swap(partial_);
  lastFramePauseMs_ = partialPauseMs_;
  partialPauseMs_ = 0;
  return frame;
}

int FrameSync::quietUntil(int64_t nowMs) {
  if (partial_.empty()) return 0;
  partialPauseMs_ = std::max(partialPauseMs_, nowMs - lastByteMs_);
  if (nowMs - lastByteMs_ < kSilenceGapMs) return 0;
  const int dropped = static_cast<int>(partial_.size());
  reset();
  return dropped;
}

void FrameSync::reset() {
  partial_.clear();
  partialPauseMs_ = 0;
}

}  // namespace kestrune::sim
