// The Position Mode controller's gains outside the Start's own writes: the run each Start keeps
// in the tuning history, and the writes of a gain sweep (a gain no Start writes, and the gains
// put back after the sweep).
#include <QPointer>

#include "common/numeric_text.h"
#include "windows/position_mode/position_mode_controller.h"

namespace kestrune {

// The Start's run in the history holds the last capture shown, with the gains the drive ran
// with and the move of the boxes.
void PositionModeController::keepRun() {
  std::vector<NamedGain> gains;
  for (int g = 0; g < kGainCount; ++g)
    gains.push_back({kGainBoxes[g].name, lastGains_[static_cast<size_t>(g)]});
  const PositionBoxValues& b = startedTest_.boxes;
  const MotionProfile profile{valueOf(b, PositionBox::Velocity),
                              valueOf(b, PositionBox::Acceleration),
                              valueOf(b, PositionBox::Distance), valueOf(b, PositionBox::Interval),
                              static_cast<int>(roundHalfEven(valueOf(b, PositionBox::Repeats)))};
  const TuningRun run = positionModeRun(now(), std::move(gains), profile, app_.traces);
  if (runNumber_ > 0 && app_.tuningHistory.replace(runNumber_, run)) return;
  runNumber_ = app_.tuningHistory.record(run);
}

bool PositionModeController::writeGain(int gain, float value) {
  if (state_ != PositionRunState::Idle || gain < 0 || gain >= kGainCount) return false;
  const DriveSequence sequence(app_.link);
  const GainBox& box = kGainBoxes[gain];
  if (!talk(Exchange::write(box.reg, value))) return false;
  lastGains_[static_cast<size_t>(gain)] = value;
  app_.image[box.entry] = value;
  return true;
}

bool PositionModeController::putGainsBack(const GainValues& before, int also,
                                          std::vector<NamedGain>& written) {
  const QPointer<PositionModeController> self(this);
  const DriveSequence sequence(app_.link);
  bool ok = true;
  for (int g = 0; g < kGainCount; ++g) {
    const auto i = static_cast<size_t>(g);
    if (lastGains_[i] == before[i] && g != also) continue;
    written.push_back({kGainBoxes[g].name, before[i]});
    // After a write that gave up the rest are listed, not sent: the drive is not answering.
    if (!ok) continue;
    ok = app_.link.exchange(Exchange::write(kGainBoxes[g].reg, before[i]));
    if (!self) return false;
    if (!ok) continue;
    lastGains_[i] = before[i];
    app_.image[kGainBoxes[g].entry] = before[i];
  }
  return ok;
}

}  // namespace kestrune
