#pragma once
// How each channel's vertical full scale is chosen from a capture: the extreme value, widened
// by a tenth and rounded up to a tidy number, then a tidy step of a tenth of it.

#include <span>

#include "traces/trace_state.h"

namespace kestrune {

// The larger side of the trace (by sum of the extremes), widened by 10 % and rounded up past
// the next multiple of 50 (5 or 10 for one-digit values).
float roundedExtreme(std::span<const float> values);

// The smallest tidy step strictly above x; x itself from 3000 on; 0 for a negative x.
float niceStep(float x);

// span / fullScale to seven decimals. A zero span or full scale counts as 1; the caller that
// keeps the value should replace its own zero too (see nonZero).
float plotFactor(float span, float fullScale);
inline float nonZero(float v) {
  return v == 0 ? 1.0f : v;
}

// The general rule: step = niceStep(extreme / 10), full scale ten steps, division two.
ChannelScale generalScale(std::span<const float> values);
// Current keeps at least ±2000 mA.
ChannelScale currentScale(std::span<const float> valuesMa);

}  // namespace kestrune
