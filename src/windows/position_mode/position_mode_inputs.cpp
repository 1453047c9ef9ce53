#include "windows/position_mode/position_mode_inputs.h"

#include "common/numeric_text.h"
#include "windows/position_mode/position_mode_profile.h"

namespace kestrune {

QString positionBoxName(PositionBox box) {
  switch (box) {
    case PositionBox::Kaff1:
      return "Text5";
    case PositionBox::Kp1:
    case PositionBox::Kvff1:
    case PositionBox::Kd1:
    case PositionBox::Vp1:
      return QString("Text1(%1)").arg(static_cast<int>(box));
    default:
      // Text1(9) .. Text1(21) follow Vp of loop 1 in the order of the enumeration.
      return QString("Text1(%1)").arg(static_cast<int>(box) + 5);
  }
}

int gainIndexOfRegister(uint16_t reg) {
  for (int i = 0; i < kGainCount; ++i)
    if (kGainBoxes[i].reg == reg) return i;
  return -1;
}

int gainIndexOfBox(PositionBox box) {
  for (int i = 0; i < kGainCount; ++i)
    if (kGainBoxes[i].box == box) return i;
  return -1;
}

const GainBox* gainOfRegister(uint16_t reg) {
  const int i = gainIndexOfRegister(reg);
  return i < 0 ? nullptr : &kGainBoxes[i];
}

float boxValue(const QString& text, QChar separator) {
  return static_cast<float>(leadingNumber(text, separator));
}

namespace {

struct Rule {
  PositionBox box;
  float low;
  bool lowIncluded;  // "at least" rather than "above"
  float high;
  const char* message;
};

// In the order the check runs.
const Rule kRules[] = {
    {PositionBox::Velocity, 0, false, 65535, "Volicty value should be an integer value of 1-65535"},
    {PositionBox::Acceleration, 0, false, 65535,
     "Acceleration value should be an integer value of 1-65535"},
    {PositionBox::Distance, 1, true, INFINITY,
     "Distance value should be an integer value of at least 1"},
    {PositionBox::Interval, 0, false, 32767,
     "Interval value should be an integer value of 1-32767"},
    {PositionBox::Repeats, 0, false, 32767,
     "Repeat time value should be an integer value of 1-32767"},
    {PositionBox::Kp1, 0, false, 65535,
     "The Kp value of Position Loop 1 should be an integer value of 0-65535"},
    {PositionBox::Kvff1, 0, true, 65535,
     "The Kvff value of Position Loop 1 should be an integer value of 0-65535"},
    {PositionBox::Kd1, 0, true, 65535,
     "The Kd valueof Position Loop 1 should be an integer value of 0-65535"},
    {PositionBox::Vp1, 0, true, 65535,
     "The Vp value of Position Loop 1 should be an integer value of 0-65535"},
    {PositionBox::Vi1, 0, true, 65535,
     "The Vi value of Position Loop 1 should be an integer value of 0-65535"},
    {PositionBox::Kaff1, 0, true, 65535,
     "The Kaff value of Position Loop 1 should be an integer value of 0-65535"},
    {PositionBox::Kp2, 0, true, 65535,
     "The Kp value of Position Loop 2 should be an integer value of 0-65535"},
    {PositionBox::Ki2, 0, true, 65535,
     "The Ki value of Position Loop 2 should be an integer value of 0-65535"},
    {PositionBox::Kd2, 0, true, 65535,
     "The Kd valueof Position Loop 2 should be an integer value of 0-65535"},
    {PositionBox::Vp2, 0, true, 65535,
     "The Vp value of Position Loop 2 should be an integer value of 0-65535"},
    {PositionBox::Vi2, 0, true, 65535,
     "The Vi value of Position Loop 2 should be an integer value of 0-65535"},
};

// The word a box's value becomes, where "above 0" must hold for that word: a Kp or a repeat
// count of 0.4 is above 0 but reaches the drive as 0, and so does an interval of 0.25 ms in the
// dwell's half milliseconds. (The velocity and acceleration are scaled first: see registerFit.)
std::optional<float> wordAboveZeroOf(PositionBox box, float v) {
  switch (box) {
    case PositionBox::Kp1:
    case PositionBox::Repeats:
      return v;
    case PositionBox::Interval:
      return dwellRegisterValue(v);
    default:
      return std::nullopt;
  }
}

bool accepted(const Rule& r, float v) {
  const bool aboveLow = r.lowIncluded ? v >= r.low : v > r.low;
  const std::optional<float> word = wordAboveZeroOf(r.box, v);
  const bool wordAboveLow = !word || roundHalfEven(*word) >= 1;
  return aboveLow && wordAboveLow && v <= r.high;
}

// The pulse-generator values are scaled into register words at Start; one that would not fit
// would leave the drive with a profile the engineer did not ask for.
std::optional<InputFailure> registerFit(const PositionBoxValues& values, PositionBox box,
                                        float resolution) {
  const float v = valueOf(values, box);
  switch (box) {
    // A velocity or acceleration so small that its register value rounds to 0 would make a
    // move that never gets going (an acceleration of 0.0001 r/s² runs for about 28 hours).
    case PositionBox::Velocity: {
      const float word = velocityRegisterValue(v, resolution);
      if (fitsRegisterWord(word) && roundHalfEven(word) >= 1) return std::nullopt;
      return InputFailure{box, QString("Volicty value should be an integer value of %1-%2")
                                   .arg(smallestVelocityRpm(resolution))
                                   .arg(largestVelocityRpm(resolution))};
    }
    case PositionBox::Acceleration: {
      const float word = accelerationRegisterValue(v, resolution);
      if (fitsRegisterWord(word) && roundHalfEven(word) >= 1) return std::nullopt;
      return InputFailure{box, QString("Acceleration value should be an integer value of %1-%2")
                                   .arg(smallestAccelerationRps2(resolution))
                                   .arg(largestAccelerationRps2(resolution))};
    }
    case PositionBox::Distance:
      if (fitsRegisterWord(distanceHighWord(v))) return std::nullopt;
      return InputFailure{box, QString("Distance value should be an integer value of 1-%1")
                                   .arg(formatShortest(largestDistancePulses()))};
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<InputFailure> checkPositionInputs(const PositionBoxValues& values,
                                                float encoderResolution) {
  for (const Rule& r : kRules) {
    if (!accepted(r, valueOf(values, r.box))) return InputFailure{r.box, r.message};
    if (auto failure = registerFit(values, r.box, encoderResolution)) return failure;
  }
  return std::nullopt;
}

std::vector<GainWrite> gainWrites(const PositionBoxValues& values, const GainValues& last) {
  // The boxes in the order of the window's write: loop 1's position and velocity gains, then
  // loop 2's, Kaff of loop 1 last.
  static constexpr uint16_t kOrder[] = {reg::kPositionHighKp, reg::kVelocityFeedForwardHigh,
                                        reg::kPositionHighKd, reg::kVelocityHighKp,
                                        reg::kVelocityHighKi, reg::kPositionLowKp,
                                        reg::kPositionLowKi,  reg::kPositionLowKd,
                                        reg::kVelocityLowKp,  reg::kVelocityLowKi};
  std::vector<GainWrite> writes;
  for (uint16_t r : kOrder) {
    const int g = gainIndexOfRegister(r);
    const float v = valueOf(values, kGainBoxes[g].box);
    if (v != last[static_cast<size_t>(g)]) writes.push_back({g, v});
  }
  const int kaff = gainIndexOfRegister(reg::kAccelFeedForwardHigh);
  writes.push_back({kaff, valueOf(values, PositionBox::Kaff1)});
  return writes;
}

}  // namespace kestrune
