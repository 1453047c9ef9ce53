#include "analysis/step_figures.h"

#include <algorithm>
#include <cmath>

namespace kestrune {

namespace {

constexpr double kRiseLow = 0.1, kRiseHigh = 0.9;
constexpr double kBand = 0.02;
// Beyond this many amplitudes the response is no step that settled but one that came back.
constexpr double kReturnedFactor = 5;

// Where the normalised response (0 before the step, 1 at its final value) first reaches
// `level`, interpolated between the two samples around the crossing.
std::optional<double> firstCrossing(std::span<const float> s, double initial, double amplitude,
                                    double level) {
  auto normalised = [&](size_t i) { return (s[i] - initial) / amplitude; };
  for (size_t i = 1; i < s.size(); ++i) {
    const double a = normalised(i - 1), b = normalised(i);
    if (a < level && b >= level) return double(i - 1) + (level - a) / (b - a);
  }
  return std::nullopt;
}

}  // namespace

std::optional<StepFigures> stepFigures(std::span<const float> s) {
  if (s.size() < 10) return std::nullopt;
  StepFigures f;
  f.initial = s.front();
  const size_t tail = std::max<size_t>(1, s.size() / 10);
  double sum = 0;
  for (size_t i = s.size() - tail; i < s.size(); ++i) sum += s[i];
  f.final = sum / double(tail);
  f.amplitude = f.final - f.initial;
  if (!std::isfinite(f.amplitude) || f.amplitude == 0) return std::nullopt;
  const double band = kBand * std::abs(f.amplitude);
  // A response that went far and came back near its start (the drive tripped on over-current
  // and cut the current) ends in no step: figures against that end would read as an overshoot of
  // thousands of per cent.
  double excursion = 0;
  for (float v : s) excursion = std::max(excursion, std::abs(v - f.initial));
  if (excursion > kReturnedFactor * std::abs(f.amplitude)) return std::nullopt;

  size_t leaves = 0;
  while (leaves < s.size() && std::abs(s[leaves] - f.initial) <= band) ++leaves;
  if (leaves == s.size()) return std::nullopt;
  const size_t onset = leaves - 1;  // the first sample is the initial value, always in the band
  f.onset = static_cast<int>(onset);

  const auto low = firstCrossing(s, f.initial, f.amplitude, kRiseLow);
  const auto high = firstCrossing(s, f.initial, f.amplitude, kRiseHigh);
  if (low && high && *high >= *low) f.riseSamples = *high - *low;

  double peak = 0;  // the furthest point beyond the final value, in units of the amplitude
  for (size_t i = onset; i < s.size(); ++i) peak = std::max(peak, (s[i] - f.final) / f.amplitude);
  f.overshootPercent = 100 * peak;

  size_t lastOutside = onset;
  for (size_t i = onset; i < s.size(); ++i)
    if (std::abs(s[i] - f.final) > band) lastOutside = i;
  if (lastOutside + 1 < s.size()) f.settlingSamples = double(lastOutside + 1 - onset);
  return f;
}

}  // namespace kestrune
