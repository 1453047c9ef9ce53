#include "windows/position_mode/position_mode_sweep.h"

#include <algorithm>
#include <cmath>

#include "common/numeric_text.h"
#include "link/nominal_exchange.h"
#include "settings/fault_history.h"
#include "traces/capture_cycle.h"
#include "windows/position_mode/position_mode_profile.h"

namespace kestrune {

QString positionGainName(PositionBox gain) {
  const int g = gainIndexOfBox(gain);
  return g < 0 ? QString() : QString(kGainBoxes[g].name);
}

QStringList sweptGainNames() {
  QStringList names;
  for (PositionBox g : kSweptGains) names << positionGainName(g);
  return names;
}

GainLimits positionGainLimits(PositionBox gain) {
  return gain == PositionBox::Kp1 ? GainLimits{1, 65535} : GainLimits{0, 65535};
}

bool writtenOnlyBySweep(PositionBox gain) {
  return gain == PositionBox::KvffLow || gain == PositionBox::KaffLow;
}

PositionSweepFormCheck checkPositionSweepForm(const PositionSweepForm& form, QChar sep) {
  PositionSweepRequest request{
      form.gain, {leadingNumber(form.from, sep), leadingNumber(form.to, sep), form.steps}, {}};
  const GainLimits limits = positionGainLimits(form.gain);
  if (const auto problem = sweepRangeProblem(request.range, limits))
    return {std::nullopt, *problem};
  if (!form.peakCurrent.trimmed().isEmpty()) {
    const double limit = leadingNumber(form.peakCurrent, sep);
    if (!std::isfinite(limit) || limit <= 0)
      return {std::nullopt, QStringLiteral("The peak current allowed must be above 0 A, or empty "
                                           "for no limit")};
    request.target.maxPeakCurrentA = limit;
  }
  if (sweepValues(request.range, limits).empty())
    return {std::nullopt, QStringLiteral("No value to sweep")};
  return {request, {}};
}

PositionSweepForm defaultPositionSweepForm(PositionBox gain, double present, double peakLimitA,
                                           QChar sep) {
  const SweepRange range = defaultSweepRange(present, positionGainLimits(gain));
  const auto text = [sep](double v) { return formatShortest(roundHalfEven(v), sep); };
  const QString peak = peakLimitA > 0 ? formatShortest(peakLimitA, sep) : QString();
  return {gain, text(range.from), text(range.to), peak, range.steps};
}

QString positionSweepValuesText(const PositionSweepRequest& request, int64_t stepMs,
                                int64_t gainWriteMs, QChar sep) {
  const std::vector<int> values = sweepValues(request.range, positionGainLimits(request.gain));
  QStringList texts;
  for (int v : values) texts << formatShortest(v, sep);
  const int64_t ms =
      positionSweepTimeLeftMs(0, static_cast<int>(values.size()), stepMs, gainWriteMs);
  return QStringLiteral("Runs %1 at %2, one move each, about %3 s")
      .arg(positionGainName(request.gain), texts.join(QStringLiteral(", ")))
      .arg((ms + 999) / 1000);
}

PositionSweepPlan positionSweepPlan(const PositionSweepRequest& request,
                                    const PositionTest& boxes) {
  return {request.gain, sweepValues(request.range, positionGainLimits(request.gain)), boxes,
          request.target};
}

PositionTest positionSweepStep(const PositionSweepPlan& plan, size_t index) {
  PositionTest t = plan.base;
  valueOf(t.boxes, plan.gain) = static_cast<float>(plan.values.at(index));
  t.oneCapture = true;
  return t;
}

namespace {

// A Start's write, as the window sends it: the reply time before the reply and after it.
int64_t writeMs(int baudFactor) {
  return nominalExchangeMs(Exchange::write(0, 0), baudFactor);
}

}  // namespace

int64_t nominalPositionStepMs(const PositionTest& test, float runTimeMs, int gainWrites,
                              int baudFactor) {
  const int64_t traceMs = traceLengthMs(test.traceTimeCode);
  Exchange block = Exchange::read(reg::kCaptureBuffer, 50);
  block.afterSuccess.reset();
  Exchange history = Exchange::read(kFaultHistoryRegister, kFaultHistoryEntries);
  history.afterSuccess.reset();
  Exchange stop = Exchange::write(reg::kMotionCommand, reg::kMotionStop);
  stop.extraBeforeEachAttemptMs = 200;
  const int64_t poll = nominalExchangeMs(Exchange::read(reg::kCaptureStatus), baudFactor);
  // The capture completes just after its trace length: the poll after the next pause finds it.
  const int64_t capture = poll + traceMs + poll + 12 * nominalExchangeMs(block, baudFactor) +
                          nominalExchangeMs(history, baudFactor);
  const int64_t beforeMotion = (gainWrites + kProfileWrites) * writeMs(baudFactor);
  return beforeMotion + std::max<int64_t>(capture, std::llround(runTimeMs) + kMoveEndMarginMs) +
         nominalExchangeMs(stop, baudFactor);
}

int64_t nominalPositionGainWriteMs(int baudFactor) {
  return writeMs(baudFactor);
}

int64_t positionSweepTimeLeftMs(int index, int count, int64_t stepMs, int64_t gainWritesMs) {
  return std::max(0, count - index) * stepMs + gainWritesMs;
}

QString positionSweepProgressText(const PositionSweepProgress& p) {
  return sweepProgressLine(positionGainName(p.gain), p.value, p.index, p.count, p.msLeft);
}

std::optional<int> PositionSweepSummary::chosenValue() const {
  if (!choice.chosen || *choice.chosen >= values.size()) return std::nullopt;
  return values[*choice.chosen];
}

int PositionSweepSummary::chosenRun() const {
  if (!choice.chosen || *choice.chosen >= runNumbers.size()) return 0;
  return runNumbers[*choice.chosen];
}

namespace {

QString endText(const PositionSweepSummary& s) {
  return sweepEndLine(positionGainName(s.plan.gain), s.end, static_cast<int>(s.values.size()),
                      static_cast<int>(s.plan.values.size()), QStringLiteral("move"));
}

QString targetText(const MotionTarget& t, QChar sep) {
  if (!std::isfinite(t.maxPeakCurrentA)) return {};
  return QStringLiteral(" within %1 A peak current").arg(formatShortest(t.maxPeakCurrentA, sep));
}

QString choiceText(const PositionSweepSummary& s, QChar sep) {
  const QString target = targetText(s.plan.target, sep);
  const auto value = s.chosenValue();
  if (!value) return QStringLiteral(": no run") + target + '.';
  const PositionFigures& f = *s.figures[*s.choice.chosen];
  QString run = QStringLiteral("%1 %2").arg(positionGainName(s.plan.gain)).arg(*value);
  if (s.chosenRun() > 0) run = QStringLiteral("run %1, ").arg(s.chosenRun()) + run;
  return QStringLiteral(": lowest RMS following error%1 is %2 (RMS %3 p, peak %4 A).")
      .arg(target, run, formatFixed(f.rmsFollowingError, 1, sep),
           formatFixed(f.peakCurrentA, 2, sep));
}

QString restoredText(const PositionSweepSummary& s, QChar sep) {
  QStringList gains;
  for (const NamedGain& g : s.restored) gains << g.name + ' ' + formatShortest(g.value, sep);
  if (gains.isEmpty()) return {};
  return sweepGainsBackLine(gains.join(QStringLiteral(", ")), s.writtenBack);
}

}  // namespace

QString positionSweepSummaryText(const PositionSweepSummary& s, QChar sep) {
  return endText(s) + choiceText(s, sep) + restoredText(s, sep);
}

}  // namespace kestrune
