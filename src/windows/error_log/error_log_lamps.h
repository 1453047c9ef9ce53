#pragma once
// The Error Log's lamps as values: one lamp per entry and bit of the fault history, red for a
// fault kind the entry recorded, green otherwise, and the blink pass over the newest entry's
// red lamps with the close request it defers.

#include <array>
#include <cstdint>
#include <optional>

#include "settings/fault_history.h"

namespace kestrune {

// Sixteen lamps per entry, one per bit of its register; the six of bits 10..15 lie outside
// the window and are never coloured.
inline constexpr int kLampsPerEntry = 16;
inline constexpr int kLampCount = kFaultHistoryEntries * kLampsPerEntry;
// A blink pass runs on every tick of this interval; each red lamp goes dark this long.
inline constexpr int kBlinkIntervalMs = 200;
inline constexpr int kBlinkDarkMs = 200;

enum class Lamp { Green, Red };

constexpr int lampIndex(int entry, int bit) {
  return kLampsPerEntry * entry + bit;
}

using Lamps = std::array<Lamp, kLampCount>;

// Every lamp green, as the window shows them until its first good read.
Lamps allGreenLamps();
// Colours the lamps of bits 0..9 of every entry from a read of the history; the lamps of bits
// 10..15 keep their colour.
void paintLamps(Lamps& lamps, const FaultHistory& history);

// The first red lamp of entry 0 at bit `fromBit` or later, as a bit number. A blink pass walks
// the newest entry's lamps top to bottom and asks again after every lamp, so a history erased
// in the middle of a pass is blinked as it now is.
std::optional<int> nextBlinkingBit(const Lamps& lamps, int fromBit);

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};
inline constexpr Rgb kLampRed{255, 0, 0};
inline constexpr Rgb kLampGreen{0, 255, 0};

Rgb lampFill(Lamp lamp);
// The lamps are drawn with the mask pen: what shows is the fill ANDed with the background.
Rgb maskPen(Rgb fill, Rgb background);

// The blink-pass flag and the close request it defers. A close request while a pass runs
// clears the flag only; the pass stops after its current lamp and closes the window. Ticks
// that fall due while a pass waits start no second pass.
class BlinkPass {
 public:
  // A tick of the blink timer: true when a new pass starts, false while one is running.
  bool begin();
  // The engineer closes the window: true to close at once, false when the running pass
  // closes it after its current lamp.
  bool closeNow();
  // Asked after each lamp of the running pass: true when it must stop and close the window.
  bool closeAfterLamp() const { return running_ && !flag_; }
  void end() { running_ = flag_ = false; }
  // The blink-pass flag.
  bool blinking() const { return flag_; }

 private:
  bool running_ = false;  // a pass is on the stack
  bool flag_ = false;
};

}  // namespace kestrune
