/*
 * Reduces each channel to its figures in a single pass over the samples.
 */
#include "analysis/position_figures.h"

#include <algorithm>
#include <cmath>

namespace kestrune {

PositionFigures positionFigures(std::span<const float> posErr, std::span<const float> currentMa) {
  PositionFigures f;
  double squares = 0;
  for (float e : posErr) {
    f.peakFollowingError = std::max(f.peakFollowingError, std::fabs(e));
    squares += static_cast<double>(e) * e;
  }
  // An empty channel skips the division by zero, so the field keeps its initial 0.
  if (!posErr.empty()) f.rmsFollowingError = static_cast<float>(std::sqrt(squares / posErr.size()));
  float peakMa = 0;
  for (float i : currentMa) peakMa = std::max(peakMa, std::fabs(i));
  f.peakCurrentA = peakMa / 1000.0f;
  return f;
}

}  // namespace kestrune
