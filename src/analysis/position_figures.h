#pragma once
// Figures of a Position Mode capture that an engineer reads at a glance while tuning: how far
// the axis lagged its command (peak and RMS following error) and how hard the drive pushed
// (peak current). Plain numbers, so that the tuning history and the gain sweep can keep and
// compare them without the window.

#include <span>

namespace kestrune {

struct PositionFigures {
  float peakFollowingError = 0;  // pulses, the largest |position error|
  float rmsFollowingError = 0;   // pulses
  float peakCurrentA = 0;        // amperes, the largest |current|
};

// Over all samples of the decoded position error (pulses) and current (mA); a channel without
// samples counts as 0.
PositionFigures positionFigures(std::span<const float> posErr, std::span<const float> currentMa);

}  // namespace kestrune
