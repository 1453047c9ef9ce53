#pragma once
// The drive's configuration as the tool holds it: 52 single-precision entries (0..50 used),
// each in its own unit, plus the whole flags word of register 0xFF.

#include <array>

namespace kestrune {

constexpr int kImageEntries = 52;
constexpr int kParameterCount = 51;  // entries 0..50

// Entries the windows read and write by name; the full list with registers and scales is the
// parameter table.
enum Entry : int {
  kEntryCurrentKp = 0,
  kEntryCurrentKi = 1,
  kEntryVelocityHighKp = 2,
  kEntryVelocityHighKi = 3,
  kEntryAccelFeedForwardHigh = 4,
  kEntryPositionHighKp = 5,
  kEntryPositionHighKi = 6,
  kEntryPositionHighKd = 7,
  kEntryVelocityFeedForwardHigh = 8,
  kEntryGearNumerator = 9,
  kEntryGearDenominator = 10,
  kEntryFollowingErrorLimit = 11,
  kEntryVelocityLowKp = 12,
  kEntryVelocityLowKi = 13,
  kEntryAccelFeedForwardLow = 14,
  kEntryPositionLowKp = 15,
  kEntryPositionLowKi = 16,
  kEntryPositionLowKd = 17,
  kEntryVelocityFeedForwardLow = 18,
  kEntryInPosition = 19,
  kEntryEncoderResolution = 20,
  kEntryMotorPolePairs = 21,
  kEntryFlags = 22,  // the whole flags word of register 0xFF
  kEntryMotorRatedPower = 29,
  kEntryPhaseResistance = 30,
  kEntryPhaseInductance = 31,
  kEntryBackEmfConstant = 32,
  kEntryTorqueConstant = 33,
  kEntryMotorInertia = 34,
  kEntryInputSmoothing = 35,
  kEntryTwoAxisInterpolation = 43,
  kEntryDeadBand = 44,
  kEntryAnalogOffset = 45,
  kEntryPeakCurrent = 46,
  kEntryMaxVelocity = 47,
  kEntryReverseAnalogPolarity = 48,
  kEntryMaxCurrent = 49,
  kEntryRatedCurrent = 50,
};

struct SettingsImage {
  std::array<float, kImageEntries> entries{};
  float& operator[](int i) { return entries.at(static_cast<size_t>(i)); }
  float operator[](int i) const { return entries.at(static_cast<size_t>(i)); }
};

}  // namespace kestrune
