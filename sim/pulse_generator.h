#pragma once
// The drive's own pulse generator: a trapezoidal move forward, a dwell, the same move back, a
// dwell, repeated. Stepped every 0.5 ms; the tool rebuilds its reference from the same phases,
// so they follow the drive step for step.

#include <cstdint>

namespace kestrune::sim {

// Velocity in pulses per 50 ms, acceleration the change of velocity per step, the dwell in
// steps.
struct PulseProfile {
  int velocity = 0;
  int acceleration = 0;
  int64_t distance = 0;
  int dwellSteps = 0;
  int repeats = 1;
};

class PulseGenerator {
 public:
  void start(const PulseProfile& profile);
  void stop() { *this = PulseGenerator{}; }
  bool active() const { return active_; }
  // The last repeat has ended; the generator stands at its start.
  bool finished() const { return finished_; }
  // About to begin a forward move at the next step (and not held back).
  bool readyForMove() const { return active_ && phase_ == Phase::AwaitMove && hold_ == 0; }
  // Holds the next forward move back by this many steps.
  void holdMove(int steps) { hold_ = steps; }

  // One step: the velocity of this step in pulses per 50 ms.
  double step();

 private:
  // The phases of one repeat, in the order the generator passes them.
  enum class Phase {
    AwaitMove,     // standing at the start, waiting to begin a forward move
    AccelForward,  // accelerating forward; a move too short for top speed turns at half way
    CruiseForward,
    DecelForward,
    DwellFar,  // at the far end for the dwell
    Turn,      // the first step back
    AccelBack,
    CruiseBack,
    DecelBack,
    DwellHome,  // back at the start for the dwell, then the next repeat or the end of the run
  };

  void awaitMove();
  void accelForward();
  void decelForward();
  void accelBack();
  void decelBack();
  // The dwell at either end; true once it is over.
  bool dwellOver();
  void endRepeat();

  PulseProfile profile_;
  bool active_ = false;
  bool finished_ = false;
  Phase phase_ = Phase::AwaitMove;
  int hold_ = 0;
  double position_ = 0, velocity_ = 0, target_ = 0, turn_ = 0;
  int dwell_ = 0, done_ = 0;
};

}  // namespace kestrune::sim
