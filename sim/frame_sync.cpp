#include "sim/frame_sync.h"

namespace kestrune::sim {

std::optional<std::vector<uint8_t>> FrameSync::feed(uint8_t byte, int64_t nowMs) {
  if (!partial_.empty() && nowMs - lastByteMs_ >= kSilenceGapMs) partial_.clear();
  lastByteMs_ = nowMs;
  partial_.push_back(byte);
  if (partial_.size() < kFrameLength) return std::nullopt;
  std::vector<uint8_t> frame;
  frame.swap(partial_);
  return frame;
}

}  // namespace kestrune::sim
