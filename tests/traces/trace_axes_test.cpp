#include "traces/trace_axes.h"

#include <gtest/gtest.h>

#include <QStringList>

#include "traces/trace_decoding.h"

namespace kestrune {
namespace {

QStringList list(const AxisLabels& l) {
  return QStringList(l.begin(), l.end());
}

TEST(AxisLabels, CurrentAxisOfTwoAmperes) {
  EXPECT_EQ(list(verticalLabels(2, 0.4, 3)).join(' '),
            "-2.000 -1.600 -1.200 -0.800 -0.400 0 0.400 0.800 1.200 1.600 2.000");
}

TEST(AxisLabels, ZeroLabelIsTheFirstCloserToZeroThanAStep) {
  // 7750 rpm: full scale 8000, division 1600.
  EXPECT_EQ(list(verticalLabels(8000, 1600, 0)).join(' '),
            "-8000 -6400 -4800 -3200 -1600 0 1600 3200 4800 6400 8000");
  // Steps that do not meet zero exactly: the first within a step reads 0, counting from it.
  EXPECT_EQ(list(verticalLabels(10, 2.5, 0)).join(' '), "-10 -8 -6 -4 0 3 6 9 12 15 10");
}

TEST(AxisLabels, RoundingCarriesUpButTheTopIsSetDirectly) {
  // Divisions of 0.35 shown with one decimal from -1.75.
  const AxisLabels l = verticalLabels(1.75, 0.35, 1);
  EXPECT_EQ(l[0], "-1.8");
  EXPECT_EQ(l[1], "-1.5");  // -1.8 + 0.35 = -1.45 -> -1.5 (half away from zero)
  EXPECT_EQ(l[10], "1.8");
}

TEST(AxisLabels, LevelZeroTimeAxis) {
  TraceState t;
  t.traceTimeCode = 20;
  decodeCapture(t);
  const AxisTexts a = levelZeroLabels(t, kPosErr);
  EXPECT_EQ(list(a.time).join(' '), "0 200 400 600 800 1000 1200 1400 1600 1800 2000");
  EXPECT_EQ(list(a.position).join(' '), "-10 -8 -6 -4 -2 0 2 4 6 8 10");
  EXPECT_EQ(a.current[10], "2.000");
}

TEST(AxisLabels, EmptyPlotOfTheOpeningWindows) {
  const AxisTexts scope = emptyPlotLabels(3);
  EXPECT_EQ(list(scope.current).join(' '),
            "-2.000 -1.600 -1.200 -0.800 -0.400 0.000 0.400 0.800 1.200 1.600 2.000");
  EXPECT_EQ(emptyPlotLabels(2).current[0], "-2.00");
  EXPECT_EQ(list(scope.position).join(' '), "-200 -160 -120 -80 -40 0 40 80 120 160 200");
  EXPECT_EQ(scope.velocity[0], "-400");
  EXPECT_EQ(scope.velocity[10], "400");
  EXPECT_EQ(scope.time[10], "2000");
}

TEST(AxisLabels, DecimalSeparatorOfTheUser) {
  const AxisLabels l = verticalLabels(2, 0.4, 3, ',');
  EXPECT_EQ(l[1], "-1,600");
  EXPECT_EQ(l[9], "1,600");
}

TEST(SpectrumAxes, PeakRoundingAndFrequencyLabels) {
  std::array<float, kSpectrumBins> m{};
  m[0] = 99999;  // the mean does not count
  m[1] = 88888;  // nor does the lowest bin
  m[5] = 1234.4f;
  SpectrumLayout s = spectrumLayout(m, 10);
  EXPECT_FLOAT_EQ(s.yTop, 1250.4f + 20);
  EXPECT_EQ(s.energy[1], "127");
  EXPECT_EQ(s.frequency[1], "10");  // 200 Hz: 100 Hz at bin 64
  EXPECT_EQ(s.frequency[10], "100");
  EXPECT_FLOAT_EQ(s.xSpan, 64.4f);

  m[5] = 1278;
  s = spectrumLayout(m, 3);
  EXPECT_FLOAT_EQ(s.yTop, 1320);
  EXPECT_EQ(s.frequency[1], "33");  // 667 Hz / 20 = 33.35
  EXPECT_EQ(s.energy[10], "1320");
}

TEST(SpectrumAxes, ZeroSpectrumStillHasAnAxis) {
  std::array<float, kSpectrumBins> m{};
  const SpectrumLayout s = spectrumLayout(m, 20);  // longer traces have no sampling frequency
  EXPECT_FLOAT_EQ(s.yTop, 70);
  EXPECT_EQ(s.frequency[10], "0");
  EXPECT_EQ(s.peakText, "");
  EXPECT_EQ(spectrumLayout(m, 10).peakText, "");  // flat: nothing stands out
}

TEST(SpectrumAxes, ThePeakIsMarkedWithItsFrequencyAndMagnitude) {
  std::array<float, kSpectrumBins> m{};
  m[1] = 90000;  // the lowest bin is not the peak
  m[8] = 64000.75f;
  m[40] = 64000.75f;  // a tie goes to the first bin
  const struct {
    int code;
    QChar separator;
    const char* text;
  } cases[] = {{10, '.', "Peak 12.5 Hz: 64001"},  // 200 Hz / 128 per bin
               {1, '.', "Peak 125.0 Hz: 64001"},  // 2000 Hz
               {3, ',', "Peak 41,7 Hz: 64001"}};  // the exact 666.7 Hz, not the axis's 667
  for (const auto& c : cases) {
    const SpectrumLayout s = spectrumLayout(m, c.code, c.separator);
    EXPECT_EQ(s.peakBin, 8) << c.code;
    EXPECT_FLOAT_EQ(s.peakMagnitude, 64000.75f);
    EXPECT_EQ(s.peakText, c.text);
  }
}

}  // namespace
}  // namespace kestrune
