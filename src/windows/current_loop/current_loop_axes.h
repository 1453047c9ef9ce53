#pragma once
// The scales at the edges of the Current Loop plot: amperes up the left side, time along the
// bottom in samples and in milliseconds, at round steps that follow the zoom.

#include <QChar>
#include <QString>
#include <vector>

#include "windows/current_loop/current_loop_zoom.h"

namespace kestrune {

struct AxisTick {
  double value = 0;  // where the tick stands: amperes, or a sample number
  QString text;
  bool operator==(const AxisTick&) const = default;
};

// The digits after the separator that the multiples of `step` need: 0.25 -> 2, 0.5 -> 1, 20 -> 0
// (at most 6).
int stepDecimals(double step);

// The multiples of a round step (1, 2 or 5 times a power of ten) from `from` to `to`, ends
// included, in rising order: as many as fit, but no more than `most`. With `wholeSteps` the step
// is at least 1 (sample numbers).
std::vector<AxisTick> roundTicks(double from, double to, int most, bool wholeSteps = false,
                                 QChar separator = '.');

struct StepAxes {
  std::vector<AxisTick> amperes;      // bottom to top
  std::vector<AxisTick> samples;      // left to right
  std::vector<QString> milliseconds;  // the time of each sample tick, `samplePeriodMs` apart
};

// The scales of `view`, with at most `mostAmperes` and `mostSamples` ticks.
StepAxes stepAxes(const StepView& view, double samplePeriodMs, int mostAmperes, int mostSamples,
                  QChar separator = '.');

}  // namespace kestrune
