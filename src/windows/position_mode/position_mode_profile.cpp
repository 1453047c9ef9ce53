#include "windows/position_mode/position_mode_profile.h"

#include <algorithm>
#include <cmath>

#include "common/numeric_text.h"
#include "link/registers.h"

namespace kestrune {

namespace {

constexpr float kWordLimit = 65535;
constexpr float kDistanceWord = 65536;

// Keeps a single precision result from being carried at a wider precision into the next step.
float single(float v) {
  volatile float stored = v;
  return stored;
}

}  // namespace

float velocityRegisterValue(float velocityRpm, float encoderResolution) {
  // Pulses per 50 ms: rpm × resolution / 60 / 20.
  return single(single(velocityRpm * encoderResolution) / 1200.0f);
}

float accelerationRegisterValue(float accelerationRps2, float encoderResolution) {
  // The change of the velocity value per 0.5 ms step.
  return single(single(single(accelerationRps2 * encoderResolution) / 2000.0f) / 20.0f);
}

float distanceHighWord(float distancePulses) {
  return std::floor(static_cast<float>(roundHalfEven(distancePulses)) / kDistanceWord);
}

float distanceLowWord(float distancePulses) {
  return single(distancePulses - single(distanceHighWord(distancePulses) * kDistanceWord));
}

float dwellRegisterValue(float intervalMs) {
  return single(intervalMs * 2.0f);  // 0.5 ms steps
}

bool fitsRegisterWord(float value) {
  const double word = roundHalfEven(value);
  return word >= 0 && word <= kWordLimit;
}

namespace {

// The largest whole value v in 0..65535 whose register value fits, found from an estimate and
// then checked with the same single-precision arithmetic the request is built with.
template <typename RegisterValue>
int largestFitting(float estimate, RegisterValue value) {
  int v = static_cast<int>(std::clamp(std::floor(estimate), 0.0f, kWordLimit));
  while (v < kWordLimit && fitsRegisterWord(value(static_cast<float>(v + 1)))) ++v;
  while (v > 0 && !fitsRegisterWord(value(static_cast<float>(v)))) --v;
  return v;
}

}  // namespace

int largestVelocityRpm(float encoderResolution) {
  if (encoderResolution <= 0) return static_cast<int>(kWordLimit);
  return largestFitting(65535.5f * 1200.0f / encoderResolution,
                        [&](float v) { return velocityRegisterValue(v, encoderResolution); });
}

int largestAccelerationRps2(float encoderResolution) {
  if (encoderResolution <= 0) return static_cast<int>(kWordLimit);
  return largestFitting(65535.5f * 40000.0f / encoderResolution,
                        [&](float a) { return accelerationRegisterValue(a, encoderResolution); });
}

namespace {

// The smallest whole value from 1 up whose register value rounds to at least 1; `limit` when
// none up to it does.
template <typename Scale>
int smallestReaching(int limit, Scale scale) {
  for (int v = 1; v < limit; ++v)
    if (roundHalfEven(scale(static_cast<float>(v))) >= 1) return v;
  return limit;
}

}  // namespace

int smallestVelocityRpm(float encoderResolution) {
  return smallestReaching(largestVelocityRpm(encoderResolution),
                          [&](float v) { return velocityRegisterValue(v, encoderResolution); });
}

int smallestAccelerationRps2(float encoderResolution) {
  return smallestReaching(largestAccelerationRps2(encoderResolution),
                          [&](float a) { return accelerationRegisterValue(a, encoderResolution); });
}

float largestDistancePulses() {
  // The largest single whose high word is still 65535.
  return std::nextafter(kDistanceWord * kDistanceWord, 0.0f);
}

std::array<ProfileWrite, kProfileWrites> profileWrites(const PulseGeneratorSettings& pulse,
                                                       float repeats, float encoderResolution,
                                                       int traceTimeCode) {
  return {{
      {reg::kEncoderResolution, encoderResolution},
      {reg::kPulseVelocity, velocityRegisterValue(pulse.velocityRpm, encoderResolution)},
      {reg::kPulseAcceleration,
       accelerationRegisterValue(pulse.accelerationRps2, encoderResolution)},
      {reg::kPulseDistanceHigh, distanceHighWord(pulse.distancePulses)},
      {reg::kPulseDistanceLow, distanceLowWord(pulse.distancePulses)},
      {reg::kPulseDwell, dwellRegisterValue(pulse.intervalMs)},
      {reg::kPulseRepeats, repeats},
      {reg::kTraceTimeCode, static_cast<float>(traceTimeCode)},
      {reg::kCaptureChannels, reg::kCaptureChannelSelection},
      {reg::kCaptureArm, reg::kSamplesPerChannel},
      {reg::kMotionCommand, reg::kMotionStart},
  }};
}

float runTimeMs(const PulseGeneratorSettings& pulse, float repeats, float encoderResolution) {
  const float v = single(pulse.velocityRpm / 60.0f);                 // revolutions per second
  const float a = pulse.accelerationRps2;                            // revolutions per second²
  const float d = single(pulse.distancePulses / encoderResolution);  // revolutions
  const float t = single(pulse.intervalMs / 1000.0f);                // seconds
  const float reach = single(v / a);                                 // time to reach the velocity
  const float cruise = single(single(d - single(reach * v)) / v);    // time at constant velocity
  const float move = single(single(2.0f * reach) + cruise);
  const float total = single(single(single(move + t) * 2.0f) * repeats);
  return single(1000.0f * total);
}

void noteProfileWrite(TraceState& t, SettingsImage& image, uint16_t reg, float value) {
  switch (reg) {
    case reg::kEncoderResolution:
      image[kEntryEncoderResolution] = value;
      break;
    case reg::kPulseVelocity:
      t.pulse.velocity = value;
      break;
    case reg::kPulseAcceleration:
      t.pulse.acceleration = value;
      break;
    case reg::kPulseDistanceHigh:
      t.pulse.distanceHigh = value;
      break;
    case reg::kPulseDistanceLow:
      t.pulse.distanceLow = value;
      break;
    case reg::kPulseDwell:
      t.pulse.dwell = value;
      break;
    case reg::kTraceTimeCode:
      t.traceTimeCode = static_cast<int>(value);
      t.zoom[0].timeDivision = value * 10;
      break;
    default:
      break;
  }
}

void keepMoveBox(PulseGeneratorSettings& kept, uint16_t reg, const PulseGeneratorSettings& typed) {
  switch (reg) {
    case reg::kPulseVelocity:
      kept.velocityRpm = typed.velocityRpm;
      break;
    case reg::kPulseAcceleration:
      kept.accelerationRps2 = typed.accelerationRps2;
      break;
    case reg::kPulseDistanceLow:
      kept.distancePulses = typed.distancePulses;
      break;
    case reg::kPulseDwell:
      kept.intervalMs = typed.intervalMs;
      break;
    default:
      break;
  }
}

PulseGeneratorSettings pulseSettingsOf(const PositionBoxValues& v) {
  return {valueOf(v, PositionBox::Velocity), valueOf(v, PositionBox::Acceleration),
          valueOf(v, PositionBox::Distance), valueOf(v, PositionBox::Interval)};
}

float runTimeMs(const PositionBoxValues& boxes, float encoderResolution) {
  return runTimeMs(pulseSettingsOf(boxes), valueOf(boxes, PositionBox::Repeats), encoderResolution);
}

}  // namespace kestrune
