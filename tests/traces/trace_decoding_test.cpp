/*
 * Checks how the raw words of a capture become velocities, currents, positions and plot values.
 * captureOf and defaultMove build a fresh TraceState, and a test then calls decodeCapture for the
 * whole path or reconstructPosition for the modelled move alone. The reference is modelled from
 * the pulse settings, and the feedback is that reference minus the stored error. scaleTraces works
 * on decoded values, so decodeCapture has to run before it.
 */
#include "traces/trace_decoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace kestrune {
namespace {

// A velocity word counts encoder pulses per sample, and a sample lasts half the time code in
// milliseconds: 1 pulse of 4000 in 10 ms is 60000 / 4000 / 10 = 1.5 rpm. A current word of 1024 is
// 1000 mA.
TEST(Units, VelocityAndCurrentWords) {
  EXPECT_FLOAT_EQ(velocityRpmFromWord(1, 4000, 20), 1.5f);
  EXPECT_FLOAT_EQ(velocityRpmFromWord(-2, 4000, 1), -60.0f);
  EXPECT_FLOAT_EQ(velocityRpmFromWord(100, 10000, 10), 120.0f);
  EXPECT_FLOAT_EQ(currentMaFromWord(1024), 1000.0f);
  EXPECT_FLOAT_EQ(currentMaFromWord(-512), -500.0f);
}

TEST(Units, ZeroResolutionGivesFiniteVelocities) {
  EXPECT_TRUE(std::isfinite(velocityRpmFromWord(5, 0, 20)));
}

// Three blocks of 200 words follow each other: position error, velocity, current.
TraceState captureOf(int16_t posErr, int16_t velocity, int16_t current) {
  TraceState t;
  for (int i = 0; i < kSamples; ++i) {
    t.captureWords[i] = posErr;
    t.captureWords[200 + i] = velocity;
    t.captureWords[400 + i] = current;
  }
  return t;
}

TEST(DecodeCapture, BlocksGoToTheirChannels) {
  TraceState t = captureOf(-7, 2, 1024);
  t.traceTimeCode = 20;
  t.captureWords[5] = 3;
  decodeCapture(t);
  EXPECT_EQ(t.posErr[5], 3);
  EXPECT_EQ(t.posErr[6], -7);
  EXPECT_FLOAT_EQ(t.velocityRpm[0], 3.0f);
  EXPECT_FLOAT_EQ(t.currentMa[199], 1000.0f);
  EXPECT_EQ(t.scale[kCurrent].fullScale, 2000);
  EXPECT_FLOAT_EQ(t.plot[kCurrent][0], 1000.0f * 0.2f);
  EXPECT_EQ(t.plot[kCurrent][200], 0);  // index 200 exists and stays empty
}

TEST(DecodeCapture, AllPulseValuesZeroKeepReferenceAtZero) {
  TraceState t = captureOf(0, 0, 0);
  for (int i = 0; i < kSamples; ++i) t.captureWords[i] = static_cast<int16_t>(i % 13 - 6);
  decodeCapture(t);
  for (int i = 0; i < kSamples; ++i) {
    EXPECT_EQ(t.posRef[i], 0) << i;
    EXPECT_EQ(t.posBak[i], -t.posErr[i]) << i;
  }
}

// The scales have a floor, so a flat trace still gets an axis with a usable full scale.
TEST(DecodeCapture, ZeroTraceScales) {
  TraceState t = captureOf(0, 0, 0);
  decodeCapture(t);
  for (Channel c : {kVelocity, kPosErr, kPosBak, kPosRef}) {
    EXPECT_EQ(t.scale[c].fullScale, 10) << c;
    EXPECT_EQ(t.scale[c].division, 2) << c;
  }
  EXPECT_EQ(t.scale[kCurrent].fullScale, 2000);
  EXPECT_EQ(t.scale[kCurrent].division, 400);
}

// The Position Mode defaults at 4000 p/r: 1000 pulses per 50 ms, 20 per step, 40000 pulses,
// a dwell of 200 steps.
TraceState defaultMove(int code) {
  TraceState t = captureOf(0, 0, 0);
  t.traceTimeCode = code;
  t.pulse = {1000, 20, 0, 40000, 200};
  return t;
}

class Reconstruction : public ::testing::TestWithParam<int> {};

TEST_P(Reconstruction, WritesAllSamplesAndStartsAfterSixStored) {
  TraceState t = defaultMove(GetParam());
  // -1 lies outside the range of the reference, so a sample left unwritten fails the checks below.
  t.posRef.fill(-1);
  t.posBak.fill(-1);
  for (int i = 0; i < kSamples; ++i) t.posErr[i] = 2;
  reconstructPosition(t);
  // The move starts once six samples are stored: the first six stay at 0.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(t.posRef[i], 0) << i;
  EXPECT_GT(t.posRef[kSamples - 1], 0);
  for (int i = 0; i < kSamples; ++i) {
    EXPECT_GE(t.posRef[i], 0) << i;
    EXPECT_LE(t.posRef[i], 40000) << i;
    EXPECT_EQ(t.posBak[i], t.posRef[i] - 2) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Codes, Reconstruction, ::testing::Values(1, 2, 10, 30));

TEST(Reconstruction, CodeOneStepsOnceASample) {
  // Code 1: one model step per sample. Step 7 (n = 6) starts with v = A = 20: p = 0.2.
  TraceState t = defaultMove(1);
  // Each step adds v / 100, since v is in pulses per 50 ms and a step takes 0.5 ms: 0.2, then 0.2
  // + 0.4, then 0.6 + 0.6.
  reconstructPosition(t);
  EXPECT_FLOAT_EQ(t.posRef[6], 0.2f);
  EXPECT_FLOAT_EQ(t.posRef[7], 0.6f);  // v = 40
  EXPECT_FLOAT_EQ(t.posRef[8], 1.2f);  // v = 60
}

TEST(Reconstruction, ThirtyStepsASampleFollowTheWholeMove) {
  // 3 s at the defaults: 0.05 s ramp, ~1.95 s cruise, ramp, 100 ms dwell, and back.
  TraceState t = defaultMove(30);
  reconstructPosition(t);
  const float peak = *std::max_element(t.posRef.begin(), t.posRef.end());
  EXPECT_NEAR(peak, 40000, 200);
  EXPECT_LT(t.posRef[199], peak - 1000);  // it has started back
}

TEST(Reconstruction, TriangularMoveTurnsAtHalfTheDistance) {
  TraceState t = defaultMove(10);
  // Top speed takes 1000 / 20 = 50 steps and about 255 pulses, more than half of 400, so the move
  // has to slow down before it gets there.
  t.pulse.distanceLow = 400;  // far too short to reach top speed
  reconstructPosition(t);
  const float peak = *std::max_element(t.posRef.begin(), t.posRef.end());
  EXPECT_GT(peak, 200);
  EXPECT_LE(peak, 420);
}

TEST(Reconstruction, DistanceIsTakenModulo2Pow24) {
  TraceState a = defaultMove(30);
  TraceState b = defaultMove(30);
  a.pulse.distanceHigh = 1;    // 65536 + 40000
  b.pulse.distanceHigh = 257;  // 16,777,216 more
  reconstructPosition(a);
  reconstructPosition(b);
  EXPECT_EQ(a.posRef, b.posRef);
  // At 10 pulses a step, 6000 steps cover about 60000 of the 105536 pulses; a peak above 41000
  // shows that the high word counts.
  EXPECT_GT(*std::max_element(a.posRef.begin(), a.posRef.end()), 40000 + 1000);
}

TEST(ScaleTraces, PositionCurvesShareTheSelectedFactor) {
  TraceState t = defaultMove(30);
  for (int i = 0; i < kSamples; ++i) t.captureWords[i] = 5;
  decodeCapture(t);
  std::array<float, kChannels> f = {1, 2, 3, 4, 5};
  // Selector 2 applies the factor at index 4 to all three position curves, and selector 1 the one
  // at index 3. Velocity keeps its own factor.
  scaleTraces(t, 2, f);
  EXPECT_FLOAT_EQ(t.plot[kPosErr][10], 5 * 5.0f);
  EXPECT_FLOAT_EQ(t.plot[kPosBak][150], t.posBak[150] * 5.0f);
  EXPECT_FLOAT_EQ(t.plot[kPosRef][150], t.posRef[150] * 5.0f);
  scaleTraces(t, 1, f);
  EXPECT_FLOAT_EQ(t.plot[kPosErr][10], 5 * 4.0f);
  EXPECT_FLOAT_EQ(t.plot[kVelocity][10], t.velocityRpm[10] * 2.0f);
}

}  // namespace
}  // namespace kestrune
