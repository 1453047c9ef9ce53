#pragma once
// The servo behind the simulated drive: position, velocity and current loops around a 750 W
// class motor with friction, a little torque ripple and measurement noise. Stepped every
// 0.5 ms, the drive's own control period for captures.

#include <array>
#include <cstdint>
#include <random>

#include "sim/pulse_generator.h"

namespace kestrune::sim {

class MotorModel {
 public:
  static constexpr double kStepSeconds = 0.0005;
  static constexpr int kSamples = 200;
  // A capture of a pulse-generator run starts this many samples before the forward move.
  static constexpr int kSamplesBeforeMove = 6;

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
  // From the start command until the last repeat has ended (including the hand-over from the
  // normal command source).
  bool pulseRunActive() const { return pendingRun_ || generator_.active(); }

  // The servo switched itself off after a following error; a motion command (register 9)
  // clears the alarm and switches it on again.
  bool alarm() const { return alarm_; }
  void clearAlarm();
  // True once for each following error since the last call.
  bool takeFollowingError();

  // Records `samples` samples of position error, velocity and current, one every periodSteps.
  // Armed during a pulse-generator run, the capture waits for the next forward move (at most
  // one capture length) so that the move starts at a known sample, as the tool expects.
  void armCapture(int samples, int periodSteps);
  bool captureDone() const { return capture_.state == CaptureState::Done; }
  // Position error (pulses), velocity (pulses per sample period), current (1/1024 A).
  const std::array<int16_t, 600>& captureWords() const { return capture_.words; }

 private:
  struct Loop {
    double kp, ki, kd;  // position: 1/s, 1/s^2, s
    double vp, vi;      // velocity: A per rad/s, A per rad
    double kvff, kaff;  // feed-forward fractions
  };
  struct Plant {
    double pulsesPerRev, inertia, torqueConstant, maxCurrent, maxSpeed, polePairs;
    double velocityFilter, speedReferenceFilter, currentReferenceFilter, currentLoop;
    double followingErrorLimit;  // pulses, 0 when not checked
  };
  enum class CaptureState { Idle, Waiting, Recording, Done };
  struct Capture {
    CaptureState state = CaptureState::Idle;
    int samples = 0, period = 1, count = 0, stepInPeriod = 0;
    int64_t waitSteps = 0;
    int64_t lastPulse = 0;
    std::array<int16_t, 600> words{};
  };

  Plant plant() const;
  Loop loop(bool lowSpeed) const;
  Loop blendedLoop(double refSpeed) const;
  void step();
  void advanceCapture();
  void startRecording();
  double commandVelocity(double pulsesPerRev);  // pulses per second of the active command source
  // The position, velocity and current loops for one step: sets current_.
  void servo(double errorRad, double refSpeed, double refAccel);
  void tripFollowingError();
  void record(double errorPulses);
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
  bool holdAfterRun_ = false;  // a run ended: the motor stands until the next motion command
  bool alarm_ = false, followingErrorSeen_ = false;
  // Servo state: reference and feedback in pulses, speeds in rad/s, currents in A.
  double refPulses_ = 0, refSpeed_ = 0, pulses_ = 0, speed_ = 0, current_ = 0;
  double measuredSpeed_ = 0, speedReference_ = 0, currentReference_ = 0;
  double velocityIntegral_ = 0, positionIntegral_ = 0, lastErrorRad_ = 0;
  PulseGenerator generator_;
  bool pendingRun_ = false;  // started; waiting for the normal command source to stop
  PulseProfile pendingProfile_;
  Capture capture_;
};

}  // namespace kestrune::sim
