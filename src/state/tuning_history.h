#pragma once
// The tuning history of the connected drive: every Current Loop Test and every Position Mode
// run kept as a run with its time, the gains written, the test current or the motion profile,
// its figures and its samples, so that the engineer can compare runs, draw a ticked one faint
// under the live curve and export them all. It lives for the run of the tool in AppState and
// belongs to one drive, named by its two identification words: the connection opens it for the
// drive it reached and closing the connection (Close, or a lost line) forgets every run.
//
// Wiring: after a Test has drawn its response, the Current Loop window records
// `currentLoopRun(...)` with its Kp and Ki; the Position Mode window records
// `positionModeRun(...)` once per Start with its thirteen gains, kept with `record` at the first
// capture it draws and with `replace` at each later one, so that the run holds the last capture
// the plot showed of that Start.
// A window lists `runs(test)`, ticks runs with `setTicked` (the ticks outlive the window) and
// draws `tickedRuns(test)` faint. The export writes `tuningRunsCsv` (one row per run) and
// `runsSamplesCsv` (the samples of the runs a window keeps, side by side).

#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "analysis/position_figures.h"
#include "analysis/step_figures.h"
#include "traces/export_file_name.h"
#include "traces/trace_state.h"

namespace kestrune {

// The drive's identification words, registers 253 and 254.
using DriveId = std::array<uint16_t, 2>;

enum class TuningTest { CurrentLoop, PositionMode };

struct CurrentLoopRun {
  float testCurrentA = 0;
  double samplePeriodMs = 0;
  std::vector<float> responseA;        // the recorded step response, one value per sample
  std::optional<StepFigures> figures;  // none when the response shows no step
};

// The pulse-generator move of a Position Mode run, in the engineer's units.
struct MotionProfile {
  float velocityRpm = 0;
  float accelerationRps2 = 0;
  float distancePulses = 0;
  float intervalMs = 0;
  int repeats = 1;
};

struct PositionModeRun {
  MotionProfile profile;
  int traceTimeCode = 10;
  int samples = kSamples;
  // The decoded channels, indexed by Channel, in their decoded units (mA, rpm, pulses).
  std::array<Samples, kChannels> decoded{};
  std::optional<PositionFigures> figures;
};

struct TuningRun {
  int number = 0;  // 1, 2, ... in the order the history kept them; given by `record`
  QDateTime time;
  std::vector<NamedGain> gains;  // as written: Kp, Ki; or the Position Mode window's thirteen
  std::variant<CurrentLoopRun, PositionModeRun> test;
  bool ticked = false;

  TuningTest kind() const;
  const CurrentLoopRun* currentLoop() const { return std::get_if<CurrentLoopRun>(&test); }
  const PositionModeRun* positionMode() const { return std::get_if<PositionModeRun>(&test); }
  std::optional<float> gain(const QString& name) const;
  // The window the run comes from: "Current Loop" or "Position Mode".
  QString windowName() const;
};

// A Current Loop Test with the figures of its response.
TuningRun currentLoopRun(const QDateTime& time, float kp, float ki, float testCurrentA,
                         std::span<const float> responseA, double samplePeriodMs);
// A Position Mode capture with its figures, taken from the decoded channels of `traces`.
TuningRun positionModeRun(const QDateTime& time, std::vector<NamedGain> gains,
                          const MotionProfile& profile, const TraceState& traces);

class TuningHistory {
 public:
  // The runs kept at most; beyond it the oldest goes. A Position Mode run holds five channels of
  // 200 samples (4 KB), so the whole history stays within a few megabytes.
  static constexpr size_t kMaxRuns = 500;

  // A connection reached `drive`: a history for another drive than the one held starts empty.
  void open(const DriveId& drive);
  // The connection closed: every run is forgotten.
  void close();
  const std::optional<DriveId>& drive() const { return drive_; }

  // Keeps the run and returns its number; 0 (nothing kept) while no drive is connected.
  int record(TuningRun run);
  // Puts `run` in the place of run `number`, which keeps its number and its tick; false when the
  // history holds no run of that number (it went as the oldest, or the connection closed).
  bool replace(int number, TuningRun run);

  // Oldest first. Pointers and references stay valid until the next `record` or `close`.
  const std::deque<TuningRun>& runs() const { return runs_; }
  std::vector<const TuningRun*> runs(TuningTest test) const;
  std::vector<const TuningRun*> tickedRuns(TuningTest test) const;
  const TuningRun* find(int number) const;
  // False when the history holds no run of that number.
  bool setTicked(int number, bool ticked);

 private:
  std::optional<DriveId> drive_;
  std::deque<TuningRun> runs_;
  int nextNumber_ = 1;
};

// One row per run: "Run", "Time", "Drive ID", "Test", each gain by name, then the test current
// or the profile, then the figures (rise and settling in ms); the columns of a test only when
// the history holds a run of it. Empty fields where a run has no such value.
QString tuningRunsCsv(const TuningHistory& history);
// The runs' samples side by side, each run with its own time column.
QString runsSamplesCsv(const std::vector<const TuningRun*>& runs);

}  // namespace kestrune
