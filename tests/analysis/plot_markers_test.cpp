// Markers A and B on a plot: the sample a click finds, where a marker is drawn in a zoomed
// view, the values and differences at the markers, and the readout line.
#include "analysis/plot_markers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace kestrune {
namespace {

constexpr auto kTime = MarkerAxis::Kind::Time;
constexpr auto kFrequency = MarkerAxis::Kind::Frequency;

// The click is turned into a sample number and rounded: on the ms axis 16.4 gives (16.4 − 10) /
// 2.5 = 2.56, so sample 3, while 16.2 gives 2.48, so sample 2. A click beyond either end takes the
// end sample, but an x that is not finite takes none.
TEST(PlotMarkers, AClickTakesTheNearestSample) {
  // After the sample count come the ms per sample, the x of sample 0 and the x distance between
  // samples. Here x counts samples, so x and time differ by a factor of 0.5.
  const MarkerAxis samples{kTime, 200, 0.5, 0, 1};
  // A plot whose x counts ms from 10 ms on, a sample every 2.5 ms.
  const MarkerAxis inMs{kTime, 40, 2.5, 10, 2.5};
  const struct {
    const MarkerAxis& axis;
    double x;
    std::optional<int> sample;
  } cases[] = {
      {samples, 12.4, 12},
      {samples, 12.6, 13},
      {samples, 0, 0},
      {samples, -7, 0},
      {samples, 199.4, 199},
      {samples, 500, 199},
      {inMs, 10, 0},
      {inMs, 16.4, 3},
      {inMs, 16.2, 2},
      {samples, std::nan(""), std::nullopt},
      {samples, std::numeric_limits<double>::infinity(), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(nearestSample(c.axis, c.x), c.sample) << c.x;
  // Without samples there is no end to hold the click at, so the answer is empty.
  EXPECT_EQ(nearestSample(MarkerAxis{kTime, 0, 0.5, 0, 1}, 3), std::nullopt);
}

TEST(PlotMarkers, AMarkerIsDrawnOnlyWhileItsSampleIsInTheView) {
  const MarkerAxis axis{kTime, 200, 0.5, 0, 1};
  // The first two numbers are the left edge and the width, so 0 and 199 just take in the last of
  // 200 samples.
  const PlotWindow whole{0, 199, 400, -800};
  const PlotWindow zoomed{50, 40, 400, -800};  // samples 50 to 90
  EXPECT_EQ(markerX(axis, 120, whole), 120);
  // Both edges of the view belong to it: 50 and 50 + 40 = 90 are drawn, 49 and 91 are not.
  EXPECT_EQ(markerX(axis, 50, zoomed), 50);
  EXPECT_EQ(markerX(axis, 90, zoomed), 90);
  EXPECT_EQ(markerX(axis, 49, zoomed), std::nullopt);
  EXPECT_EQ(markerX(axis, 91, zoomed), std::nullopt);
  EXPECT_EQ(markerX(axis, 200, whole), std::nullopt);  // a sample the axis does not have
  EXPECT_EQ(markerX(axis, -1, whole), std::nullopt);
  // An axis whose x is ms: sample 4 sits at 10 + 4 × 2.5 = 20.
  EXPECT_EQ(markerX(MarkerAxis{kTime, 40, 2.5, 10, 2.5}, 4, PlotWindow{15, 10, 1, -1}), 20);
}

class MarkerReadoutTest : public ::testing::Test {
 protected:
  std::vector<float> currentMa = std::vector<float>(200, 0.0f);
  std::vector<float> velocity = std::vector<float>(200, 0.0f);
  MarkerAxis axis{kTime, 200, 0.5, 0, 1};

  void SetUp() override {
    currentMa[24] = 1200;
    currentMa[31] = 950;
    velocity[24] = 300;
    // Exactly halfway at one decimal. The texts below show 312.3, and −12.3 for a difference of
    // −12.25, so halves round away from zero.
    velocity[31] = 312.25f;
  }
  // Built anew on each call, so a test can change the samples first. The number after the unit is
  // the count of decimals shown, and the last one scales the samples: currents are stored in mA
  // and shown in A, 1200 × 0.001 = 1.20.
  std::vector<MarkerChannel> channels() const {
    return {{"Current", "A", 2, currentMa, 0.001}, {"Velocity", "rpm", 1, velocity, 1}};
  }
  MarkerReadout readout(PlotMarkers m) const {
    const auto c = channels();
    return markerReadout(axis, m, c);
  }
};

// Differences are B minus A: 31 × 0.5 − 24 × 0.5 = 3.5 ms, and 0.95 − 1.2 = −0.25 A. The rate is
// 1000 / 3.5 = 285.7 Hz, shown as 286.
TEST_F(MarkerReadoutTest, ValuesAtBothMarkersTheirDifferenceAndTheTimeBetween) {
  const MarkerReadout r = readout({24, 31});
  EXPECT_EQ(r.a, 12.0);
  EXPECT_EQ(r.b, 15.5);
  EXPECT_EQ(r.delta, 3.5);
  // ASSERT ends the test here, since the next line reads the optional's value.
  ASSERT_TRUE(r.rateHz.has_value());
  EXPECT_NEAR(*r.rateHz, 1000 / 3.5, 1e-9);
  ASSERT_EQ(r.channels.size(), 2u);
  EXPECT_NEAR(*r.channels[0].atA, 1.2, 1e-9);
  EXPECT_NEAR(*r.channels[0].atB, 0.95, 1e-9);
  EXPECT_NEAR(*r.channels[0].delta, -0.25, 1e-9);
  EXPECT_NEAR(*r.channels[1].delta, 12.25, 1e-9);
  EXPECT_EQ(markerReadoutText(r).toStdString(),
            "A 12.00 ms  B 15.50 ms  Δt 3.50 ms (286 Hz) | Current A 1.20 A  B 0.95 A  "
            "Δ −0.25 A | Velocity A 300.0 rpm  B 312.3 rpm  Δ 12.3 rpm");
}

TEST_F(MarkerReadoutTest, WhatIsMissingIsLeftOut) {
  const struct {
    const char* what;
    PlotMarkers markers;
    const char* text;
  } cases[] = {
      {"no markers", {}, ""},
      {"A only", {24, std::nullopt}, "A 12.00 ms | Current A 1.20 A | Velocity A 300.0 rpm"},
      {"B only", {std::nullopt, 31}, "B 15.50 ms | Current B 0.95 A | Velocity B 312.3 rpm"},
      // Both on one sample: Δt is 0 and stands for no frequency.
      {"both on one sample",
       {24, 24},
       "A 12.00 ms  B 12.00 ms  Δt 0.00 ms | Current A 1.20 A  B 1.20 A  Δ 0.00 A | Velocity A "
       "300.0 rpm  B 300.0 rpm  Δ 0.0 rpm"},
      // A shorter capture came in: the marker beyond its end counts as absent.
      {"B beyond the samples", {24, 250}, "A 12.00 ms | Current A 1.20 A | Velocity A 300.0 rpm"},
      // B before A: Δt is negative, its frequency is that of the time between them.
      {"B before A",
       {31, 24},
       "A 15.50 ms  B 12.00 ms  Δt −3.50 ms (286 Hz) | Current A 0.95 A  B 1.20 A  Δ 0.25 A | "
       "Velocity A 312.3 rpm  B 300.0 rpm  Δ −12.3 rpm"},
  };
  for (const auto& c : cases) {
    const MarkerReadout r = readout(c.markers);
    EXPECT_EQ(markerReadoutText(r).toStdString(), c.text) << c.what;
    // A rate exists exactly when both markers are valid and lie apart, so no case divides by zero.
    EXPECT_EQ(r.rateHz.has_value(), r.delta && *r.delta != 0) << c.what;
  }
}

// The bad sample at B removes that channel's B value and its difference; its A value and the other
// channel stay. The separator changes the decimal point only.
TEST_F(MarkerReadoutTest, AValueThatIsNoNumberIsLeftOutAndTheSeparatorIsTheLocales) {
  velocity[31] = std::numeric_limits<float>::quiet_NaN();
  const MarkerReadout r = readout({24, 31});
  EXPECT_FALSE(r.channels[1].atB.has_value());
  EXPECT_FALSE(r.channels[1].delta.has_value());
  EXPECT_EQ(markerReadoutText(r, ',').toStdString(),
            "A 12,00 ms  B 15,50 ms  Δt 3,50 ms (286 Hz) | Current A 1,20 A  B 0,95 A  "
            "Δ −0,25 A | Velocity A 300,0 rpm");
}

TEST(MarkerRate, DecimalsFollowTheSizeOfTheRate) {
  const std::vector<float> none(4000, 0.0f);
  const struct {
    double stepMs;
    int b;
    const char* axisText;
  } cases[] = {
      {0.05, 1, "A 0.00 ms  B 0.05 ms  Δt 0.05 ms (20000 Hz)"},
      {0.5, 7, "A 0.00 ms  B 3.50 ms  Δt 3.50 ms (286 Hz)"},
      {5, 7, "A 0.00 ms  B 35.00 ms  Δt 35.00 ms (28.6 Hz)"},
      {5, 400, "A 0.00 ms  B 2000.00 ms  Δt 2000.00 ms (0.50 Hz)"},
  };
  for (const auto& c : cases) {
    const MarkerAxis axis{MarkerAxis::Kind::Time, 4000, c.stepMs, 0, 1};
    // With no channels the text is the axis part alone, without a separator bar.
    const MarkerReadout r = markerReadout(axis, {0, c.b}, {});
    EXPECT_EQ(markerReadoutText(r).toStdString(), c.axisText);
  }
}

TEST(MarkerReadoutSpectrum, FrequencyAndMagnitudeAtEachMarker) {
  // Bins 0 to 64, the half of the spectrum that is not a mirror image.
  std::vector<float> magnitude(65, 0.0f);
  magnitude[8] = 64000.5f;
  magnitude[16] = 1200;
  const MarkerAxis bins{kFrequency, 65, 2000.0 / 128, 0, 1};  // code 1: 15.625 Hz a bin
  const std::vector<MarkerChannel> channels{{"Magnitude", "", 0, magnitude, 1}};
  const MarkerReadout r = markerReadout(bins, {8, 16}, channels);
  EXPECT_EQ(r.a, 125);
  EXPECT_EQ(r.b, 250);
  EXPECT_FALSE(r.rateHz.has_value());  // a frequency difference has no rate
  // Magnitudes are shown without decimals: 64000.5 becomes 64001, and 1200 − 64000.5 = −62800.5
  // becomes −62801.
  EXPECT_EQ(markerReadoutText(r).toStdString(),
            "A 125.0 Hz  B 250.0 Hz  Δf 125.0 Hz | Magnitude A 64001  B 1200  Δ −62801");
}

TEST(PlotMarkersState, DropAndClear) {
  PlotMarkers m;
  m.drop(Marker::A, 12);
  m.drop(Marker::B, 40);
  // Dropping a marker again moves it and leaves the other where it was.
  m.drop(Marker::A, 13);
  EXPECT_EQ(m.a, 13);
  EXPECT_EQ(m.b, 40);
  m.clear();
  // This asks whether a marker is set, not for its value, so one left on sample 0 would still be
  // noticed.
  EXPECT_FALSE(m.a || m.b);
}

// The readout broken to a width, here one unit a character: whole groups as far as they fit,
// a group too wide broken between its values, a value too wide on a line of its own.
TEST(PlotMarkers, ReadoutBreaksIntoLinesOfTheWidth) {
  const QString readout = "A 1 ms  B 2 ms | Current A 1 A  B 2 A | Velocity A 3 rpm";
  const auto characters = [](const QString& text) { return int(text.size()); };
  const struct {
    int width;
    QStringList lines;
  } cases[] = {
      {56, {readout}},
      {0, {readout}},
      {55, {"A 1 ms  B 2 ms | Current A 1 A  B 2 A", "Velocity A 3 rpm"}},
      {37, {"A 1 ms  B 2 ms | Current A 1 A  B 2 A", "Velocity A 3 rpm"}},
      {36, {"A 1 ms  B 2 ms", "Current A 1 A  B 2 A", "Velocity A 3 rpm"}},
      {16, {"A 1 ms  B 2 ms", "Current A 1 A", "B 2 A", "Velocity A 3 rpm"}},
      {10, {"A 1 ms", "B 2 ms", "Current A 1 A", "B 2 A", "Velocity A 3 rpm"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(markerReadoutLines(readout, c.width, characters), c.lines) << c.width;
  EXPECT_TRUE(markerReadoutLines("", 10, characters).isEmpty());
}

}  // namespace
}  // namespace kestrune
