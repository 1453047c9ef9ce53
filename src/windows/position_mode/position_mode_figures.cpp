/*
 * Reduces one decoded capture to peak and RMS following error and peak current, then words the
 * three as one line of text.
 */
#include "windows/position_mode/position_mode_figures.h"

#include <cmath>

#include "common/numeric_text.h"

namespace kestrune {

PositionFigures positionFigures(const Samples& posErr, const Samples& currentMa) {
  PositionFigures f;
  double squares = 0;
  for (float e : posErr) {
    f.peakFollowingError = std::max(f.peakFollowingError, std::fabs(e));
    // Summed in double, since a long float sum would lose its small terms.
    squares += static_cast<double>(e) * e;
  }
  // Errors of 3 and -4 pulses give a peak of 4 and an RMS of sqrt(25 / 2), about 3.5.
  f.rmsFollowingError = static_cast<float>(std::sqrt(squares / posErr.size()));
  float peakMa = 0;
  for (float i : currentMa) peakMa = std::max(peakMa, std::fabs(i));
  f.peakCurrentA = peakMa / 1000.0f;
  return f;
}

QString positionFiguresText(const PositionFigures& f, QChar sep) {
  return QString("Following error: peak %1 p, RMS %2 p   Peak current: %3 A")
      .arg(formatFixed(f.peakFollowingError, 0, sep), formatFixed(f.rmsFollowingError, 1, sep),
           formatFixed(f.peakCurrentA, 2, sep));
}

}  // namespace kestrune
