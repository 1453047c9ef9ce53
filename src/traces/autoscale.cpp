/*
 * Derives a channel's full scale, division and plot factor from its samples. roundedExtreme finds
 * the widened extreme, niceStep turns a tenth of it into a step, and generalScale builds the scale
 * from that step; currentScale puts a fixed lower bound on it.
 */
#include "traces/autoscale.h"

#include <QString>
#include <array>
#include <cmath>
#include <cstdlib>

#include "common/numeric_text.h"

namespace kestrune {

float roundedExtreme(std::span<const float> values) {
  if (values.empty()) return 5;
  float hi = values[0];
  float lo = values[0];
  for (size_t i = 1; i < values.size(); ++i) {
    if (values[i] > hi)
      hi = values[i];
    else if (values[i] < lo)
      lo = values[i];
  }
  const float x = (hi + lo >= 0) ? hi * 11.0f / 10.0f : lo * 11.0f / 10.0f;
  if (!std::isfinite(x)) return 5;
  const long long r = static_cast<long long>(roundHalfEven(x));
  // The rounding works on the decimal text of r, sign included: for a one-digit negative r
  // the "last two characters" are the sign and the digit.
  const QString text = QString::number(r);
  // `a` is what must be added to reach the rounded value: 437 ends in 37, so 63 becomes 13 and the
  // result is 450; 460 gets 40 and gives 500. An exact multiple still moves up: 100 gives 150.
  long long a = 0;
  if (text.size() == 1) {
    const long long d = r;
    a = 10 - d;
    if (a > 5) a = 5 - d;
  } else {
    const long long d = text.right(2).toLongLong();
    a = 100 - d;
    if (a > 50) a = 50 - d;
  }
  return static_cast<float>(std::llabs(r) + a);
}

float niceStep(float x) {
  static constexpr std::array<float, 29> kSteps = {
      0.1f, 0.2f, 0.5f, 1,    2,    5,    10,   20,   40,   50,   80,   100,  200,  250, 400,
      500,  600,  800,  1000, 1200, 1400, 1500, 1800, 2000, 2200, 2400, 2500, 2800, 3000};
  if (x < 0) return 0;
  if (x >= 3000) return x;
  for (float s : kSteps)
    if (s > x) return s;
  return x;
}

float plotFactor(float span, float fullScale) {
  const float q = nonZero(span) / nonZero(fullScale);
  return static_cast<float>(roundHalfEven(static_cast<double>(q) * 1e7) / 1e7);
}

ChannelScale generalScale(std::span<const float> values) {
  const float e = roundedExtreme(values);
  // An extreme of 450 gives step 50, full scale 500, division 100 and factor 0.8.
  const float s = niceStep(e / 10.0f);
  ChannelScale scale;
  scale.fullScale = nonZero(10 * s);
  scale.division = 2 * s;
  scale.factor = plotFactor(400, scale.fullScale);
  return scale;
}

ChannelScale currentScale(std::span<const float> valuesMa) {
  // Above 1500 the step is at least 200, so the general rule never falls below the fixed 2000.
  if (roundedExtreme(valuesMa) > 1500) return generalScale(valuesMa);
  ChannelScale scale{2000, 400, 0};
  scale.factor = plotFactor(400, scale.fullScale);
  return scale;
}

}  // namespace kestrune
