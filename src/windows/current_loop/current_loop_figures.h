#pragma once
// The line of tuning figures under the Current Loop plot: rise time, overshoot and settling
// time of the last step response, in samples and in milliseconds, and whether the drive tripped
// during the step; and the legend's text for a response.

#include <QChar>
#include <QString>
#include <cstdint>
#include <optional>

#include "analysis/step_figures.h"
#include "windows/current_loop/current_loop_inputs.h"

namespace kestrune {

// "Rise 10-90 %: 6.2 samples (0.31 ms)   Overshoot: 4.5 %   Settling 2 %: 18 samples
// (0.90 ms)", with "not within the recording" for a figure the response never reaches.
QString stepFiguresLine(const std::optional<StepFigures>& figures, double samplePeriodMs,
                        QChar separator = '.');

// The same after a Test during which the drive recorded the faults `tripFaults` (fault-history
// bits): a response without a step says why ("No step: the drive tripped (Over Current)"), one
// with a step has the trip ahead of its figures ("Drive tripped: Over Current   Rise ...").
QString trippedFiguresLine(const std::optional<StepFigures>& figures, uint16_t tripFaults,
                           double samplePeriodMs, QChar separator = '.');

// "Kp 1500, Ki 40, 1 A": the gains and the test current a response was recorded with.
QString stepGainsText(const CurrentLoopValues& gains, QChar separator = '.');

}  // namespace kestrune
