#pragma once
// Figures of a Position Mode capture that an engineer reads at a glance while tuning: how far
// the axis lagged its command (peak and RMS following error) and how hard the drive pushed
// (peak current).

#include <QChar>
#include <QString>

#include "traces/trace_state.h"

namespace kestrune {

struct PositionFigures {
  float peakFollowingError = 0;  // pulses, the largest |position error|
  float rmsFollowingError = 0;   // pulses
  float peakCurrentA = 0;        // amperes, the largest |current|
};

// Over all samples of the decoded position error (pulses) and current (mA).
PositionFigures positionFigures(const Samples& posErr, const Samples& currentMa);

// "Following error: peak 12 p, RMS 4.3 p   Peak current: 1.25 A"
QString positionFiguresText(const PositionFigures& figures, QChar separator = QChar('.'));

}  // namespace kestrune
