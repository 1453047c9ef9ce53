#include "sim/motor_model.h"

#include <algorithm>
#include <cmath>

#include "sim/current_step.h"
#include "sim/register_map.h"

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
constexpr double kFeedForwardPerCount = 0.01;
// Loop 1 works at speed, loop 2 near standstill where a softer setting settles better; the
// drive blends from one to the other between these speeds so the change makes no bump.
constexpr double kLowSpeedRpm = 20.0;
constexpr double kHighSpeedRpm = 40.0;
constexpr double kLoadToRotorInertia = 3.0;
constexpr double kCoulombFriction = 0.03;   // N m
constexpr double kViscousFriction = 1e-4;   // N m per rad/s
constexpr double kDefaultPeakAmps = 14.14;  // when no peak current limit is set
// The machine the drive sits in moves back and forth when nobody runs a test.
constexpr double kDemoPeakRpm = 300.0;
constexpr double kDemoPeriodSeconds = 1.6;
// The normal command source stops within this time before a run starts (so a trace armed for
// the run still completes within one poll of the tool), and comes back more gently after it.
constexpr double kHandOverSeconds = 0.1;
constexpr double kFadeInSeconds = 0.5;

double word(const std::array<uint16_t, 256>& r, int address) {
  return r[address];
}

int16_t toWord(double v) {
  return static_cast<int16_t>(std::clamp(std::lround(v), -32768L, 32767L));
}

// The factor of a first-order low-pass at `hz` run every step; 0 Hz means no filter.
double lowPass(double hz) {
  return hz > 0 ? 1.0 - std::exp(-2 * kPi * hz * MotorModel::kStepSeconds) : 1.0;
}

}  // namespace

MotorModel::MotorModel(const std::array<uint16_t, 256>& regs, uint32_t seed)
    : regs_(regs), rng_(seed) {}

MotorModel::Plant MotorModel::plant() const {
  Plant p;
  p.pulsesPerRev = std::max(100.0, word(regs_, kRegEncoderResolution));
  p.inertia = std::max(1e-6, word(regs_, kRegInertia) * 1e-5) * (1.0 + kLoadToRotorInertia);
  p.torqueConstant = std::max(0.01, word(regs_, kRegTorqueConstant) / 1000.0);
  p.maxCurrent = regs_[kRegMaxCurrent] > 0 ? word(regs_, kRegMaxCurrent) / 100.0 : kDefaultPeakAmps;
  p.maxSpeed = std::max(100.0, word(regs_, kRegMaxVelocity)) * 2 * kPi / 60.0;
  p.polePairs = word(regs_, kRegPolePairs);
  p.velocityFilter = lowPass(word(regs_, kRegVelocityFilter));
  p.currentReferenceFilter = lowPass(word(regs_, kRegCurrentReferenceFilter));
  p.speedReferenceFilter = lowPass(word(regs_, kRegVelocityReferenceFilter));
  // The current loop is faster than this step; it shows as a lag of its own bandwidth.
  const double bandwidth = CurrentLoopSettings::fromRegisters(regs_).bandwidth();
  p.currentLoop = 1.0 - std::exp(-bandwidth * kStepSeconds);
  p.followingErrorLimit = word(regs_, kRegFollowingErrorLimit);
  return p;
}

MotorModel::Loop MotorModel::loop(bool lowSpeed) const {
  const LoopRegisters& r = lowSpeed ? kLowSpeedLoop : kHighSpeedLoop;
  return {word(regs_, r.kp) * kPositionKp,           word(regs_, r.ki) * kPositionKi,
          word(regs_, r.kd) * kPositionKd,           word(regs_, r.vp) * kVelocityKp,
          word(regs_, r.vi) * kVelocityKi,           word(regs_, r.kvff) * kFeedForwardPerCount,
          word(regs_, r.kaff) * kFeedForwardPerCount};
}

MotorModel::Loop MotorModel::blendedLoop(double refSpeed) const {
  const double rpm = std::abs(refSpeed) * 60.0 / (2 * kPi);
  const double w = std::clamp((rpm - kLowSpeedRpm) / (kHighSpeedRpm - kLowSpeedRpm), 0.0, 1.0);
  const Loop& hi = loops_[0];
  const Loop& lo = loops_[1];
  auto mix = [w](double h, double l) { return l + (h - l) * w; };
  return {mix(hi.kp, lo.kp), mix(hi.ki, lo.ki),     mix(hi.kd, lo.kd),    mix(hi.vp, lo.vp),
          mix(hi.vi, lo.vi), mix(hi.kvff, lo.kvff), mix(hi.kaff, lo.kaff)};
}

