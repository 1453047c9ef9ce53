// The one samples CSV layout of the tool's export and of kestrune-cli, and the columns and
// marker channels the captured channels give.
#include "traces/samples_csv.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <algorithm>
#include <limits>

#include "traces/trace_channels.h"

namespace kestrune {
namespace {

// The number after the unit sets the decimals. With 0 or -2 one decimal is still written, so 10
// becomes 10.0, and with -2 the value 0.4 is not padded to 0.40; with 4 there are four places.
TEST(SamplesCsvLayout, EveryNumberHasADecimalPoint) {
  const std::vector<ExportColumn> columns{{"Time", "ms", 0, {0, 10, 20}},
                                          {"Position Error", "pulses", -2, {-3, 0.4, 1e6}},
                                          {"Current", "A", 4, {-0.00001, 1, 2.5}}};
  EXPECT_EQ(samplesCsv(columns),
            "Time (ms),Position Error (pulses),Current (A)\n"
            "0.0,-3.0,0.0000\n"  // no "-0.0000" for a value that rounds to zero
            "10.0,0.4,1.0000\n"
            "20.0,1000000.0,2.5000\n");
}

// NaN and infinity become empty cells. The second column has one value against three in the first,
// so its missing rows are empty cells too and each row keeps its comma. A header holding a line
// break or a quote is put in quotes, with inner quotes doubled, and an empty unit adds no
// brackets.
TEST(SamplesCsvLayout, ValuesThatAreNoNumberAndOddNamesLeaveTheTableReadable) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<ExportColumn> columns{{"Run 1\r\nCurrent", "A", 1, {nan, inf, 1}},
                                          {"Kp \"1\"", "", 1, {2}}};
  EXPECT_EQ(samplesCsv(columns),
            "\"Run 1\r\nCurrent (A)\",\"Kp \"\"1\"\"\"\n"
            ",2.0\n"
            ",\n"
            "1.0,\n");
  // With no columns the header is empty, but its line break is still written.
  EXPECT_EQ(samplesCsv({}), "\n");
}

// 1234.5 mA is written as 1.2345 A, and 300.0625 rpm rounds up to 300.063. Samples not set here
// are zero, so the later rows show the decimals of each column.
TEST(CaptureColumns, OneLayoutForEveryChannel) {
  TraceState t;
  t.traceTimeCode = 4;  // 2 ms a sample
  t.samplesPerChannel = 3;
  t.currentMa = {1234.5f, -1};
  t.velocityRpm = {300.0625f};
  t.posErr = {-7};
  t.posBak = {12.256f};
  t.posRef = {-0.004f};
  const Channel all[] = {kCurrent, kVelocity, kPosErr, kPosBak, kPosRef};
  const QStringList lines = samplesCsv(captureColumns(t, all)).split('\n');
  ASSERT_EQ(lines.size(), 5);  // header, three samples, the end after the last line break
  EXPECT_EQ(lines[0],
            "Time (ms),Current (A),Velocity (rpm),Position Error (pulses),"
            "Position Feedback (pulses),Position Reference (pulses)");
  EXPECT_EQ(lines[1], "0.0,1.2345,300.063,-7.0,12.26,0.00");
  EXPECT_EQ(lines[2], "2.0,-0.0010,0.000,0.0,0.00,0.00");
  EXPECT_EQ(lines[3], "4.0,0.0000,0.000,0.0,0.00,0.00");
}

TEST(CaptureColumns, AtMostTheSamplesOfACapture) {
  TraceState t;
  for (int n : {-5, 0, 150, 200, 999}) {
    t.samplesPerChannel = n;
    const Channel velocity[] = {kVelocity};
    const auto columns = captureColumns(t, velocity);
    // Both columns are held to 0 .. kSamples, so no row has a time without a sample: -5 gives no
    // rows and 999 gives 200.
    const size_t expected = static_cast<size_t>(std::clamp(n, 0, kSamples));
    EXPECT_EQ(columns[0].values.size(), expected) << n;
    EXPECT_EQ(columns[1].values.size(), expected) << n;
  }
}

TEST(CaptureMarkers, ChannelsInTheirUnitsAndTheSpectrumsBins) {
  TraceState t;
  t.traceTimeCode = 2;
  t.samplesPerChannel = 150;
  t.currentOn = true;
  t.velocityOn = false;
  t.posErrOn = t.posRefOn = true;
  // At 1 ms a sample, marker A at index 10 reads this as 2.50 A at 10.00 ms. Marker B reads zero
  // at index 20, so B minus A is −2.50 A.
  t.currentMa[10] = 2500;
  EXPECT_EQ(shownChannels(t), (std::vector<Channel>{kCurrent, kPosErr, kPosRef}));

  const MarkerAxis axis = captureMarkerAxis(t);
  EXPECT_EQ(axis.count, 150);
  EXPECT_EQ(axis.step, 1.0);  // code 2: 1 ms a sample
  const auto shown = shownChannels(t);
  const auto channels = captureMarkerChannels(t, shown);
  ASSERT_EQ(channels.size(), 3u);
  EXPECT_EQ(channels[0].samples.size(), 150u);
  const MarkerReadout r = markerReadout(axis, {10, 20}, channels);
  EXPECT_EQ(markerReadoutText(r).toStdString(),
            "A 10.00 ms  B 20.00 ms  Δt 10.00 ms (100 Hz) | Current A 2.50 A  B 0.00 A  Δ −2.50 A"
            " | Position Error A 0 pulses  B 0 pulses  Δ 0 pulses | Position Reference A 0.0 "
            "pulses  B 0.0 pulses  Δ 0.0 pulses");

  // Bin 64 is the last one shown, at 64 x 1.5625 = 100 Hz; the value in bin 65 must not reach the
  // channel.
  t.spectrumMagnitude[64] = 99;
  t.spectrumMagnitude[65] = 1;
  const MarkerAxis bins = spectrumMarkerAxis(10);  // 200 Hz sampling: 1.5625 Hz a bin
  EXPECT_EQ(bins.count, 65);
  EXPECT_EQ(bins.kind, MarkerAxis::Kind::Frequency);
  const MarkerChannel magnitude = spectrumMarkerChannel(t);
  EXPECT_EQ(magnitude.samples.size(), 65u);
  // Without marker B the text has neither a B value nor a difference.
  const MarkerReadout top = markerReadout(bins, {64, std::nullopt}, {&magnitude, 1});
  EXPECT_EQ(markerReadoutText(top).toStdString(), "A 100.0 Hz | Magnitude A 99");
}

}  // namespace
}  // namespace kestrune
