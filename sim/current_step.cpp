#include "sim/current_step.h"

#include <algorithm>
#include <cmath>

#include "sim/register_map.h"

namespace kestrune::sim {

namespace {

constexpr double kBusVolts = 310.0;
// What one count of the gain registers means: with the factory gains the loop follows a step
// within about a millisecond and overshoots by a few per cent on the factory motor.
constexpr double kKpVoltsPerAmp = 0.012;
constexpr double kKiVoltsPerAmpSecond = 90.0;
constexpr int kSubsteps = 8;  // the winding is integrated finer than the loop runs

int16_t toWord(double v) {
  return static_cast<int16_t>(std::clamp(std::lround(v), -32768L, 32767L));
}

}  // namespace

CurrentLoopSettings CurrentLoopSettings::fromRegisters(const std::array<uint16_t, 256>& regs) {
  CurrentLoopSettings s;
  s.kp = regs[kRegCurrentKp] * kKpVoltsPerAmp;
  s.ki = regs[kRegCurrentKi] * kKiVoltsPerAmpSecond;
  s.resistance = std::max(0.01, regs[kRegPhaseResistance] / 100.0);
  s.inductance = std::max(1e-4, regs[kRegPhaseInductance] / 100.0 / 1000.0);
  s.peakLimit = regs[kRegMaxCurrent] / 100.0;
  return s;
}

CurrentStepRecord recordCurrentStep(const CurrentLoopSettings& loop, double amps,
                                    std::mt19937& rng) {
  std::normal_distribution<double> noise(0.0, 1.5);  // counts
  constexpr double dt = CurrentStepRecord::kSampleSeconds / kSubsteps;
  CurrentStepRecord rec;
  double i = 0, integral = 0, applied = 0;
  for (int k = 0; k < CurrentStepRecord::kSamples; ++k) {
    const double ref = k >= CurrentStepRecord::kStepSample ? amps : 0.0;
    const double e = ref - i;
    // The voltage computed now is applied one control period later, as in a real drive.
    integral = std::clamp(integral + loop.ki * e * CurrentStepRecord::kSampleSeconds, -kBusVolts,
                          kBusVolts);
    const double u = std::clamp(loop.kp * e + integral, -kBusVolts, kBusVolts);
    for (int s = 0; s < kSubsteps; ++s) {
      // A tripped bridge is off: the winding's current freewheels against the bus to zero.
      const double volts = rec.overCurrent ? (i > 0 ? -kBusVolts : kBusVolts) : applied;
      const double next = i + (volts - loop.resistance * i) / loop.inductance * dt;
      i = rec.overCurrent && next * i <= 0 ? 0.0 : next;
    }
    applied = u;
    if (loop.peakLimit > 0 && std::abs(i) > loop.peakLimit) rec.overCurrent = true;
    rec.words[k] = toWord(i * 1024.0 + noise(rng));
  }
  return rec;
}

}  // namespace kestrune::sim
