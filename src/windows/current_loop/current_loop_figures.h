#pragma once
// The line of tuning figures under the Current Loop plot: rise time, overshoot and settling
// time of the last step response, in samples and in milliseconds.

#include <QChar>
#include <QString>
#include <optional>

#include "analysis/step_figures.h"

namespace kestrune {

// "Rise 10-90 %: 6.2 samples (0.31 ms)   Overshoot: 4.5 %   Settling 2 %: 18 samples
// (0.90 ms)", with "not within the recording" for a figure the response never reaches.
QString stepFiguresLine(const std::optional<StepFigures>& figures, double samplePeriodMs,
                        QChar separator = '.');

}  // namespace kestrune
