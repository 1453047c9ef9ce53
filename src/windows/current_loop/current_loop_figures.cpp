#include "windows/current_loop/current_loop_figures.h"

#include "common/numeric_text.h"
#include "settings/fault_report.h"

namespace kestrune {

namespace {

const char* const kNotReached = "not within the recording";
const char* const kGap = "   ";

QString duration(std::optional<double> samples, int decimals, double periodMs, QChar sep) {
  if (!samples) return kNotReached;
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

QString trippedFiguresLine(const std::optional<StepFigures>& f, uint16_t tripFaults,
                           double periodMs, QChar sep) {
  if (!f) return QString("No step: the drive tripped (%1)").arg(faultNames(tripFaults));
  return tripText(tripFaults) + kGap + stepFiguresLine(f, periodMs, sep);
}

QString stepGainsText(const CurrentLoopValues& g, QChar sep) {
  return QString("Kp %1, Ki %2, %3 A")
      .arg(formatShortest(g.kp, sep), formatShortest(g.ki, sep),
           formatShortest(g.testCurrent, sep));
}

}  // namespace kestrune
