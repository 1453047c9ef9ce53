#include "windows/current_loop/current_loop_inputs.h"

#include "common/numeric_text.h"

namespace kestrune {

namespace {

CurrentLoopRefusal refusal(CurrentLoopBox box, const char* text, const char* title,
                           const char* replacement) {
  return {box, {text, MessageIcon::Error, title}, replacement};
}

}  // namespace

CurrentLoopValues currentLoopValues(const CurrentLoopTexts& t, QChar separator) {
  return {static_cast<float>(leadingNumber(t.kp, separator)),
          static_cast<float>(leadingNumber(t.ki, separator)),
          static_cast<float>(leadingNumber(t.testCurrent, separator))};
}

std::optional<CurrentLoopRefusal> checkCurrentLoopInputs(const CurrentLoopTexts& texts,
                                                         QChar separator) {
  const CurrentLoopValues v = currentLoopValues(texts, separator);
  // Written as "not inside the range", so a value that is not a number is refused as well. The
  // range holds for the word the drive gets: a Kp of 0.4 or a test current of 0.0001 A is above
  // 0 but would reach the drive as 0.
  if (!(v.kp > 0 && v.kp <= 65535 && roundHalfEven(v.kp) >= 1))
    return refusal(CurrentLoopBox::Kp, "Kp value should be 1-65535", "Invalid Kp Value",
                   v.kp > 65535 ? "65535" : "1");
  // 0 is accepted although the message names 1: the drive runs a pure P loop then.
  if (!(v.ki >= 0 && v.ki <= 32767))
    return refusal(CurrentLoopBox::Ki, "Ki value should be 1-32767", "Invalid Ki Value",
                   v.ki > 32767 ? "32767" : "1");
  if (!(v.testCurrent > 0 && v.testCurrent <= 5 &&
        roundHalfEven(testCurrentWord(v.testCurrent)) >= 1))
    return refusal(CurrentLoopBox::TestCurrent, "Test current value should be 1-5 A",
                   "Invalid Test Current Value", v.testCurrent > 5 ? "5" : "0.5");
  return std::nullopt;
}

float testCurrentWord(float amperes) {
  return amperes * kTestCurrentScale;
}

float stepFullScale(float testCurrent) {
  const float full = 3 * testCurrent;
  return full == 0 ? 0.2f : full;
}

StepResponse stepResponseFromRaw(const StepRawBuffer& raw) {
  StepResponse r{};
  for (int k = 0; k < kStepSamples; ++k) r[k] = raw[k] / kTestCurrentScale;
  return r;
}

}  // namespace kestrune
