/*
 * Produces a back-and-forth trapezoidal move, one velocity per step, from a state machine that
 * integrates its own position. After start(), each step() lets the current phase set the velocity
 * and perhaps choose the next phase, then adds the velocity to the position, so a new phase first
 * acts one step later. After the last repeat step() returns 0.
 */
#include "sim/pulse_generator.h"

#include <algorithm>

namespace kestrune::sim {

void PulseGenerator::start(const PulseProfile& profile) {
  *this = PulseGenerator{};
  profile_ = profile;
  active_ = true;
}

double PulseGenerator::step() {
  if (!active_) return 0.0;
  switch (phase_) {
    case Phase::AwaitMove:
      awaitMove();
      break;
    case Phase::AccelForward:
      accelForward();
      break;
    case Phase::CruiseForward:
      if (position_ >= turn_) phase_ = Phase::DecelForward;
      break;
    case Phase::DecelForward:
      decelForward();
      break;
    case Phase::DwellFar:
      if (dwellOver()) phase_ = Phase::Turn;
      break;
    case Phase::Turn:
      velocity_ -= profile_.acceleration;
      target_ = -profile_.velocity;
      phase_ = Phase::AccelBack;
      break;
    case Phase::AccelBack:
      accelBack();
      break;
    case Phase::CruiseBack:
      if (position_ <= turn_) phase_ = Phase::DecelBack;
      break;
    case Phase::DecelBack:
      decelBack();
      break;
    case Phase::DwellHome:
      if (dwellOver()) endRepeat();
      break;
  }
  // Velocity is per 50 ms and a step lasts 0.5 ms, hence a hundredth: 200 moves the position by 2
  // pulses.
  position_ += velocity_ / 100.0;
  return velocity_;
}

void PulseGenerator::awaitMove() {
  if (hold_ > 0) {
    --hold_;
    velocity_ = 0;
    return;
  }
  velocity_ = profile_.acceleration;
  target_ = profile_.velocity;
  phase_ = Phase::AccelForward;
}

void PulseGenerator::accelForward() {
  const double d = static_cast<double>(profile_.distance);
  if (d / 2 > position_) {
    if (velocity_ >= target_) {
      // Mirrors the ground covered while accelerating: with a distance of 1000 and top speed found
      // at 5, braking starts at 995.
      turn_ = d - position_;
      velocity_ = target_;
      phase_ = Phase::CruiseForward;
    } else {
      velocity_ += profile_.acceleration;
    }
  } else {
    velocity_ -= profile_.acceleration;
    phase_ = Phase::DecelForward;
  }
}

void PulseGenerator::decelForward() {
  const double a = profile_.acceleration;
  if (position_ >= static_cast<double>(profile_.distance) || velocity_ < a) {
    velocity_ = 0;
    dwell_ = 1;
    phase_ = Phase::DwellFar;
  } else {
    velocity_ -= a;
  }
}

void PulseGenerator::accelBack() {
  const double d = static_cast<double>(profile_.distance);
  if (d / 2 >= position_) {
    velocity_ += profile_.acceleration;
    phase_ = Phase::DecelBack;
  } else if (velocity_ > target_) {
    velocity_ -= profile_.acceleration;
  } else {
    turn_ = d - position_;
    velocity_ = target_;
    phase_ = Phase::CruiseBack;
  }
}

void PulseGenerator::decelBack() {
  const double a = profile_.acceleration;
  if (position_ > 0 && velocity_ <= -a) {
    velocity_ += a;
  } else {
    velocity_ = 0;
    dwell_ = 1;
    phase_ = Phase::DwellHome;
  }
}

// The step that stopped the move already set dwell_ to 1: a dwell of 10 takes ten calls here,
// eleven steps at rest.
bool PulseGenerator::dwellOver() {
  velocity_ = 0;
  return ++dwell_ > profile_.dwellSteps;
}

void PulseGenerator::endRepeat() {
  // Drops whatever the way back left over, so that it does not add up over the repeats.
  position_ = 0;
  phase_ = Phase::AwaitMove;
  if (++done_ >= std::max(1, profile_.repeats)) {
    active_ = false;
    finished_ = true;
  }
}

}  // namespace kestrune::sim
