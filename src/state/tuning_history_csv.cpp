// The tuning history as CSV: one row per run, and the kept runs' samples side by side.
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <functional>

#include "common/numeric_text.h"
#include "state/tuning_history.h"
#include "traces/samples_csv.h"
#include "traces/trace_channels.h"

namespace kestrune {

namespace {

// A column's header and the way to fill it stay together, so the header line and the rows cannot
// get out of step.
struct RunColumn {
  QString header;
  std::function<QString(const TuningRun&)> field;  // empty where the run has no such value
};

// A missing or non-finite value gives an empty field, so no "nan" or "inf" gets into the table.
QString fixed(std::optional<double> v, int decimals) {
  if (!v || !std::isfinite(*v)) return {};
  return formatFixed(*v, decimals, '.');
}

QString shortest(double v) {
  return std::isfinite(v) ? formatShortest(v, '.') : QString();
}

// A figure of a run's test, when the run is of that test and has its figures.
template <typename Test, typename Figure>
std::function<QString(const TuningRun&)> figureField(Figure figure, int decimals) {
  // The test type and the presence of figures are checked before `figure` is called, so the
  // callbacks may dereference t.figures without a check of their own. A callback can still return
  // no value, which `fixed` turns into an empty field.
  return [figure, decimals](const TuningRun& r) -> QString {
    const Test* t = std::get_if<Test>(&r.test);
    if (!t || !t->figures) return {};
    return fixed(figure(*t), decimals);
  };
}

// The counterpart of figureField for values known before the test ran: they need no figures, so a
// run without figures still shows its test current or its profile.
template <typename Test, typename Value>
std::function<QString(const TuningRun&)> setupField(Value value) {
  return [value](const TuningRun& r) -> QString {
    const Test* t = std::get_if<Test>(&r.test);
    return t ? shortest(value(*t)) : QString();
  };
}

// The columns outlive this call, so the ID text is captured by copy. It is the same on every row
// because a history belongs to one drive.
std::vector<RunColumn> baseColumns(const DriveId& drive) {
  const QString id = QStringLiteral("%1 / %2").arg(drive[0]).arg(drive[1]);
  return {
      {"Run", [](const TuningRun& r) { return QString::number(r.number); }},
      {"Time",
       [](const TuningRun& r) { return r.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }},
      {"Drive ID", [id](const TuningRun&) { return id; }},
      {"Test", [](const TuningRun& r) { return r.windowName(); }}};
}

// Every gain name of the history, in the order the runs first name them.
std::vector<RunColumn> gainColumns(const std::deque<TuningRun>& runs) {
  // The position is settled by first appearance. If run 1 has Kp and Ki and a later run brings
  // other names, those follow Ki, and run 1 has empty fields under them.
  QStringList names;
  for (const TuningRun& r : runs)
    for (const NamedGain& g : r.gains)
      if (!names.contains(g.name)) names << g.name;
  std::vector<RunColumn> columns;
  for (const QString& name : names)
    columns.push_back({name, [name](const TuningRun& r) {
                         // The lookup goes by name and not by position, as runs of the two tests
                         // carry different gain lists.
                         const auto v = r.gain(name);
                         return v ? shortest(*v) : QString();
                       }});
  return columns;
}

std::vector<RunColumn> currentLoopColumns() {
  using T = CurrentLoopRun;
  // Turns a figure counted in samples into time with the run's own sample period: 4 samples at
  // 0.05 ms give 0.2 ms. A figure that was not found stays empty instead of becoming 0.
  const auto ms = [](std::optional<double> samples, const T& t) -> std::optional<double> {
    if (!samples) return std::nullopt;
    return *samples * t.samplePeriodMs;
  };
  return {
      {"Test current (A)", setupField<T>([](const T& t) { return t.testCurrentA; })},
      {"Rise 10-90 % (ms)",
       figureField<T>([ms](const T& t) { return ms(t.figures->riseSamples, t); }, 3)},
      {"Overshoot (%)",
       figureField<T>([](const T& t) { return std::optional(t.figures->overshootPercent); }, 1)},
      {"Settling 2 % (ms)",
       figureField<T>([ms](const T& t) { return ms(t.figures->settlingSamples, t); }, 3)}};
}

std::vector<RunColumn> positionModeColumns() {
  using T = PositionModeRun;
  // Makes a reader for one member of PositionFigures. It dereferences the figures unchecked and so
  // must only be used through figureField, which looks first.
  const auto figure = [](float PositionFigures::*member) {
    return [member](const T& t) { return std::optional<double>((*t.figures).*member); };
  };
  return {{"Velocity (rpm)", setupField<T>([](const T& t) { return t.profile.velocityRpm; })},
          {"Acceleration (r/s^2)",
           setupField<T>([](const T& t) { return t.profile.accelerationRps2; })},
          {"Distance (pulses)", setupField<T>([](const T& t) { return t.profile.distancePulses; })},
          {"Interval (ms)", setupField<T>([](const T& t) { return t.profile.intervalMs; })},
          {"Repeats", setupField<T>([](const T& t) { return double(t.profile.repeats); })},
          {"Trace time (ms)",
           setupField<T>([](const T& t) { return double(traceLengthMs(t.traceTimeCode)); })},
          {"Peak following error (pulses)",
           figureField<T>(figure(&PositionFigures::peakFollowingError), 1)},
          {"RMS following error (pulses)",
           figureField<T>(figure(&PositionFigures::rmsFollowingError), 2)},
          {"Peak current (A)", figureField<T>(figure(&PositionFigures::peakCurrentA), 3)}};
}

// `more` is taken by value so that its columns can be moved out, whatever the caller passed.
void append(std::vector<RunColumn>& to, std::vector<RunColumn> more) {
  for (RunColumn& c : more) to.push_back(std::move(c));
}

// The columns depend on the whole history, so a run recorded later can add some. With no drive the
// ID falls back to zeros, but no row shows it: `record` keeps nothing then and `close` has emptied
// the runs, which leaves a header of the four base columns.
std::vector<RunColumn> runColumns(const TuningHistory& history) {
  std::vector<RunColumn> columns = baseColumns(history.drive().value_or(DriveId{}));
  append(columns, gainColumns(history.runs()));
  if (!history.runs(TuningTest::CurrentLoop).empty()) append(columns, currentLoopColumns());
  if (!history.runs(TuningTest::PositionMode).empty()) append(columns, positionModeColumns());
  return columns;
}

// Header and rows share this function, so both get the same field order and every field passes
// through csvField.
QString csvLine(const std::vector<RunColumn>& columns,
                const std::function<QString(const RunColumn&)>& text) {
  QStringList fields;
  for (const RunColumn& c : columns) fields << csvField(text(c));
  return fields.join(',') + '\n';
}

constexpr int kStepTimeDecimals = 3;  // the current step is sampled every few hundredths of a ms
constexpr int kStepCurrentDecimals = 4;

}  // namespace

// The columns are worked out once, before the first line, which gives every row as many fields as
// the header.
QString tuningRunsCsv(const TuningHistory& history) {
  const std::vector<RunColumn> columns = runColumns(history);
  QString out = csvLine(columns, [](const RunColumn& c) { return c.header; });
  for (const TuningRun& r : history.runs())
    out += csvLine(columns, [&r](const RunColumn& c) { return c.field(r); });
  return out;
}

namespace {

// A run's samples in the samples layout, each column named after the run ("Run 3 Current").
std::vector<ExportColumn> runSampleColumns(const TuningRun& run) {
  std::vector<ExportColumn> columns;
  if (const CurrentLoopRun* t = run.currentLoop()) {
    columns.push_back(
        timeColumn(static_cast<int>(t->responseA.size()), t->samplePeriodMs, kStepTimeDecimals));
    columns.push_back({"Current", "A", kStepCurrentDecimals, {}});
    columns.back().values.assign(t->responseA.begin(), t->responseA.end());
  } else if (const PositionModeRun* t = run.positionMode()) {
    // TuningRun is a plain struct that can be filled without positionModeRun, so the count is
    // limited again here before `first` relies on it.
    const int samples = std::clamp(t->samples, 0, kSamples);
    columns.push_back(timeColumn(samples, captureSamplePeriodMs(t->traceTimeCode)));
    for (int c = 0; c < kChannels; ++c) {
      const Samples& decoded = t->decoded[static_cast<size_t>(c)];
      columns.push_back(
          channelColumn(static_cast<Channel>(c), std::span<const float>(decoded).first(samples)));
    }
  }
  // Done after both branches so that the time column gets the run's name too; side by side, the
  // columns of several runs would otherwise share names. The old name is inserted last, so a
  // percent sign in it is not taken for a placeholder.
  for (ExportColumn& c : columns) c.name = QStringLiteral("Run %1 %2").arg(run.number).arg(c.name);
  return columns;
}

}  // namespace

QString runsSamplesCsv(const std::vector<const TuningRun*>& runs) {
  std::vector<ExportColumn> columns;
  for (const TuningRun* r : runs)
    for (ExportColumn& c : runSampleColumns(*r)) columns.push_back(std::move(c));
  return samplesCsv(columns);
}

}  // namespace kestrune
