#include "windows/position_mode/position_mode_figures.h"

#include "common/numeric_text.h"

namespace kestrune {

QString positionFiguresText(const PositionFigures& f, QChar sep) {
  return QString("Following error: peak %1 p, RMS %2 p   Peak current: %3 A")
      .arg(formatFixed(f.peakFollowingError, 0, sep), formatFixed(f.rmsFollowingError, 1, sep),
           formatFixed(f.peakCurrentA, 2, sep));
}

}  // namespace kestrune
