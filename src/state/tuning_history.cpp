/*
 * Builds runs from finished tests and keeps them, oldest first, for one drive at a time. The two
 * builder functions leave the number at 0 and the tick off; `record` hands out the number, and
 * `replace` carries number and tick over to a later capture of the same run. Nothing is kept until
 * `open` has named a drive. Lookups compare numbers, because a run's position in the deque shifts
 * once the oldest is dropped.
 */
#include "state/tuning_history.h"

#include <algorithm>

namespace kestrune {

TuningTest TuningRun::kind() const {
  return currentLoop() ? TuningTest::CurrentLoop : TuningTest::PositionMode;
}

std::optional<float> TuningRun::gain(const QString& name) const {
  for (const NamedGain& g : gains)
    if (g.name == name) return g.value;
  return std::nullopt;
}

QString TuningRun::windowName() const {
  return kind() == TuningTest::CurrentLoop ? QStringLiteral("Current Loop")
                                           : QStringLiteral("Position Mode");
}

TuningRun currentLoopRun(const QDateTime& time, float kp, float ki, float testCurrentA,
                         std::span<const float> responseA, double samplePeriodMs) {
  CurrentLoopRun test{testCurrentA, samplePeriodMs,
                      std::vector<float>(responseA.begin(), responseA.end()),
                      stepFigures(responseA)};
  return {0, time, {{"Kp", kp}, {"Ki", ki}}, std::move(test), false};
}

TuningRun positionModeRun(const QDateTime& time, std::vector<NamedGain> gains,
                          const MotionProfile& profile, const TraceState& traces) {
  PositionModeRun test;
  test.profile = profile;
  test.traceTimeCode = traces.traceTimeCode;
  // `first` below needs a count within the span, so the count is limited before the figures are
  // taken.
  test.samples = std::clamp(traces.samplesPerChannel, 0, kSamples);
  for (int c = 0; c < kChannels; ++c)
    test.decoded[static_cast<size_t>(c)] = traces.decoded(static_cast<Channel>(c));
  const auto captured = [&](Channel c) {
    return std::span<const float>(traces.decoded(c)).first(static_cast<size_t>(test.samples));
  };
  test.figures = positionFigures(captured(kPosErr), captured(kCurrent));
  return {0, time, std::move(gains), std::move(test), false};
}

void TuningHistory::open(const DriveId& drive) {
  // An empty drive_ also differs from `drive`, so the first open after a close starts at run 1.
  // Opening the drive already held keeps its runs and goes on counting.
  if (drive_ != drive) {
    runs_.clear();
    nextNumber_ = 1;
  }
  drive_ = drive;
}

void TuningHistory::close() {
  drive_.reset();
  runs_.clear();
  nextNumber_ = 1;
}

int TuningHistory::record(TuningRun run) {
  if (!drive_) return 0;
  // Numbers are not reused while the drive is held: with 500 runs kept, recording run 501 drops
  // run 1 and returns 501.
  run.number = nextNumber_++;
  runs_.push_back(std::move(run));
  if (runs_.size() > kMaxRuns) runs_.pop_front();
  return runs_.back().number;
}

bool TuningHistory::replace(int number, TuningRun run) {
  for (TuningRun& r : runs_) {
    if (r.number != number) continue;
    // Both are copied before the assignment overwrites r, since a freshly built run brings number
    // 0 and no tick.
    run.number = number;
    run.ticked = r.ticked;
    r = std::move(run);
    return true;
  }
  return false;
}

std::vector<const TuningRun*> TuningHistory::runs(TuningTest test) const {
  std::vector<const TuningRun*> out;
  for (const TuningRun& r : runs_)
    if (r.kind() == test) out.push_back(&r);
  return out;
}

std::vector<const TuningRun*> TuningHistory::tickedRuns(TuningTest test) const {
  std::vector<const TuningRun*> out;
  for (const TuningRun* r : runs(test))
    if (r->ticked) out.push_back(r);
  return out;
}

const TuningRun* TuningHistory::find(int number) const {
  for (const TuningRun& r : runs_)
    if (r.number == number) return &r;
  return nullptr;
}

bool TuningHistory::setTicked(int number, bool ticked) {
  for (TuningRun& r : runs_) {
    if (r.number != number) continue;
    r.ticked = ticked;
    return true;
  }
  return false;
}

}  // namespace kestrune