void MotorModel::advanceTo(int64_t nowMs) {
  if (!started_) {
    started_ = true;
    originMs_ = nowMs;
  }
  int64_t target = (nowMs - originMs_) * 2;
  // Nobody looks at a minute of unobserved motion; skip ahead instead of stepping through it,
  // but never past a capture that is still to be recorded.
  constexpr int64_t kMaxCatchUp = 2 * 60 * 1000;
  while (steps_ < target) {
    const bool capturing =
        capture_.state == CaptureState::Waiting || capture_.state == CaptureState::Recording;
    if (!capturing && target - steps_ > kMaxCatchUp) steps_ = target - kMaxCatchUp;
    step();
    ++steps_;
  }
}

double MotorModel::commandVelocity(double pulsesPerRev) {
  if (generator_.active()) {
    const double v = generator_.step() * 20.0;  // pulses per 50 ms -> per second
    if (generator_.finished()) holdAfterRun_ = true;
    return v;
  }
  if (holdAfterRun_) return 0.0;
  if (pendingRun_) {
    // The normal command source is brought to a stop before the pulse generator takes over.
    externalRamp_ = std::max(0.0, externalRamp_ - kStepSeconds / kHandOverSeconds);
    if (externalRamp_ == 0.0) {
      pendingRun_ = false;
      generator_.start(pendingProfile_);
    }
  } else {
    externalRamp_ = std::min(1.0, externalRamp_ + kStepSeconds / kFadeInSeconds);
  }
  const double t = static_cast<double>(steps_) * kStepSeconds;
  // Flat-topped back and forth: quick reversals, so the current shows its pulses.
  const double shape = std::tanh(3.0 * std::sin(2 * kPi * t / kDemoPeriodSeconds)) / std::tanh(3.0);
  const double rpm = kDemoPeakRpm * shape;
  return externalRamp_ * rpm / 60.0 * pulsesPerRev;
}

void MotorModel::advanceCapture() {
  if (capture_.state != CaptureState::Waiting) return;
  if (generator_.readyForMove()) {
    // The trace begins a few samples before the move, where the tool's reference begins.
    startRecording();
    generator_.holdMove(kSamplesBeforeMove * capture_.period);
  } else if (!pendingRun_ && (!generator_.active() || --capture_.waitSteps <= 0)) {
    startRecording();
  }
}

void MotorModel::step() {
  if (settingsVersion_ != cachedVersion_) {
    plant_ = plant();
    loops_[0] = loop(false);
    loops_[1] = loop(true);
    cachedVersion_ = settingsVersion_;
  }
  const Plant& p = plant_;
  advanceCapture();
  const double radPerPulse = 2 * kPi / p.pulsesPerRev;
  const double refPulsesPerSec = alarm_ ? 0.0 : commandVelocity(p.pulsesPerRev);
  const double refSpeed = refPulsesPerSec * radPerPulse;
  const double refAccel = (refSpeed - refSpeed_) / kStepSeconds;
  refSpeed_ = refSpeed;
  refPulses_ += refPulsesPerSec * kStepSeconds;
  const double errorPulses = refPulses_ - pulses_;
  // The drive samples the encoder at the start of its period and records the error it
  // controls on with the pulse count and current of that instant.
  if (capture_.state == CaptureState::Recording) record(errorPulses);
  if (alarm_)
    current_ = 0;
  else
    servo(errorPulses * radPerPulse, refSpeed, refAccel);

  const double ripple =
      0.002 * p.torqueConstant * p.maxCurrent * std::sin(2 * p.polePairs * pulses_ * radPerPulse);
  const double torque = p.torqueConstant * current_ - kCoulombFriction * std::tanh(speed_ / 0.5) -
                        kViscousFriction * speed_ - ripple + noise(0.002);
  speed_ += torque / p.inertia * kStepSeconds;
  pulses_ += speed_ / radPerPulse * kStepSeconds;

  if (alarm_)
    refPulses_ = pulses_;  // a drive that is off takes the motor's position as its own
  else if (p.followingErrorLimit > 0 && std::abs(errorPulses) > p.followingErrorLimit)
    tripFollowingError();
}

