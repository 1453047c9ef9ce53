#pragma once
// The frequency characteristic of a captured trace: the magnitude spectrum of 128 samples by a
// radix-2 FFT, with the plain DFT scaling (no window, mean kept, nothing divided by 128).

#include <array>

namespace kestrune {

constexpr int kFftPoints = 128;
using FftBlock = std::array<float, kFftPoints>;

// The twiddle tables: C[k] = cos(2πk/128), S[k] = -sin(2πk/128), k = 0..63. The drive tool's
// tables are rounded to four decimals, which is part of the result the engineer compares.
struct TwiddleTables {
  std::array<double, 64> c{};
  std::array<double, 64> s{};
};
const TwiddleTables& fourDecimalTables();
TwiddleTables exactTables();

// Transforms `samples` in place (on return it holds the real parts in natural order) and
// writes the magnitude of every bin into `magnitudes`.
void frequencyCharacteristic(FftBlock& samples, FftBlock& magnitudes,
                             const TwiddleTables& tables = fourDecimalTables());

// Sampling frequency in Hz for a trace-time code (sample period code × 0.5 ms); 0 outside 1..10.
float samplingFrequency(int traceTimeCode);

// The largest of entries 2..64: the mean and the lowest bin do not count.
float spectrumPeak(const FftBlock& values);
// The bin of that peak: the first of 2..64 that holds it.
int spectrumPeakBin(const FftBlock& values);
// The frequency in Hz that bin k stands for, k × fs / 128, with the exact sampling frequency
// 2000 / code (not the one rounded for the axis labels); 0 outside codes 1..10.
float binFrequency(int bin, int traceTimeCode);

}  // namespace kestrune
