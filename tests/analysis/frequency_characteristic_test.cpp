/*
 * Checks the 128-point magnitude spectrum and the helpers around it: twiddle tables, peak search
 * and the conversion of codes and bins to frequencies. Expected values are either literal numbers
 * or magnitudes from FFTW for the same samples. Called with two arguments, frequencyCharacteristic
 * uses the rounded tables; a third argument supplies exact ones, which allows a much tighter
 * tolerance. The call overwrites its sample block, so the FFTW reference is taken first.
 */
#include "analysis/frequency_characteristic.h"

#include <fftw3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace kestrune {
namespace {

// A whole number of cycles fits the block, so the tone falls exactly on bin `cycles` and its
// mirror 128 − cycles. Each has the magnitude amplitude × 128 / 2, so 1000 gives 64000.
FftBlock cosine(double amplitude, int cycles) {
  FftBlock x{};
  for (int n = 0; n < kFftPoints; ++n)
    x[n] = static_cast<float>(amplitude * std::cos(2 * std::numbers::pi * cycles * n / 128));
  return x;
}

// Magnitudes from FFTW's single-precision real transform, mirrored to all 128 bins.
FftBlock fftwMagnitudes(const FftBlock& samples) {
  FftBlock in = samples;
  fftwf_complex out[kFftPoints / 2 + 1];
  fftwf_plan plan = fftwf_plan_dft_r2c_1d(kFftPoints, in.data(), out, FFTW_ESTIMATE);
  in = samples;  // planning may scribble over the input
  fftwf_execute(plan);
  fftwf_destroy_plan(plan);
  FftBlock m{};
  for (int k = 0; k <= kFftPoints / 2; ++k) {
    m[k] = std::hypot(out[k][0], out[k][1]);
    // Bin 0 has no mirror: 128 − 0 would lie past the end. Bin 64 is its own.
    if (k > 0) m[kFftPoints - k] = m[k];
  }
  return m;
}

TEST(Tables, FourDecimalEntries) {
  const TwiddleTables& t = fourDecimalTables();
  EXPECT_EQ(t.c[0], 1);
  EXPECT_EQ(t.c[1], 0.9988);
  EXPECT_EQ(t.c[16], 0.7071);
  EXPECT_EQ(t.c[31], 0.0491);
  EXPECT_EQ(t.c[32], 0);
  EXPECT_EQ(t.c[63], -0.9988);
  EXPECT_EQ(t.s[0], 0);
  // The s entries hold the negative sine: −sin(2π/128) = −0.04907, rounded to −0.0491.
  EXPECT_EQ(t.s[1], -0.0491);
  EXPECT_EQ(t.s[16], -0.7071);
  EXPECT_EQ(t.s[32], -1);
  EXPECT_EQ(t.s[63], -0.0491);
}

TEST(FrequencyCharacteristic, ConstantGivesOnlyTheMeanAndLeavesRealParts) {
  FftBlock x;
  x.fill(100);
  FftBlock m{};
  frequencyCharacteristic(x, m);
  // The sum is not divided by the number of points: 128 × 100 = 12800.
  EXPECT_EQ(m[0], 12800);
  EXPECT_EQ(x[0], 12800);
  for (int k = 1; k < kFftPoints; ++k) {
    EXPECT_EQ(m[k], 0) << k;
    EXPECT_EQ(x[k], 0) << k;
  }
}

TEST(FrequencyCharacteristic, CosineOfEightCyclesWithTheRoundedTables) {
  FftBlock x = cosine(1000, 8);
  FftBlock m{};
  frequencyCharacteristic(x, m);
  // The exact transform would give 64000, outside this tolerance, so the check also pins the use
  // of the rounded tables.
  EXPECT_NEAR(m[8], 64000.5, 0.05);
  EXPECT_NEAR(m[120], 64000.5, 0.05);
  for (int k = 0; k < kFftPoints; ++k)
    if (k != 8 && k != 120) {
      EXPECT_LT(m[k], 1) << k;
    }
}

TEST(FrequencyCharacteristic, LowestBinLeaksAndThePeakIgnoresIt) {
  FftBlock x = cosine(1000, 1);
  FftBlock m{};
  frequencyCharacteristic(x, m);
  EXPECT_NEAR(m[1], 64001.7, 0.05);
  EXPECT_NEAR(m[127], 64001.7, 0.05);
  // The end is exclusive, so this covers bins 2 to 64, the range spectrumPeak searches. The far
  // larger bin 1 stays out.
  const float leak = *std::max_element(m.begin() + 2, m.begin() + 65);
  EXPECT_GT(leak, 0);
  EXPECT_LT(leak, 64000);
  EXPECT_EQ(spectrumPeak(m), leak);
}

TEST(FrequencyCharacteristic, ExactTablesAgreeWithFftw) {
  // A fixed seed repeats the same signals on every run.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> value(-3000, 3000);
  for (int trial = 0; trial < 20; ++trial) {
    FftBlock x;
    for (float& v : x) v = value(rng);
    const FftBlock expected = fftwMagnitudes(x);
    const TwiddleTables exact = exactTables();
    FftBlock m{};
    frequencyCharacteristic(x, m, exact);
    // The tolerance follows the largest bin, because single-precision error scales with the whole
    // signal and a near-empty bin could not meet a limit relative to itself.
    const float scale = *std::max_element(expected.begin(), expected.end());
    for (int k = 0; k < kFftPoints; ++k)
      EXPECT_NEAR(m[k], expected[k], scale * 2e-6f) << "trial " << trial << " bin " << k;
  }
}

TEST(FrequencyCharacteristic, RoundedTablesStayCloseToTheExactTransform) {
  // Four-decimal twiddles move a pure tone's bin by well under 0.01 % and leak below 1 unit
  // per 1000 of amplitude; on a random signal every bin stays within 0.05 % of the largest.
  for (int cycles : {1, 3, 8, 21, 40, 63}) {
    FftBlock x = cosine(1000, cycles);
    FftBlock m{};
    frequencyCharacteristic(x, m);
    EXPECT_NEAR(m[cycles], 64000, 64000 * 1e-4) << cycles;
  }
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> value(-3000, 3000);
  FftBlock x;
  for (float& v : x) v = value(rng);
  const FftBlock expected = fftwMagnitudes(x);
  FftBlock m{};
  frequencyCharacteristic(x, m);
  const float scale = *std::max_element(expected.begin(), expected.end());
  bool anyDifferent = false;
  for (int k = 0; k < kFftPoints; ++k) {
    EXPECT_NEAR(m[k], expected[k], scale * 5e-4f) << k;
    // The threshold is five times the tolerance the exact tables meet above, so float noise alone
    // should not set the flag.
    anyDifferent |= std::fabs(m[k] - expected[k]) > scale * 1e-5f;
  }
  EXPECT_TRUE(anyDifferent) << "the rounded tables should not give the exact transform";
}

TEST(SamplingFrequency, RoundedFromCodeThreeOn) {
  // 2000 Hz divided by the code, to the nearest whole number: 2000 / 3 = 666.7 gives 667. Codes
  // outside 1 to 10 give 0.
  const std::pair<int, float> cases[] = {{1, 2000}, {2, 1000}, {3, 667}, {4, 500}, {5, 400},
                                         {6, 333},  {7, 286},  {8, 250}, {9, 222}, {10, 200},
                                         {11, 0},   {0, 0},    {20, 0}};
  for (auto [code, hz] : cases) EXPECT_EQ(samplingFrequency(code), hz) << code;
}

TEST(SpectrumPeak, OnlyBinsTwoToSixtyFour) {
  FftBlock v{};
  // The bins just outside the range hold the largest values, so a search one bin too wide at
  // either end would return one of them.
  v[0] = 1e6f;
  v[1] = 1e5f;
  v[65] = 1e4f;
  v[127] = 1e4f;
  v[3] = 7;
  v[64] = 9;
  EXPECT_EQ(spectrumPeak(v), 9);
  EXPECT_EQ(spectrumPeakBin(v), 64);
  v[64] = 7;  // equal to bin 3: the first one is the peak
  EXPECT_EQ(spectrumPeakBin(v), 3);
  // With all bins equal the first one searched is the answer.
  EXPECT_EQ(spectrumPeakBin(FftBlock{}), 2);
}

TEST(BinFrequency, BinTimesTheExactSamplingFrequencyOver128) {
  EXPECT_FLOAT_EQ(binFrequency(64, 1), 1000);  // half of 2000 Hz
  EXPECT_FLOAT_EQ(binFrequency(8, 10), 12.5f);
  // The unrounded 666.67 Hz is used here, giving 15.625; the rounded 667 would give 15.633.
  EXPECT_FLOAT_EQ(binFrequency(3, 3), 3 * 2000.0f / 3 / 128);
  EXPECT_EQ(binFrequency(8, 11), 0);
  EXPECT_EQ(binFrequency(8, 0), 0);
}

}  // namespace
}  // namespace kestrune