void MotorModel::servo(double errorRad, double refSpeed, double refAccel) {
  const Plant& p = plant_;
  const Loop l = blendedLoop(refSpeed);
  positionIntegral_ = std::clamp(positionIntegral_ + errorRad * kStepSeconds, -1.0, 1.0);
  double speedCmd = l.kvff * refSpeed + l.kp * errorRad + l.ki * positionIntegral_ +
                    l.kd * (errorRad - lastErrorRad_) / kStepSeconds;
  lastErrorRad_ = errorRad;
  speedCmd = std::clamp(speedCmd, -p.maxSpeed, p.maxSpeed);
  speedReference_ += p.speedReferenceFilter * (speedCmd - speedReference_);

  measuredSpeed_ += p.velocityFilter * (speed_ + noise(0.05) - measuredSpeed_);
  const double speedError = speedReference_ - measuredSpeed_;
  double currentCmd = l.vp * speedError + l.vi * velocityIntegral_ +
                      l.kaff * p.inertia * refAccel / p.torqueConstant;
  if (std::abs(currentCmd) < p.maxCurrent) velocityIntegral_ += speedError * kStepSeconds;
  currentCmd = std::clamp(currentCmd, -p.maxCurrent, p.maxCurrent);
  currentReference_ += p.currentReferenceFilter * (currentCmd - currentReference_);
  current_ += p.currentLoop * (currentReference_ - current_);
}

void MotorModel::tripFollowingError() {
  alarm_ = true;
  followingErrorSeen_ = true;
  pendingRun_ = false;
  generator_.stop();
  holdAfterRun_ = true;
  current_ = currentReference_ = speedReference_ = 0;
  velocityIntegral_ = positionIntegral_ = lastErrorRad_ = 0;
}

void MotorModel::clearAlarm() {
  if (!alarm_) return;
  alarm_ = false;
  refPulses_ = pulses_;
  measuredSpeed_ = speed_;
}

bool MotorModel::takeFollowingError() {
  const bool seen = followingErrorSeen_;
  followingErrorSeen_ = false;
  return seen;
}

void MotorModel::record(double errorPulses) {
  Capture& c = capture_;
  if (++c.stepInPeriod < c.period) return;
  c.stepInPeriod = 0;
  const int64_t pulse = static_cast<int64_t>(std::floor(pulses_));
  c.words[c.count] = toWord(errorPulses);
  c.words[kSamples + c.count] = toWord(static_cast<double>(pulse - c.lastPulse));
  c.words[2 * kSamples + c.count] = toWord(current_ * 1024.0 + noise(3.0));
  c.lastPulse = pulse;
  if (++c.count >= c.samples) c.state = CaptureState::Done;
}

void MotorModel::startRecording() {
  capture_.state = CaptureState::Recording;
  capture_.count = 0;
  capture_.stepInPeriod = 0;
  capture_.lastPulse = static_cast<int64_t>(std::floor(pulses_));
}

void MotorModel::startPulseRun(const PulseProfile& profile) {
  const bool handOver = !generator_.active() && !holdAfterRun_ && externalRamp_ > 0.0;
  generator_.stop();
  pendingRun_ = handOver;
  pendingProfile_ = profile;
  if (!handOver) generator_.start(profile);
  holdAfterRun_ = false;
  // A capture armed for this run starts with its first move.
  if (capture_.state == CaptureState::Recording || capture_.state == CaptureState::Waiting) {
    capture_.state = CaptureState::Waiting;
    capture_.waitSteps = static_cast<int64_t>(capture_.samples) * capture_.period;
  }
}

void MotorModel::stopMotion() {
  if (generator_.active() || holdAfterRun_) externalRamp_ = 0.0;
  generator_.stop();
  holdAfterRun_ = pendingRun_ = false;
}

void MotorModel::armCapture(int samples, int periodSteps) {
  capture_ = Capture{};
  capture_.samples = std::clamp(samples, 1, kSamples);
  capture_.period = std::max(1, periodSteps);
  if (pulseRunActive()) {
    capture_.state = CaptureState::Waiting;
    capture_.waitSteps = static_cast<int64_t>(capture_.samples) * capture_.period;
  } else {
    startRecording();
  }
}

}  // namespace kestrune::sim
