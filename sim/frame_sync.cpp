#include "sim/frame_sync.h"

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
  return frame;
}

int FrameSync::quietUntil(int64_t nowMs) {
  if (partial_.empty() || nowMs - lastByteMs_ < kSilenceGapMs) return 0;
  const int dropped = static_cast<int>(partial_.size());
  partial_.clear();
  return dropped;
}

}  // namespace kestrune::sim
