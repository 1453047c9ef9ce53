#include "windows/current_loop/current_loop_sweep.h"

#include <QStringList>
#include <cmath>

#include "common/numeric_text.h"

namespace kestrune {

QString gainName(SweptGain gain) {
  return gain == SweptGain::Kp ? QStringLiteral("Kp") : QStringLiteral("Ki");
}

// Kp starts at 1 while Ki may be 0. The form check, the default range and the value list all take
// their limits from here.
GainLimits gainLimits(SweptGain gain) {
  return gain == SweptGain::Kp ? GainLimits{1, 65535} : GainLimits{0, 32767};
}

// The first problem found is the one reported: the range, then the target, then an empty list of
// values. A request is returned only when all three pass.
SweepFormCheck checkSweepForm(const SweepForm& form, QChar sep) {
  SweepRequest request{form.gain,
                       {leadingNumber(form.from, sep), leadingNumber(form.to, sep), form.steps},
                       {leadingNumber(form.target, sep)}};
  const GainLimits limits = gainLimits(form.gain);
  if (const auto problem = sweepRangeProblem(request.range, limits))
    return {std::nullopt, *problem};
  const double target = request.target.maxOvershootPercent;
  // The finite test is needed for a value that is not a number, since comparing that with 0 is
  // false and would let it through.
  if (!std::isfinite(target) || target < 0)
    return {std::nullopt, QStringLiteral("The overshoot target must be 0 % or more")};
  // A plan without values would be refused by the runner without a message, so it is caught here.
  if (sweepValues(request.range, limits).empty())
    return {std::nullopt, QStringLiteral("No value to sweep")};
  return {request, {}};
}

SweepForm defaultSweepForm(SweptGain gain, double present, QChar sep) {
  const SweepRange range = defaultSweepRange(present, gainLimits(gain));
  // The ends are shown as whole counts, with halves going to the even neighbour: 187.5 and 188.5
  // both become 188.
  const auto text = [sep](double v) { return formatShortest(roundHalfEven(v), sep); };
  return {gain, text(range.from), text(range.to),
          formatShortest(StepTarget{}.maxOvershootPercent, sep), range.steps};
}

QString sweepValuesText(const SweepRequest& request, int testMs, int gainWriteMs, QChar sep) {
  const std::vector<int> values = sweepValues(request.range, gainLimits(request.gain));
  QStringList texts;
  for (int v : values) texts << formatShortest(v, sep);
  // Index 0 counts all the Tests, plus the two gain writes at the end.
  const int64_t ms = sweepTimeLeftMs(0, static_cast<int>(values.size()), testMs, gainWriteMs);
  // Seconds are rounded up, so 6001 ms reads as 7 s and 7000 ms also as 7 s.
  return QStringLiteral("Runs %1 at %2, about %3 s")
      .arg(gainName(request.gain), texts.join(QStringLiteral(", ")))
      .arg((ms + 999) / 1000);
}

SweepPlan sweepPlan(const SweepRequest& request, const CurrentLoopValues& boxes) {
  return {request.gain, sweepValues(request.range, gainLimits(request.gain)), boxes,
          request.target};
}

// Only the swept gain is replaced in a copy of the base values. An index past the end throws,
// because at() checks it.
CurrentLoopValues sweepStepValues(const SweepPlan& plan, size_t index) {
  CurrentLoopValues v = plan.base;
  const float value = static_cast<float>(plan.values.at(index));
  (plan.gain == SweptGain::Kp ? v.kp : v.ki) = value;
  return v;
}

int64_t sweepTimeLeftMs(int index, int count, int64_t testMs, int64_t gainWriteMs) {
  const int tests = std::max(0, count - index);
  // With index 2 of 5, 1500 ms a Test and 40 ms a write, this gives 3 * 1500 + 2 * 40 = 4580 ms.
  // At index 5 only the 80 ms of writes remain.
  return tests * testMs + 2 * gainWriteMs;
}

QString sweepProgressText(const SweepProgress& p) {
  return sweepProgressLine(gainName(p.gain), p.value, p.index, p.count, p.msLeft);
}

std::optional<CurrentLoopValues> SweepSummary::chosen() const {
  // The choice is an index into the outcomes, which run parallel to this list; the bound keeps a
  // summary with shorter lists from being read past its end.
  if (!choice.chosen || *choice.chosen >= written.size()) return std::nullopt;
  return written[*choice.chosen];
}

int SweepSummary::chosenRun() const {
  if (!choice.chosen || *choice.chosen >= runNumbers.size()) return 0;
  return runNumbers[*choice.chosen];
}

namespace {

QString endText(const SweepSummary& s) {
  return sweepEndLine(gainName(s.plan.gain), s.end, static_cast<int>(s.written.size()),
                      static_cast<int>(s.plan.values.size()), QStringLiteral("Test"));
}

QString choiceText(const SweepSummary& s, double periodMs, QChar sep) {
  const QString target = QStringLiteral("within %1 % overshoot")
                             .arg(formatShortest(s.plan.target.maxOvershootPercent, sep));
  const auto chosen = s.chosen();
  if (!chosen) return QStringLiteral(": no run ") + target + '.';
  // Relies on the choice naming an outcome that has figures; a Test that tripped the drive or was
  // not read whole is stored without them.
  const StepFigures& f = *s.outcomes[*s.choice.chosen].figures;
  const double value = s.plan.gain == SweptGain::Kp ? chosen->kp : chosen->ki;
  QString run = QStringLiteral("%1 %2").arg(gainName(s.plan.gain), formatShortest(value, sep));
  // Run number 0 means the run was not kept in the history, so only the gain is named.
  if (s.chosenRun() > 0) run = QStringLiteral("run %1, ").arg(s.chosenRun()) + run;
  // The rise is held in samples and becomes milliseconds here: 3.1 samples at 0.1 ms read as 0.31
  // ms.
  return QStringLiteral(": fastest %1 is %2 (rise %3 ms, overshoot %4 %).")
      .arg(target, run, formatFixed(f.riseSamples.value_or(0) * periodMs, 2, sep),
           formatFixed(f.overshootPercent, 1, sep));
}

}  // namespace

QString sweepSummaryText(const SweepSummary& s, double samplePeriodMs, QChar sep) {
  const QString gains =
      QStringLiteral("Kp %1, Ki %2")
          .arg(formatShortest(s.restored.kp, sep), formatShortest(s.restored.ki, sep));
  return endText(s) + choiceText(s, samplePeriodMs, sep) + sweepGainsBackLine(gains, s.writtenBack);
}

}  // namespace kestrune
