// The last capture as CSV columns, in engineering units.
#include "plot/trace_export.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

TEST(TraceColumns, TimeThenTheChannelsInTheirUnits) {
  TraceState t;
  t.traceTimeCode = 3;  // 1.5 ms per sample
  t.currentMa[1] = 1000;
  t.currentMa[199] = -2500;
  t.velocityRpm[1] = 1.5f;
  t.posErr[1] = -3;
  t.posRef[1] = 12.25f;
  t.posBak[1] = 15.25f;

  const auto columns = traceColumns(t, {kCurrent, kVelocity, kPosErr, kPosRef, kPosBak});
  ASSERT_EQ(columns.size(), 6u);
  const struct {
    const char* name;
    const char* unit;
    double second;
  } expected[] = {{"Time", "ms", 1.5},
                  {"Current", "A", 1.0},
                  {"Velocity", "rpm", 1.5},
                  {"Position Error", "pulses", -3},
                  {"Position Reference", "pulses", 12.25},
                  {"Position Feedback", "pulses", 15.25}};
  for (size_t c = 0; c < columns.size(); ++c) {
    EXPECT_EQ(columns[c].name, expected[c].name);
    EXPECT_EQ(columns[c].unit, expected[c].unit);
    ASSERT_EQ(columns[c].values.size(), size_t(kSamples)) << expected[c].name;
    EXPECT_DOUBLE_EQ(columns[c].values[1], expected[c].second) << expected[c].name;
  }
  EXPECT_DOUBLE_EQ(columns[0].values[199], 298.5);  // the whole trace: 199 × 1.5 ms
  EXPECT_DOUBLE_EQ(columns[1].values[199], -2.5);

  // The CSV keeps a current count (about 1 mA) and a velocity step visible.
  const QStringList lines = samplesCsv(columns).split('\n');
  EXPECT_EQ(lines[0],
            "Time (ms),Current (A),Velocity (rpm),Position Error (pulses),"
            "Position Reference (pulses),Position Feedback (pulses)");
  EXPECT_EQ(lines[2], "1.5,1.0000,1.500,-3,12.25,15.25");
}

TEST(TraceColumns, OnlyTheChannelsAsked) {
  TraceState t;
  const auto columns = traceColumns(t, {kVelocity});
  ASSERT_EQ(columns.size(), 2u);
  EXPECT_EQ(columns[1].name, "Velocity");
  EXPECT_DOUBLE_EQ(columns[0].values[2], 2 * 10 * 0.5);  // the start-up code 10: 5 ms
}

}  // namespace
}  // namespace kestrune
