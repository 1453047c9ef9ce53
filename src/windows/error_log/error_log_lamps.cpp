/*
 * Holds the lamp colours and blink state as plain values; the window does the drawing, timing and
 * closing from their answers.
 */
#include "windows/error_log/error_log_lamps.h"

namespace kestrune {

Lamps allGreenLamps() {
  Lamps lamps;
  lamps.fill(Lamp::Green);
  return lamps;
}

void paintLamps(Lamps& lamps, const FaultHistory& history) {
  for (int c = 0; c < kFaultHistoryEntries; ++c)
    for (int b = 0; b < kFaultKinds; ++b)
      lamps[static_cast<size_t>(lampIndex(c, b))] =
          faultSet(history[static_cast<size_t>(c)], b) ? Lamp::Red : Lamp::Green;
}

std::optional<int> nextBlinkingBit(const Lamps& lamps, int fromBit) {
  // After bit 15 the caller asks from 16, which skips the loop and ends the pass.
  for (int b = fromBit < 0 ? 0 : fromBit; b < kLampsPerEntry; ++b)
    if (lamps[static_cast<size_t>(lampIndex(0, b))] == Lamp::Red) return b;
  return std::nullopt;
}

Rgb lampFill(Lamp lamp) {
  return lamp == Lamp::Red ? kLampRed : kLampGreen;
}

Rgb maskPen(Rgb fill, Rgb background) {
  // Green 0,255,0 over a 240,240,240 background shows as 0,240,0.
  return {static_cast<uint8_t>(fill.r & background.r), static_cast<uint8_t>(fill.g & background.g),
          static_cast<uint8_t>(fill.b & background.b)};
}

bool BlinkPass::begin() {
  if (running_) return false;
  // Both rise together; closeNow clears flag_ alone, and closeAfterLamp reads that difference as a
  // waiting close.
  running_ = flag_ = true;
  return true;
}

bool BlinkPass::closeNow() {
  if (!flag_) return true;
  flag_ = false;
  return false;
}

}  // namespace kestrune
