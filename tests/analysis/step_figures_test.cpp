// Rise time, overshoot and settling time on synthetic step responses with known answers.
#include "analysis/step_figures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace kestrune {
namespace {

constexpr int kStart = 10;  // the step is applied at this sample, as the drive records it

std::vector<float> response(const std::function<double(double)>& afterStart, int n = 200) {
  std::vector<float> r(n);
  for (int k = 0; k < n; ++k) r[k] = k <= kStart ? 0.0f : float(afterStart(k - kStart));
  return r;
}

TEST(StepFigures, FirstOrderStep) {
  const double tau = 10;
  const auto r = response([&](double t) { return 1 - std::exp(-t / tau); });
  const auto f = stepFigures(r);
  ASSERT_TRUE(f.has_value());
  EXPECT_NEAR(f->final, 1, 1e-6);
  EXPECT_EQ(f->onset, kStart);
  ASSERT_TRUE(f->riseSamples.has_value());
  EXPECT_NEAR(*f->riseSamples, tau * std::log(9.0), 0.1);  // 21.97
  EXPECT_NEAR(f->overshootPercent, 0, 1e-4);
  ASSERT_TRUE(f->settlingSamples.has_value());
  // Within 2 % from tau × ln 50 = 39.1 on: the first whole sample after it.
  EXPECT_EQ(*f->settlingSamples, 40);
}

TEST(StepFigures, UnderdampedSecondOrderOvershootsAsItsDampingSays) {
  const double zeta = 0.3, wn = 0.2;  // rad per sample
  const double wd = wn * std::sqrt(1 - zeta * zeta);
  const auto r = response([&](double t) {
    return 1 - std::exp(-zeta * wn * t) *
                   (std::cos(wd * t) + zeta / std::sqrt(1 - zeta * zeta) * std::sin(wd * t));
  });
  const auto f = stepFigures(r);
  ASSERT_TRUE(f.has_value());
  const double expected = 100 * std::exp(-M_PI * zeta / std::sqrt(1 - zeta * zeta));  // 37.2 %
  EXPECT_NEAR(f->overshootPercent, expected, 0.5);
  ASSERT_TRUE(f->riseSamples.has_value());
  EXPECT_GT(*f->riseSamples, 4);
  EXPECT_LT(*f->riseSamples, 9);
  ASSERT_TRUE(f->settlingSamples.has_value());
  // The envelope 1 + e^(-zeta wn t) / sqrt(1 - zeta^2) falls below 2 % after 68.2 samples;
  // the ringing itself enters the band a little earlier.
  EXPECT_GT(*f->settlingSamples, 45);
  EXPECT_LE(*f->settlingSamples, 69);
}

TEST(StepFigures, ResponseThatNeverSettles) {
  // A loop that keeps ringing at 20 % around its final value.
  const auto ringing = response([](double t) { return 1 + 0.2 * std::sin(0.3 * t); });
  auto f = stepFigures(ringing);
  ASSERT_TRUE(f.has_value());
  EXPECT_FALSE(f->settlingSamples.has_value());
  EXPECT_NEAR(f->overshootPercent, 20, 1.5);
  // One that is still creeping up at the end of the recording.
  const auto creeping = response([](double t) { return 0.005 * t; });
  f = stepFigures(creeping);
  ASSERT_TRUE(f.has_value());
  EXPECT_FALSE(f->settlingSamples.has_value());
  EXPECT_TRUE(f->riseSamples.has_value());
}

TEST(StepFigures, DownwardStepGivesTheSameFigures) {
  const auto up = response([](double t) { return 0.5 * (1 - std::exp(-t / 6)); });
  std::vector<float> down(up.size());
  for (size_t i = 0; i < up.size(); ++i) down[i] = 2 - up[i];
  const auto a = stepFigures(up), b = stepFigures(down);
  ASSERT_TRUE(a && b);
  EXPECT_NEAR(*a->riseSamples, *b->riseSamples, 1e-4);
  EXPECT_EQ(a->settlingSamples, b->settlingSamples);
  EXPECT_NEAR(b->amplitude, -0.5, 1e-3);
}

TEST(StepFigures, NoStepNoFigures) {
  EXPECT_FALSE(stepFigures(std::vector<float>(200, 0.25f)).has_value());
  EXPECT_FALSE(stepFigures(std::vector<float>(5, 1.0f)).has_value());
}

TEST(StepFigures, ResponseCutOffByATripHasNoFigures) {
  // The current rises towards 5 A, the drive trips at sample 40 and the current falls to a
  // little noise around zero.
  auto r = response([](double t) { return t < 30 ? 5 * (1 - std::exp(-t / 8)) : 0.002; });
  EXPECT_FALSE(stepFigures(r).has_value());
  // An overshoot of 100 % is still a step.
  const auto ringing = response([](double t) { return 1 - std::cos(t / 3) * std::exp(-t / 400); });
  EXPECT_TRUE(stepFigures(ringing).has_value());
}

TEST(StepFigures, StepWithinOneSampleRisesInAFractionOfOne) {
  std::vector<float> jump(200, 1.0f);
  jump[0] = 0;
  jump[1] = 0.95f;
  const auto f = stepFigures(jump);
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(f->onset, 0);
  EXPECT_NEAR(*f->riseSamples, (0.9 - 0.1) / 0.95, 1e-3);
  EXPECT_EQ(f->settlingSamples, 2);
}

}  // namespace
}  // namespace kestrune
