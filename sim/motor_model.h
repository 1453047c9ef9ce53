#pragma once
// The servo behind the simulated drive: position, velocity and current loops around a 750 W
// class motor with friction, a little torque ripple and measurement noise. Stepped every
// 0.5 ms, the drive's own control period for captures.

#include <array>
#include <cstdint>
#include <random>

namespace kestrune::sim {

// The drive's own pulse generator: a trapezoidal move forward, a dwell, the same move back, a
// dwell, repeated. Velocity in pulses per 50 ms, acceleration the change of velocity per step.
struct PulseProfile {
  int velocity = 0;
  int acceleration = 0;
  int64_t distance = 0;
  int dwellSteps = 0;
  int repeats = 1;
};

class MotorModel {
 public:
  static constexpr double kStepSeconds = 0.0005;
  static constexpr int kSamples = 200;

  // The model takes its gains and motor data from the drive's working registers, so a written
  // gain takes effect at the next step.
  MotorModel(const std::array<uint16_t, 256>& regs, uint32_t seed);
  void seed(uint32_t value) { rng_.seed(value); }
  // The registers changed: gains and motor data are read again before the next step.
  void settingsChanged() { ++settingsVersion_; }

  void advanceTo(int64_t nowMs);
  void startPulseRun(const PulseProfile& profile);
  // Ends a pulse-generator run; the motor goes back to its normal command source.
  void stopMotion();
  bool pulseRunActive() const { return run_.active; }

  // Records `samples` samples of position error, velocity and current, one every periodSteps.
  void armCapture(int samples, int periodSteps);
  bool captureDone() const { return capture_.armed && capture_.count >= capture_.samples; }
  bool captureArmed() const { return capture_.armed; }
  // Position error (pulses), velocity (pulses per sample period), current (1/1024 A).
  const std::array<int16_t, 600>& captureWords() const { return capture_.words; }

 private:
  struct Loop {
    double kp, ki, kd, vp, vi, kvff, kaff;
  };
  struct Plant {
    double pulsesPerRev, inertia, torqueConstant, maxCurrent, maxSpeed, velocityFilter;
  };
  struct Run {
    bool active = false;
    bool finished = false;
    PulseProfile profile;
    int phase = 0;
    double position = 0, velocity = 0, target = 0, turn = 0;
    int dwell = 0, done = 0;
  };
  struct Capture {
    bool armed = false;
    int samples = 0, period = 1, count = 0, stepInPeriod = 0;
    int64_t lastPulse = 0;
    std::array<int16_t, 600> words{};
  };

  Plant plant() const;
  Loop loop(bool lowSpeed) const;
  void step();
  double commandVelocity(double pulsesPerRev);  // pulses per second of the active command source
  double pulseGeneratorStep();
  void record();
  double noise(double sigma) { return sigma * normal_(rng_); }

  const std::array<uint16_t, 256>& regs_;
  uint64_t settingsVersion_ = 1, cachedVersion_ = 0;
  Plant plant_{};
  std::array<Loop, 2> loops_{};
  std::mt19937 rng_;
  std::normal_distribution<double> normal_{0.0, 1.0};
  bool started_ = false;
  int64_t steps_ = 0;  // steps since the model started
  int64_t originMs_ = 0;
  double externalRamp_ = 1.0;  // eases the normal command source back in after a run
  // Servo state: reference and feedback in pulses, speed in rad/s, current in A.
  double refPulses_ = 0, refSpeed_ = 0, pulses_ = 0, speed_ = 0, current_ = 0;
  double measuredSpeed_ = 0, velocityIntegral_ = 0, positionIntegral_ = 0, lastErrorRad_ = 0;
  Run run_;
  Capture capture_;
};

}  // namespace kestrune::sim
