#include "windows/current_loop/step_test.h"

#include "link/drive_sequence.h"
#include "link/registers.h"
#include "windows/current_loop/current_loop_exchanges.h"

namespace kestrune {

using namespace current_loop;

std::optional<StepTest::Result> StepTest::run(const CurrentLoopValues& values,
                                              const StepTestHooks& hooks) {
  Result result;
  result.values = values;
  result.started = writeAndStart(values, hooks);
  if (hooks.gone()) return std::nullopt;
  if (!result.started) return result;
  result.blocks = readResponse(result.response, hooks);
  if (hooks.gone()) return std::nullopt;
  return result;
}

bool StepTest::paced(const Exchange& exchange, const StepTestHooks& hooks) {
  const bool ok = link_.exchange(exchange);
  if (!ok && !hooks.gone()) hooks.failed();
  return ok;
}

// The value is taken as the drive's before it is written, as the drive tools always have.
bool StepTest::writeGain(uint16_t reg, float value, float& last, int entry,
                         const StepTestHooks& hooks) {
  last = value;
  image_[entry] = value;
  gainsKnown = true;
  return paced(gainWrite(reg, value), hooks) && !hooks.gone();
}

bool StepTest::writeAndStart(const CurrentLoopValues& v, const StepTestHooks& hooks) {
  DriveSequence sequence(link_);
  if (!writeGain(reg::kCurrentKp, v.kp, last.kp, kEntryCurrentKp, hooks)) return false;
  if (!writeGain(reg::kCurrentKi, v.ki, last.ki, kEntryCurrentKi, hooks)) return false;
  last.testCurrent = v.testCurrent;
  if (!paced(testCurrentWrite(testCurrentWord(v.testCurrent)), hooks) || hooks.gone()) return false;
  const Exchange start = unpaced(Exchange::write(reg::kCurrentStepTest, 1), kLongWrite);
  return paced(start, hooks) && !hooks.gone();
}

StepTest::Blocks StepTest::readResponse(StepResponse& response, const StepTestHooks& hooks) {
  DriveSequence sequence(link_);
  StepRawBuffer raw{};
  Blocks outcome = Blocks::AllRead;
  for (int b = 0; b < kStepBlocks && outcome != Blocks::DriveGone; ++b) {
    const int start = stepBlockStart(b);
    const bool ok = link_.exchange(unpaced(Exchange::read(start, kStepBlockWords), kLongWrite));
    if (hooks.gone()) return Blocks::DriveGone;
    if (!ok) {
      // A block that fails keeps its zeros and is reported as it fails, and the blocks after it
      // are still read while the drive answers. A drive that has gone would only make each
      // further block wait out its attempts and report again, so the reading stops there.
      hooks.failed();
      outcome = link_.driveLost() ? Blocks::DriveGone : Blocks::SomeFailed;
      continue;
    }
    for (int j = 0; j < kStepBlockWords; ++j)
      raw[stepRawIndex(start, j)] = static_cast<int16_t>(link_.replyWord(j).value_or(0));
  }
  response = stepResponseFromRaw(raw);
  return outcome;
}

bool StepTest::writeGains(float kp, float ki, const StepTestHooks& hooks) {
  DriveSequence sequence(link_);
  return writeGain(reg::kCurrentKp, kp, last.kp, kEntryCurrentKp, hooks) &&
         writeGain(reg::kCurrentKi, ki, last.ki, kEntryCurrentKi, hooks);
}

}  // namespace kestrune
