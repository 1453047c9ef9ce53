#pragma once
// The drive's fault history: ten entries in registers 0x10..0x19, entry 0 the most recent. Bit b
// of an entry says that fault kind b was present; the drive shows ten kinds (bits 0..9), the
// upper six bits carry nothing the tool shows. Register 0x10 also takes the erase commands.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "link/drive_link.h"

namespace kestrune {

inline constexpr uint16_t kFaultHistoryRegister = 0x10;
inline constexpr int kFaultHistoryEntries = 10;
inline constexpr int kFaultKinds = 10;
inline constexpr uint16_t kShownFaultBits = 0x03FF;  // bits 0..9
// Each exchange with the history is tried at most five times.
inline constexpr int kFaultHistoryAttempts = 5;

struct FaultKind {
  int bit;
  const char* name;  // the Error Log's row caption, blanks and spelling as the drive's papers
  // A name for scripts that stays the same whatever the caption's blanks: "over_current".
  const char* id;
};

// The ten kinds in bit order, bit 0 first.
std::span<const FaultKind> faultKinds();
// The kind's name for bit 0..9, nullptr for any other bit.
const char* faultKindName(int bit);
inline bool faultSet(uint16_t entry, int bit) {
  return bit >= 0 && bit < kFaultKinds && (entry >> bit) & 1u;
}

using FaultHistory = std::array<uint16_t, kFaultHistoryEntries>;

// Reads the ten entries in one request (five attempts, no wait after the reply). The entries are
// the unsigned words of the reply, entry c from its bytes 3 + 2c (high) and 4 + 2c (low).
std::optional<FaultHistory> readFaultHistory(DriveLink& link);

enum class FaultErase : uint16_t {
  Current = 0,  // the most recent entry
  All = 1,
};
// Tells the drive to erase (five attempts, no wait after the echo). True once the drive echoed.
bool eraseFaultHistory(DriveLink& link, FaultErase what);

}  // namespace kestrune
