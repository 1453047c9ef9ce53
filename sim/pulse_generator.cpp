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
  const double a = profile_.acceleration, v = profile_.velocity;
  const double d = static_cast<double>(profile_.distance);
  switch (phase_) {
    case 0:  // waiting to start a forward move
      if (hold_ > 0) {
        --hold_;
        velocity_ = 0;
      } else {
        velocity_ = a;
        target_ = v;
        phase_ = 1;
      }
      break;
    case 1:  // accelerating forward; a move too short for top speed turns at half way
      if (d / 2 > position_) {
        if (velocity_ >= target_) {
          turn_ = d - position_;
          velocity_ = target_;
          phase_ = 2;
        } else
          velocity_ += a;
      } else {
        velocity_ -= a;
        phase_ = 3;
      }
      break;
    case 2:  // cruising forward
      if (position_ >= turn_) phase_ = 3;
      break;
    case 3:  // decelerating forward
      if (position_ >= d || velocity_ < a) {
        velocity_ = 0;
        dwell_ = 1;
        phase_ = 4;
      } else
        velocity_ -= a;
      break;
    case 4:  // dwell at the far end
      velocity_ = 0;
      if (++dwell_ > profile_.dwellSteps) phase_ = 5;
      break;
    case 5:  // turning
      velocity_ -= a;
      target_ = -v;
      phase_ = 6;
      break;
    case 6:  // accelerating back
      if (d / 2 >= position_) {
        velocity_ += a;
        phase_ = 8;
      } else if (velocity_ > target_)
        velocity_ -= a;
      else {
        turn_ = d - position_;
        velocity_ = target_;
        phase_ = 7;
      }
      break;
    case 7:  // cruising back
      if (position_ <= turn_) phase_ = 8;
      break;
    case 8:  // decelerating back
      if (position_ > 0 && velocity_ <= -a)
        velocity_ += a;
      else {
        velocity_ = 0;
        dwell_ = 1;
        phase_ = 9;
      }
      break;
    default:  // dwell at the start, then the next repeat or the end of the run
      velocity_ = 0;
      if (++dwell_ > profile_.dwellSteps) {
        position_ = 0;
        phase_ = 0;
        if (++done_ >= std::max(1, profile_.repeats)) {
          active_ = false;
          finished_ = true;
        }
      }
      break;
  }
  position_ += velocity_ / 100.0;
  return velocity_;
}

}  // namespace kestrune::sim
