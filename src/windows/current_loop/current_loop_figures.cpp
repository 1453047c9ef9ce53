/*
 * Formats the step figures as one line of text, with a fixed sentence when there are none.
 */
#include "windows/current_loop/current_loop_figures.h"

#include "common/numeric_text.h"

namespace kestrune {

namespace {

const char* const kNotReached = "not within the recording";
const char* const kGap = "   ";

QString duration(std::optional<double> samples, int decimals, double periodMs, QChar sep) {
  if (!samples) return kNotReached;
  // `decimals` applies to the sample count alone, the time having two: 6.2 samples at 0.05 ms give
  // "6.2 samples (0.31 ms)".
  return QString("%1 samples (%2 ms)")
      .arg(formatFixed(*samples, decimals, sep), formatFixed(*samples * periodMs, 2, sep));
}

}  // namespace

QString stepFiguresLine(const std::optional<StepFigures>& f, double periodMs, QChar sep) {
  if (!f) return "No step in the response";
  return "Rise 10-90 %: " + duration(f->riseSamples, 1, periodMs, sep) + kGap +
         "Overshoot: " + formatFixed(f->overshootPercent, 1, sep) + " %" + kGap +
         "Settling 2 %: " + duration(f->settlingSamples, 0, periodMs, sep);
}

}  // namespace kestrune
