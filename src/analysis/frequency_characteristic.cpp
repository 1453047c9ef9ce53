/*
 * Turns a block of 128 samples into a magnitude spectrum and reads peaks and frequencies from it.
 * The transform reorders the samples, runs seven butterfly stages with cosine and sine factors
 * from a table, then takes the magnitude of each bin. The peak functions work on those magnitudes,
 * and a peak's bin number goes to binFrequency to become Hz.
 */
#include "analysis/frequency_characteristic.h"

#include <cmath>
#include <numbers>

#include "common/numeric_text.h"

namespace kestrune {

namespace {

// Mirrors the seven index bits: 1 becomes 64 and 3 becomes 96. The butterflies need their input in
// this order to leave the bins in natural order.
int reverse7(int i) {
  int r = 0;
  for (int b = 0; b < 7; ++b)
    if (i & (1 << b)) r |= 1 << (6 - b);
  return r;
}

TwiddleTables makeTables(bool fourDecimals) {
  TwiddleTables t;
  for (int k = 0; k < 64; ++k) {
    const double angle = 2 * std::numbers::pi * k / kFftPoints;
    double c = std::cos(angle);
    double s = -std::sin(angle);
    if (fourDecimals) {
      c = roundHalfEven(c * 1e4) / 1e4;
      s = roundHalfEven(s * 1e4) / 1e4;
    }
    // At k = 0 the negated sine is -0.0; adding 0.0 makes it +0.0.
    t.c[k] = c + 0.0;  // no negative zero in the table
    t.s[k] = s + 0.0;
  }
  return t;
}

}  // namespace

const TwiddleTables& fourDecimalTables() {
  static const TwiddleTables tables = makeTables(true);
  return tables;
}

TwiddleTables exactTables() {
  return makeTables(false);
}

void frequencyCharacteristic(FftBlock& re, FftBlock& magnitudes, const TwiddleTables& tables) {
  FftBlock im{};
  // Reordering reads from a copy because writing re[i] would overwrite samples still to be moved.
  const FftBlock copy = re;
  for (int i = 0; i < kFftPoints; ++i) re[i] = copy[reverse7(i)];

  for (int stage = 0; stage < 7; ++stage) {
    const int h = 1 << stage;
    // Each stage doubles the butterfly span h and halves the stride, so t stays below 64: stage 0
    // uses only entry 0, stage 6 uses entries 0 to 63.
    const int tableStride = 1 << (6 - stage);
    for (int g = 0; g < kFftPoints; g += 2 * h) {
      for (int j = 0; j < h; ++j) {
        const int a = g + j;
        const int b = a + h;
        const int t = j * tableStride;
        // Products and sums in double, each result kept as a single.
        const double tr = double(re[b]) * tables.c[t] - double(im[b]) * tables.s[t];
        const double ti = double(re[b]) * tables.s[t] + double(im[b]) * tables.c[t];
        // Both old values are saved first, since the sum overwrites re[a] and im[a] before the
        // difference needs them.
        const double ra = re[a];
        const double ia = im[a];
        re[a] = static_cast<float>(ra + tr);
        im[a] = static_cast<float>(ia + ti);
        re[b] = static_cast<float>(ra - tr);
        im[b] = static_cast<float>(ia - ti);
      }
    }
  }
  for (int k = 0; k < kFftPoints; ++k)
    magnitudes[k] = static_cast<float>(std::sqrt(double(re[k]) * re[k] + double(im[k]) * im[k]));
}

float samplingFrequency(int code) {
  if (code < 1 || code > 10) return 0;
  const float f = 1000.0f / (static_cast<float>(code) / 2.0f);
  // Codes 1 and 2 give exactly 2000 and 1000 Hz; code 3 gives 666.67 before rounding.
  return code >= 3 ? roundToPattern(f, 0) : f;
}

float spectrumPeak(const FftBlock& values) {
  float peak = values[2];
  // For real samples the bins above 64 mirror those below, so the search can end there.
  for (int k = 2; k <= 64; ++k)
    if (values[k] > peak) peak = values[k];
  return peak;
}

int spectrumPeakBin(const FftBlock& values) {
  int bin = 2;
  for (int k = 2; k <= 64; ++k)
    if (values[k] > values[bin]) bin = k;
  return bin;
}

float binFrequency(int bin, int traceTimeCode) {
  if (traceTimeCode < 1 || traceTimeCode > 10) return 0;
  // Bin 8 at code 2 gives 8 × 2000 / 2 / 128 = 62.5 Hz.
  return static_cast<float>(bin * 2000.0 / traceTimeCode / kFftPoints);
}

}  // namespace kestrune
