#pragma once
// The line of figures under the Position Mode plot. The figures themselves (peak and RMS
// following error, peak current) are computed in analysis/position_figures.h.

#include <QChar>
#include <QString>

#include "analysis/position_figures.h"

namespace kestrune {

// "Following error: peak 12 p, RMS 4.3 p   Peak current: 1.25 A"
QString positionFiguresText(const PositionFigures& figures, QChar separator = QChar('.'));

}  // namespace kestrune
