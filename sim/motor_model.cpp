#include "sim/motor_model.h"

#include <algorithm>
#include <cmath>

namespace kestrune::sim {

namespace {

constexpr double kPi = 3.14159265358979323846;
// What one count of each gain register means in the servo's units. Chosen so the factory
// gains give a position loop of about 60 rad/s and a velocity loop of about 400 rad/s on this
// motor with its load.
constexpr double kPositionKp = 0.5;     // 1/s per count
constexpr double kPositionKi = 0.5;     // 1/s^2 per count
constexpr double kPositionKd = 0.0005;  // s per count
constexpr double kVelocityKp = 2.5e-4;  // A per rad/s per count
constexpr double kVelocityKi = 0.75;    // A per rad per count
constexpr double kLoadToRotorInertia = 3.0;
constexpr double kCoulombFriction = 0.03;  // N m
constexpr double kViscousFriction = 1e-4;  // N m per rad/s
// The machine the drive sits in moves back and forth when nobody runs a test.
constexpr double kDemoPeakRpm = 300.0;
constexpr double kDemoPeriodSeconds = 1.6;

double word(const std::array<uint16_t, 256>& r, int address) {
  return r[address];
}

int16_t toWord(double v) {
  return static_cast<int16_t>(std::clamp(std::lround(v), -32768L, 32767L));
}

}  // namespace

MotorModel::MotorModel(const std::array<uint16_t, 256>& regs, uint32_t seed)
    : regs_(regs), rng_(seed) {}

MotorModel::Plant MotorModel::plant() const {
  Plant p;
  p.pulsesPerRev = std::max(100.0, word(regs_, 19));
  p.inertia = std::max(1e-6, word(regs_, 251) * 1e-5) * (1.0 + kLoadToRotorInertia);
  p.torqueConstant = std::max(0.01, word(regs_, 250) / 1000.0);
  p.maxCurrent = std::max(0.1, word(regs_, 245) / 100.0);
  p.maxSpeed = std::max(100.0, word(regs_, 39)) * 2 * kPi / 60.0;
  const double cutoffHz = std::max(10.0, word(regs_, 52));
  p.velocityFilter = 1.0 - std::exp(-2 * kPi * cutoffHz * kStepSeconds);
  return p;
}

MotorModel::Loop MotorModel::loop(bool lowSpeed) const {
  // Loop 1 works at speed, loop 2 near standstill where a softer setting settles better.
  const int kp = lowSpeed ? 42 : 6, ki = lowSpeed ? 43 : 7, kd = lowSpeed ? 44 : 8;
  const int vp = lowSpeed ? 46 : 31, vi = lowSpeed ? 47 : 32;
  const int kvff = lowSpeed ? 45 : 33, kaff = lowSpeed ? 48 : 13;
  return {word(regs_, kp) * kPositionKp, word(regs_, ki) * kPositionKi,
          word(regs_, kd) * kPositionKd, word(regs_, vp) * kVelocityKp,
          word(regs_, vi) * kVelocityKi, word(regs_, kvff) / 100.0,
          word(regs_, kaff) / 100.0};
}

void MotorModel::advanceTo(int64_t nowMs) {
  if (!started_) {
    started_ = true;
    originMs_ = nowMs;
  }
  int64_t target = (nowMs - originMs_) * 2;
  // Nobody looks at a minute of unobserved motion; skip ahead instead of stepping through it,
  // but never past a capture that is still recording.
  constexpr int64_t kMaxCatchUp = 2 * 60 * 1000;
  while (steps_ < target) {
    const bool recording = capture_.armed && capture_.count < capture_.samples;
    if (!recording && target - steps_ > kMaxCatchUp) steps_ = target - kMaxCatchUp;
    step();
    ++steps_;
  }
}

double MotorModel::commandVelocity(double pulsesPerRev) {
  if (run_.active) return pulseGeneratorStep() * 20.0;  // pulses per 50 ms -> per second
  if (run_.finished) return 0.0;
  externalRamp_ = std::min(1.0, externalRamp_ + kStepSeconds / 0.5);
  const double t = static_cast<double>(steps_) * kStepSeconds;
  // Flat-topped back and forth: quick reversals, so the current shows its pulses.
  const double shape = std::tanh(3.0 * std::sin(2 * kPi * t / kDemoPeriodSeconds)) / std::tanh(3.0);
  const double rpm = kDemoPeakRpm * shape;
  return externalRamp_ * rpm / 60.0 * pulsesPerRev;
}

double MotorModel::pulseGeneratorStep() {
  // Forward, dwell, back, dwell; the tool rebuilds the reference with the same phases.
  Run& r = run_;
  const PulseProfile& pp = r.profile;
  const double a = pp.acceleration, v = pp.velocity, d = static_cast<double>(pp.distance);
  switch (r.phase) {
    case 0:
      r.velocity = a;
      r.target = v;
      r.phase = 1;
      break;
    case 1:
      if (d / 2 > r.position) {
        if (r.velocity >= r.target) {
          r.turn = d - r.position;
          r.velocity = r.target;
          r.phase = 2;
        } else
          r.velocity += a;
      } else {
        r.velocity -= a;
        r.phase = 3;
      }
      break;
    case 2:
      if (r.position >= r.turn) r.phase = 3;
      break;
    case 3:
      if (r.position >= d || r.velocity < a) {
        r.velocity = 0;
        r.dwell = 1;
        r.phase = 4;
      } else
        r.velocity -= a;
      break;
    case 4:
      if (++r.dwell > pp.dwellSteps) r.phase = 5;
      r.velocity = 0;
      break;
    case 5:
      r.velocity -= a;
      r.target = -v;
      r.phase = 6;
      break;
    case 6:
      if (d / 2 >= r.position) {
        r.velocity += a;
        r.phase = 8;
      } else if (r.velocity > r.target)
        r.velocity -= a;
      else {
        r.turn = d - r.position;
        r.velocity = r.target;
        r.phase = 7;
      }
      break;
    case 7:
      if (r.position <= r.turn) r.phase = 8;
      break;
    case 8:
      if (r.position > 0 && r.velocity <= -a)
        r.velocity += a;
      else {
        r.velocity = 0;
        r.dwell = 1;
        r.phase = 9;
      }
      break;
    default:
      r.velocity = 0;
      if (++r.dwell > pp.dwellSteps) {
        r.position = 0;
        r.phase = 0;
        if (++r.done >= std::max(1, pp.repeats)) {
          r.active = false;
          r.finished = true;
        }
      }
      break;
  }
  r.position += r.velocity / 100.0;
  return r.velocity;
}

void MotorModel::step() {
  if (settingsVersion_ != cachedVersion_) {
    plant_ = plant();
    loops_[0] = loop(false);
    loops_[1] = loop(true);
    cachedVersion_ = settingsVersion_;
  }
  const Plant& p = plant_;
  const double radPerPulse = 2 * kPi / p.pulsesPerRev;
  const double refPulsesPerSec = commandVelocity(p.pulsesPerRev);
  const double refSpeed = refPulsesPerSec * radPerPulse;
  const double refAccel = (refSpeed - refSpeed_) / kStepSeconds;
  refSpeed_ = refSpeed;
  refPulses_ += refPulsesPerSec * kStepSeconds;

  const Loop& l = loops_[std::abs(refSpeed) < 30.0 * 2 * kPi / 60.0 ? 1 : 0];
  const double errorRad = (refPulses_ - pulses_) * radPerPulse;
  positionIntegral_ = std::clamp(positionIntegral_ + errorRad * kStepSeconds, -1.0, 1.0);
  double speedCmd = l.kvff * refSpeed + l.kp * errorRad + l.ki * positionIntegral_ +
                    l.kd * (errorRad - lastErrorRad_) / kStepSeconds;
  lastErrorRad_ = errorRad;
  speedCmd = std::clamp(speedCmd, -p.maxSpeed, p.maxSpeed);

  measuredSpeed_ += p.velocityFilter * (speed_ + noise(0.05) - measuredSpeed_);
  const double speedError = speedCmd - measuredSpeed_;
  double currentCmd = l.vp * speedError + l.vi * velocityIntegral_ +
                      l.kaff * p.inertia * refAccel / p.torqueConstant;
  if (std::abs(currentCmd) < p.maxCurrent) velocityIntegral_ += speedError * kStepSeconds;
  currentCmd = std::clamp(currentCmd, -p.maxCurrent, p.maxCurrent);

  // The current loop is far faster than this step; it only rounds the corners.
  current_ += 0.8 * (currentCmd - current_);
  const double ripple = 0.002 * p.torqueConstant * p.maxCurrent *
                        std::sin(2 * word(regs_, 34) * pulses_ * radPerPulse);
  const double torque = p.torqueConstant * current_ - kCoulombFriction * std::tanh(speed_ / 0.5) -
                        kViscousFriction * speed_ - ripple + noise(0.002);
  speed_ += torque / p.inertia * kStepSeconds;
  pulses_ += speed_ / radPerPulse * kStepSeconds;
  if (capture_.armed && capture_.count < capture_.samples) record();
}

void MotorModel::record() {
  Capture& c = capture_;
  if (++c.stepInPeriod < c.period) return;
  c.stepInPeriod = 0;
  const int64_t pulse = static_cast<int64_t>(std::floor(pulses_));
  c.words[c.count] = toWord(refPulses_ - pulses_);
  c.words[200 + c.count] = toWord(static_cast<double>(pulse - c.lastPulse));
  c.words[400 + c.count] = toWord(current_ * 1024.0 + noise(3.0));
  c.lastPulse = pulse;
  ++c.count;
}

void MotorModel::startPulseRun(const PulseProfile& profile) {
  run_ = Run{};
  run_.active = true;
  run_.profile = profile;
}

void MotorModel::stopMotion() {
  if (run_.active || run_.finished) externalRamp_ = 0.0;
  run_ = Run{};
}

void MotorModel::armCapture(int samples, int periodSteps) {
  capture_ = Capture{};
  capture_.armed = true;
  capture_.samples = std::clamp(samples, 0, kSamples);
  capture_.period = std::max(1, periodSteps);
  capture_.lastPulse = static_cast<int64_t>(std::floor(pulses_));
}

}  // namespace kestrune::sim
