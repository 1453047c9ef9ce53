#include "windows/properties/properties_rules.h"

#include <cmath>

#include "common/numeric_text.h"
#include "link/registers.h"
#include "settings/settings_image.h"

namespace kestrune {

namespace {

// The word the link makes of a value: rounded, a tie to the even neighbour.
double wordOf(double value) {
  return roundHalfEven(value);
}

uint16_t setIf(uint16_t word, bool on, uint16_t bit) {
  return static_cast<uint16_t>(on ? (word | bit) : (word & ~bit));
}

}  // namespace

std::span<const FieldReading> openingReadings() {
  // The motor data first, then the fields OK writes, the flags word, the analog input and last
  // the current limits, whose fields are shown only for a nonzero register.
  static constexpr FieldReading kReadings[] = {
      {kEntryMotorRatedPower, 1, -1, false},
      {kEntryPhaseResistance, 100, 2, false},
      {kEntryPhaseInductance, 100, 2, false},
      {kEntryBackEmfConstant, 100, 2, false},
      {kEntryTorqueConstant, 1000, 3, false},
      {kEntryMotorInertia, 100000, 6, false},
      {kEntryMotorPolePairs, 1, -1, true},
      // Register 0x0E, which this window calls the gear denominator, is the table's entry 9.
      {kEntryGearNumerator, 1, -1, true},
      {kEntryGearDenominator, 1, -1, true},
      {kEntryFollowingErrorLimit, 1, -1, true},
      {kEntryEncoderResolution, 1, -1, true},
      {kEntryDeadBand, 1, -1, false},
      {kEntryFlags, 1, -1, true},
      {kEntryPeakCurrent, 10, 1, false},
      {kEntryAnalogOffset, 1, -1, false},
      {kEntryMaxVelocity, 1, -1, false},
      {kEntryInputSmoothing, 1, -1, false},
      {kEntryTwoAxisInterpolation, 1, -1, false},
      {kEntryReverseAnalogPolarity, 1, -1, false},
      {kEntryMaxCurrent, 100, 2, true},
      {kEntryRatedCurrent, 100, 2, true},
  };
  return kReadings;
}

std::optional<InvalidField> firstInvalidField(const PropertiesInput& in) {
  // The messages say "integer", but a fraction is accepted and the link rounds it when the
  // request is built. The rounded word must still satisfy the check, or "1.2" pole pairs and a
  // "0.4" gear would reach the drive as 1 and 0.
  const bool polePairsOk =
      in.polePairs > 1 && wordOf(in.polePairs) > 1 && fitsRegisterWord(in.polePairs);
  if (!polePairsOk)
    return InvalidField{PropertiesField::PolePairs,
                        " Motor Pole Pair value should be an integer value great than 1"};
  auto gearOk = [](double v) { return v > 0 && v <= 255 && wordOf(v) >= 1; };
  if (!gearOk(in.denominator))
    return InvalidField{PropertiesField::Denominator,
                        "Denominator should be an integer value of 1-255"};
  if (!gearOk(in.numerator))
    return InvalidField{PropertiesField::Numerator,
                        "Nominator should be an integer value of 1-255"};
  if (!(in.followingErrorLimit >= 0 && in.followingErrorLimit <= 65535))
    return InvalidField{
        PropertiesField::FollowingErrorLimit,
        "Position Following Error Limit value should be an integer value of 0-65,535"};
  if (!(in.encoderResolution >= 400 && in.encoderResolution <= 60000))
    return InvalidField{PropertiesField::EncoderResolution,
                        "Encoder Resolution value should be an integer value of 400-60,000"};
  if (in.peakCurrentShown && !(in.peakCurrent >= 1 && in.peakCurrent <= 16))
    return InvalidField{PropertiesField::PeakCurrent, "Peak Current Limit value should be 1-16A"};
  if (in.continuousCurrentShown && !(in.continuousCurrent >= 0.35 && in.continuousCurrent <= 6))
    return InvalidField{PropertiesField::ContinuousCurrent,
                        "The Continuous Current value should be 0.35-6A"};
  return std::nullopt;
}

SignalOptions signalOptionsOf(uint16_t flags) {
  return {(flags & reg::kFlagActiveEdge) != 0, (flags & reg::kFlagDirection) != 0,
          (flags & reg::kFlagEnableLevel) != 0, (flags & reg::kFlagAlarmLevel) != 0};
}

uint16_t composeFlags(uint16_t asRead, const SignalOptions& o) {
  uint16_t w = asRead;
  w = setIf(w, o.fallingEdge, reg::kFlagActiveEdge);
  w = setIf(w, o.positive, reg::kFlagDirection);
  w = setIf(w, o.enableHigh, reg::kFlagEnableLevel);
  w = setIf(w, o.alarmActiveLow, reg::kFlagAlarmLevel);
  return w;
}

std::vector<PropertiesWrite> okWrites(const PropertiesInput& in, const OpeningRecord& read,
                                      const SignalOptions& options) {
  auto asRead = [&read](int entry) {
    const auto it = read.find(entry);
    return it == read.end() ? 0.0 : it->second;
  };
  std::vector<PropertiesWrite> writes;
  // A field is compared, written and recorded in single precision, as it is typed.
  auto plain = [&](int entry, double typed) {
    const float v = static_cast<float>(typed);
    if (v != asRead(entry)) writes.push_back({entry, v, v, v, true});
  };
  // Compared and written in hundredths; the entry keeps amperes.
  auto current = [&](int entry, bool shown, double amps) {
    if (!shown) return;
    const auto hundredths = static_cast<float>(hundredthsFromAmps(amps));
    if (hundredths != asRead(entry))
      writes.push_back({entry, hundredths / 100.0f, hundredths, hundredths, true});
  };
  plain(kEntryMotorPolePairs, in.polePairs);
  current(kEntryMaxCurrent, in.peakCurrentShown, in.peakCurrent);
  current(kEntryRatedCurrent, in.continuousCurrentShown, in.continuousCurrent);
  plain(kEntryGearNumerator, in.denominator);  // register 0x0E
  plain(kEntryGearDenominator, in.numerator);  // register 0x0F
  plain(kEntryFollowingErrorLimit, in.followingErrorLimit);
  plain(kEntryEncoderResolution, in.encoderResolution);
  const auto flags =
      static_cast<float>(composeFlags(static_cast<uint16_t>(asRead(kEntryFlags)), options));
  writes.push_back({kEntryFlags, flags, flags, flags, false});
  return writes;
}

OperatingMode operatingModeOf(uint16_t flags) {
  switch (flags & reg::kFlagModeMask) {
    case reg::kModePosition:
      return OperatingMode::Position;
    case reg::kModeVelocity:
      return OperatingMode::Velocity;
    case reg::kModeTorque:
      return OperatingMode::Torque;
    default:
      return OperatingMode::None;
  }
}

ModeCommandStates modeCommandStates(uint16_t flags) {
  switch (operatingModeOf(flags)) {
    case OperatingMode::Velocity:
      return {false, false, false};
    case OperatingMode::Position:
      // The "Current Loop" menu command is not given back here; the next read of all settings
      // enables it with the other drive commands.
      return {true, std::nullopt, true};
    default:
      return {};
  }
}

float ampsFromHundredths(uint16_t word) {
  return roundToPattern(static_cast<float>(word) / 100.0f, 2);
}

int hundredthsFromAmps(double amps) {
  const float rounded = roundToPattern(static_cast<float>(amps), 2);
  return static_cast<int>(roundHalfEven(static_cast<double>(rounded) * 100.0));
}

float scaledReading(uint16_t word, float divisor, int decimals) {
  return roundToPattern(static_cast<float>(word) / divisor, decimals);
}

float readingValue(const FieldReading& reading, uint16_t word) {
  return reading.decimals < 0 ? word : scaledReading(word, reading.divisor, reading.decimals);
}

bool fitsRegisterWord(double value) {
  if (!std::isfinite(value)) return false;
  const double w = wordOf(value);
  return w >= 0 && w <= 65535;
}

std::optional<AnalogWrite> analogWrite(int entry, double typed) {
  double value = typed;
  double word = value;
  if (entry == kEntryPeakCurrent) {
    value = roundToPattern(static_cast<float>(value), 1);
    word = value * 10;
  }
  if (!fitsRegisterWord(word)) return std::nullopt;
  return AnalogWrite{static_cast<float>(value), static_cast<float>(word)};
}

}  // namespace kestrune
