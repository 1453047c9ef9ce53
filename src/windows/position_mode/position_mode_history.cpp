/*
 * Turns the tuning history's Position Mode runs into the columns and rows of a table, and into the
 * texts that name a run or its move. The columns and the rows are built by separate calls that
 * share no state: each works out again, from the same history, which gains differ and whether the
 * moves do. Both must therefore see the history unchanged between the calls, or the cells no
 * longer stand under their headings.
 */
#include "windows/position_mode/position_mode_history.h"

#include "common/numeric_text.h"
#include "windows/position_mode/position_mode_inputs.h"

namespace kestrune {

namespace {

bool sameMove(const MotionProfile& a, const MotionProfile& b) {
  return a.velocityRpm == b.velocityRpm && a.accelerationRps2 == b.accelerationRps2 &&
         a.distancePulses == b.distancePulses && a.intervalMs == b.intervalMs &&
         a.repeats == b.repeats;
}

// The legend names a run by at most this many gains.
constexpr int kLabelGains = 3;

// The member pointer picks the figure, so a run without position data or without figures gives "-"
// for whichever one is asked.
QString figure(const PositionModeRun* t, float PositionFigures::*member, int decimals, QChar sep) {
  if (!t || !t->figures) return QStringLiteral("-");
  return formatFixed((*t->figures).*member, decimals, sep);
}

QString gainsTip(const TuningRun& run, QChar sep) {
  QStringList gains;
  for (const NamedGain& g : run.gains) gains << g.name + ' ' + formatShortest(g.value, sep);
  return gains.join(QStringLiteral("  "));
}

}  // namespace

QStringList varyingGains(const std::vector<const TuningRun*>& runs) {
  QStringList names;
  for (const GainBox& box : kGainBoxes) {
    const QString name = box.name;
    std::optional<float> first;
    for (const TuningRun* r : runs) {
      const auto v = r->gain(name);
      if (!first) first = v;
      // Each run is compared with the first value found, and the break keeps a name from being
      // listed twice: 97, 97, 120 adds Kp1 once, at the third run.
      if (v != first) {
        names << name;
        break;
      }
    }
  }
  // An empty list of runs ends here too, so callers get at least one name; it follows the first
  // entry of kGainBoxes.
  if (names.isEmpty()) names << kGainBoxes[0].name;
  return names;
}

bool movesVary(const std::vector<const TuningRun*>& runs) {
  const MotionProfile* first = nullptr;
  for (const TuningRun* r : runs) {
    const PositionModeRun* t = r->positionMode();
    // Runs without position data have no move to compare and do not count as a difference.
    if (!t) continue;
    if (!first) first = &t->profile;
    if (!sameMove(*first, t->profile)) return true;
  }
  return false;
}

std::vector<HistoryColumn> positionHistoryColumns(const TuningHistory& history) {
  const auto runs = history.runs(TuningTest::PositionMode);
  std::vector<HistoryColumn> columns{
      {"Time", "When the run started; tick a row to draw its capture under the live one",
       "00:00:00"}};
  for (const QString& gain : varyingGains(runs)) columns.push_back({gain, gain, "65535"});
  if (movesVary(runs))
    columns.push_back(
        {"Move\nrpm", "The move's velocity (the tooltip of the time has the rest)", "3000"});
  columns.push_back({"Peak\np", "Peak following error (pulses)", "00000"});
  columns.push_back({"RMS\np", "RMS following error (pulses)", "0000.0"});
  columns.push_back({"Peak\nA", "Peak current (A)", "00.00"});
  return columns;
}

std::vector<HistoryRow> positionHistoryRows(const TuningHistory& history, int best, QChar sep) {
  const auto runs = history.runs(TuningTest::PositionMode);
  const QStringList gains = varyingGains(runs);
  const bool moves = movesVary(runs);
  std::vector<HistoryRow> rows;
  for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
    const TuningRun& run = **it;
    const PositionModeRun* t = run.positionMode();
    QStringList texts{run.time.toString(QStringLiteral("HH:mm:ss"))};
    // The cells must follow the order of positionHistoryColumns. A gain the run lacks still takes
    // its cell, as 0, to keep later cells in place.
    for (const QString& g : gains) texts << formatShortest(run.gain(g).value_or(0), sep);
    // The condition matches that of the column; a run without position data gets an empty cell.
    if (moves) texts << (t ? formatShortest(t->profile.velocityRpm, sep) : QString());
    texts << figure(t, &PositionFigures::peakFollowingError, 0, sep)
          << figure(t, &PositionFigures::rmsFollowingError, 1, sep)
          << figure(t, &PositionFigures::peakCurrentA, 2, sep);
    QString tip =
        QStringLiteral("Run %1, %2\n%3")
            .arg(run.number)
            .arg(run.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), gainsTip(run, sep));
    if (t) tip += '\n' + moveText(t->profile, sep);
    if (run.number == best) tip += QStringLiteral("\nThe sweep's lowest RMS following error");
    rows.push_back({run.number, texts, tip, run.ticked, run.number == best});
  }
  return rows;
}

QString positionRunLabel(const TuningRun& run, const QStringList& gains, QChar sep) {
  QStringList named;
  for (const QString& g : gains) {
    // Tested before adding, so three gains stand without the ellipsis and a fourth name in the
    // list brings it. Gains the run lacks use up none of the three places.
    if (named.size() == kLabelGains) {
      named << QStringLiteral("…");
      break;
    }
    if (const auto v = run.gain(g)) named << g + ' ' + formatShortest(*v, sep);
  }
  return QStringLiteral("Run %1: %2").arg(run.number).arg(named.join(QStringLiteral(", ")));
}

QString moveText(const MotionProfile& m, QChar sep) {
  return QStringLiteral("%1 rpm, %2 r/s², %3 p, %4 ms, %5×")
      .arg(formatShortest(m.velocityRpm, sep), formatShortest(m.accelerationRps2, sep),
           formatShortest(m.distancePulses, sep), formatShortest(m.intervalMs, sep))
      .arg(m.repeats);
}

}  // namespace kestrune
