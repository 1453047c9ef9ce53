/*
 * Turns the recorded Current Loop runs into rows of ready text for the side list.
 * currentLoopHistoryRows() walks the runs and has historyRowTexts() write the cells of each. The
 * column definitions, the CurrentLoopColumn enum and the row texts are matched by position alone,
 * so a column added or moved in one must change in all three.
 */
#include "windows/current_loop/current_loop_history.h"

#include "common/numeric_text.h"

namespace kestrune {

namespace {

QString ms(std::optional<double> samples, double periodMs, QChar sep) {
  return samples ? formatFixed(*samples * periodMs, 2, sep) : QStringLiteral("-");
}

}  // namespace

std::vector<HistoryColumn> currentLoopHistoryColumns() {
  // Each caption over its unit, so that a column is no wider than its numbers.
  return {
      {"Time", "When the Test ran; tick a row to draw its response under the live one", "00:00:00"},
      {"Kp", "Current loop proportional gain", "65535"},
      {"Ki", "Current loop integral gain", "32767"},
      {"Test\nA", "Test current (A)", "0.5"},
      {"Rise\nms", "Rise time from 10 % to 90 % of the step (ms)", "00.00"},
      {"Over\n%", "Overshoot beyond the final value (% of the step)", "000.0"},
      {"Settle\nms", "Settling time to within 2 % of the final value (ms)", "00.00"},
  };
}

QStringList historyRowTexts(const TuningRun& run, QChar sep) {
  const CurrentLoopRun* test = run.currentLoop();
  QStringList texts{run.time.toString(QStringLiteral("HH:mm:ss")),
                    formatShortest(run.gain("Kp").value_or(0), sep),
                    formatShortest(run.gain("Ki").value_or(0), sep)};
  // A run without Current Loop data gets an empty cell here, so the later texts keep their
  // columns.
  texts << (test ? formatShortest(test->testCurrentA, sep) : QString());
  const std::optional<StepFigures> f = test ? test->figures : std::nullopt;
  // "no step" stands in the Rise column and two empty texts fill the others, keeping the row at
  // seven. Past this line `test` is not null, since figures come only from it.
  if (!f) return texts << "no step" << QString() << QString();
  return texts << ms(f->riseSamples, test->samplePeriodMs, sep)
               << formatFixed(f->overshootPercent, 1, sep)
               << ms(f->settlingSamples, test->samplePeriodMs, sep);
}

std::vector<HistoryRow> currentLoopHistoryRows(const TuningHistory& history, int best, QChar sep) {
  std::vector<HistoryRow> rows;
  const auto runs = history.runs(TuningTest::CurrentLoop);
  // Walked backwards, so the run that runs() gives last becomes the top row.
  for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
    const TuningRun& run = **it;
    HistoryRow row{run.number, historyRowTexts(run, sep),
                   QStringLiteral("Run %1, %2")
                       .arg(run.number)
                       .arg(run.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))),
                   run.ticked, run.number == best};
    if (row.best) row.tip += ": the fastest run of the sweep";
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace kestrune
