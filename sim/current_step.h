#pragma once
// The drive's current step test: the current loop, a PI controller on the winding's
// resistance and inductance, answers a step of the test current with the rotor held; the
// drive records the measured current at its current-loop rate.

#include <array>
#include <cstdint>
#include <random>

namespace kestrune::sim {

struct CurrentLoopSettings {
  double kp = 0;          // V per A
  double ki = 0;          // V per A s
  double resistance = 0;  // ohm, one phase
  double inductance = 0;  // H, one phase
  double peakLimit = 0;   // A; the drive trips above it, 0 when no limit is set

  // From the working registers: gains 0 and 1, the motor's 0xF7 and 0xF8, the peak current
  // limit 0xF5.
  static CurrentLoopSettings fromRegisters(const std::array<uint16_t, 256>& regs);
  // How fast the closed loop follows its reference, 1/s: Kp over L.
  double bandwidth() const { return kp / inductance; }
};

struct CurrentStepRecord {
  static constexpr int kSamples = 200;
  static constexpr double kSampleSeconds = 50e-6;
  static constexpr int kStepSample = 10;  // the reference steps up at this sample

  std::array<int16_t, kSamples> words{};  // measured current, 1/1024 A a count
  bool overCurrent = false;               // the current passed the peak limit; the bridge tripped
};

// Runs the step from 0 to `amps` and records it, with a little measurement noise from rng.
CurrentStepRecord recordCurrentStep(const CurrentLoopSettings& loop, double amps,
                                    std::mt19937& rng);

}  // namespace kestrune::sim
