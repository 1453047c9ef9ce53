#include "windows/current_loop/current_loop_axes.h"

#include <algorithm>
#include <cmath>

#include "common/numeric_text.h"

namespace kestrune {

namespace {

// The smallest round step of at least `raw`.
double roundStep(double raw) {
  const double decade = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0})
    if (m * decade >= raw * (1 - 1e-9)) return m * decade;
  return 10 * decade;
}

}  // namespace

int stepDecimals(double step) {
  step = std::abs(step);
  for (int d = 0; d < 6; ++d) {
    const double scaled = step * std::pow(10.0, d);
    if (std::abs(scaled - std::round(scaled)) <= 1e-6 * scaled) return d;
  }
  return 6;
}

std::vector<AxisTick> roundTicks(double from, double to, int most, bool wholeSteps,
                                 QChar separator) {
  const double lo = std::min(from, to), hi = std::max(from, to);
  if (!std::isfinite(lo) || !std::isfinite(hi) || hi <= lo || most < 1) return {};
  // The first round step with no more ticks than `most` over the span.
  double step = roundStep((hi - lo) / std::max(1, most));
  if (wholeSteps) step = std::max(1.0, step);
  // A view's edges are singles: an edge a rounding away from a step still has its tick.
  constexpr double kSlack = 1e-5;
  const auto ticksWith = [&](double s) {
    return std::floor(hi / s + kSlack) - std::ceil(lo / s - kSlack) + 1;
  };
  while (ticksWith(step) > most) step = roundStep(step * 1.000001);
  const int decimals = stepDecimals(step);
  std::vector<AxisTick> ticks;
  const long long first = std::llround(std::ceil(lo / step - kSlack));
  const long long last = std::llround(std::floor(hi / step + kSlack));
  for (long long i = first; i <= last; ++i) {
    const double v = i == 0 ? 0.0 : double(i) * step;
    ticks.push_back({v, formatFixed(v, decimals, separator)});
  }
  return ticks;
}

StepAxes stepAxes(const StepView& view, double samplePeriodMs, int mostAmperes, int mostSamples,
                  QChar separator) {
  StepAxes axes;
  axes.amperes = roundTicks(view.top + view.height, view.top, mostAmperes, false, separator);
  axes.samples = roundTicks(view.left, view.left + view.width, mostSamples, true, separator);
  // A lone tick shows the time to the decimals of one sample.
  const double stepMs = axes.samples.size() < 2
                            ? samplePeriodMs
                            : (axes.samples[1].value - axes.samples[0].value) * samplePeriodMs;
  const int decimals = stepDecimals(stepMs);
  for (const AxisTick& t : axes.samples)
    axes.milliseconds.push_back(formatFixed(t.value * samplePeriodMs, decimals, separator));
  return axes;
}

}  // namespace kestrune
