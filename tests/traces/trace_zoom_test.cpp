/*
 * Drives the zoom of the trace plot with drags, each given as start and end points in samples and
 * plot units. The fixture decodes a capture first, because zoom.reset takes level 0 from the
 * channel scales that decoding sets. A release then adds a level, or goes back one when the drag
 * is too small or the deepest level is reached, and labels and plot arrays follow the current
 * level. The tests without the fixture cover the choice of the position axis and the values under
 * the pointer.
 */
#include "traces/trace_zoom.h"

#include <gtest/gtest.h>

#include <QStringList>

#include "traces/trace_decoding.h"

namespace kestrune {
namespace {

QStringList list(const AxisLabels& l) {
  return QStringList(l.begin(), l.end());
}

class Zoom : public ::testing::Test {
 protected:
  void SetUp() override {
    t.traceTimeCode = 20;
    for (int i = 0; i < kSamples; ++i) t.captureWords[400 + i] = static_cast<int16_t>(i * 10);
    decodeCapture(t);  // current up to 1943 mA: full scale 2500, division 500
    zoom.reset(t);
  }
  TraceState t;
  TraceZoom zoom;
};

TEST_F(Zoom, LevelZeroComesFromTheChannelScales) {
  const ZoomLevel& l = zoom.current(t);
  EXPECT_EQ(l.left, 0);
  EXPECT_EQ(l.width, 199);
  EXPECT_EQ(l.timeDivision, 200);
  EXPECT_EQ(l.channel[kCurrent].fullScale, 2500);
  EXPECT_DOUBLE_EQ(zoom.window(t).width, 200.4);
}

// 40 samples of 10 ms are 400 ms, so each of the ten divisions takes 40 ms and the labels start at
// 50 x 10 = 500 ms.
TEST_F(Zoom, DragOverSamples50To90AtCode20) {
  zoom.release(t, {50, 400}, {90, 0}, 0);
  ASSERT_EQ(zoom.level(), 1);
  const ZoomLevel& l = zoom.current(t);
  EXPECT_EQ(l.left, 50);
  EXPECT_EQ(l.width, 40);
  EXPECT_EQ(l.timeDivision, 40);
  EXPECT_EQ(list(zoom.labels(t, kPosErr).time).join(' '),
            "500 540 580 620 660 700 740 780 820 860 900");
}

TEST_F(Zoom, VerticalZoomKeepsPlotUnitsAndScalesEveryChannel) {
  // Top half of the view: 400 .. 0 plot units, so the current division halves to 250 mA.
  zoom.release(t, {10, 400}, {60, 0}, 0);
  const ZoomLevel& l = zoom.current(t);
  EXPECT_EQ(l.top, 400);
  EXPECT_EQ(l.height, -400);
  EXPECT_EQ(l.channel[kCurrent].division, 250);
  // At this level fullScale is the value at the top edge, 400 / 0.16 = 2500 mA. Ten divisions of
  // 250 mA down from it end at 0, the lowest label.
  EXPECT_EQ(l.channel[kCurrent].fullScale, 2500);
  EXPECT_FLOAT_EQ(l.channel[kCurrent].factor, 0.16f);
  EXPECT_FLOAT_EQ(l.channel[kVelocity].division, t.scale[kVelocity].division / 2);
  const AxisTexts a = zoom.labels(t, kPosErr);
  EXPECT_EQ(a.current[10], "2.500");
  EXPECT_EQ(a.current[9], "2.250");
  EXPECT_EQ(a.current[0], "0.000");
  EXPECT_EQ(a.velocity[10], "10");  // "#0" at level 1
}

TEST_F(Zoom, DeeperLevelsShowMoreDecimals) {
  zoom.release(t, {0, 400}, {100, 0}, 0);
  zoom.release(t, {0, 400}, {50, 200}, 0);
  zoom.release(t, {0, 400}, {25, 300}, 0);
  ASSERT_EQ(zoom.level(), 3);
  const AxisTexts a = zoom.labels(t, kPosErr);
  // The section after the point holds the decimals, so its size is their number.
  EXPECT_EQ(a.current[10].section('.', 1).size(), 5);
  EXPECT_EQ(a.velocity[10].section('.', 1).size(), 2);
}

// A drag that counts as a click steps back one level, so the view has to be zoomed in again before
// the second small drag.
TEST_F(Zoom, SmallDragsCountAsClicks) {
  // Level 1 shows samples 10..40 and 300 .. -20 plot units.
  zoom.release(t, {10, 300}, {40, 0}, 0);
  ASSERT_EQ(zoom.level(), 1);
  zoom.release(t, {20, 200}, {24, 0}, 0);  // 4 samples wide
  EXPECT_EQ(zoom.level(), 0);
  zoom.release(t, {10, 300}, {40, 0}, 0);
  zoom.release(t, {20, 100}, {35, 100.004}, 0);  // too flat
  EXPECT_EQ(zoom.level(), 0);
  zoom.release(t, {60, 100}, {60, 100}, 0);  // a click at level 0 stays there
  EXPECT_EQ(zoom.level(), 0);
}

TEST_F(Zoom, ClickAtLevelThreeGoesBackToTwo) {
  for (int i = 0; i < 3; ++i) zoom.release(t, {0, 400}, {100, 0}, 0);
  ASSERT_EQ(zoom.level(), 3);
  zoom.release(t, {5, 5}, {5, 5}, 0);
  EXPECT_EQ(zoom.level(), 2);
}

TEST_F(Zoom, LevelFourteenReturnsToThirteen) {
  // The bound of 20 ends the loop even if a drag fails to add a level; the ASSERT below then
  // reports it.
  for (int i = 0; i < 20 && zoom.level() < TraceZoom::kDeepest; ++i)
    zoom.release(t, {0, 400}, {100, 0}, 0);
  ASSERT_EQ(zoom.level(), 14);
  zoom.release(t, {0, 400}, {100, 0}, 0);
  EXPECT_EQ(zoom.level(), 13);
}

TEST_F(Zoom, SelectingTheWholeViewAgainKeepsItsTimeDivision) {
  // At 1200 ms, 33 samples take a 20 ms division, so r = 33 / 20 = 1.65 at level 1: a drag over
  // those same 33 samples meets r exactly and must keep 20 ms, not widen to 30 ms.
  t.traceTimeCode = 12;
  // Level 0 has to be taken again after the time code changes. 33 samples of 6 ms are 198 ms, or
  // 19.8 ms a division, which is tidied to 20.
  zoom.reset(t);
  zoom.release(t, {0, 400}, {33, 0}, 0);
  ASSERT_EQ(zoom.current(t).width, 33);
  ASSERT_EQ(zoom.current(t).timeDivision, 20);
  zoom.release(t, {0, 400}, {33, 200}, 0);
  ASSERT_EQ(zoom.level(), 2);
  EXPECT_EQ(zoom.current(t).timeDivision, 20);
  EXPECT_EQ(zoom.current(t).width, 33);
}

TEST_F(Zoom, DragPastTheLastSampleKeepsTheTimeWindowButZoomsVertically) {
  // 150 .. 195 is 45 samples: the tidy division makes it 50 wide, which would end at 200.
  zoom.release(t, {150, 400}, {195, 0}, 0);
  ASSERT_EQ(zoom.level(), 1);
  const ZoomLevel& l = zoom.current(t);
  EXPECT_EQ(l.left, 0);
  EXPECT_EQ(l.width, 199);
  EXPECT_EQ(l.timeDivision, 200);
  EXPECT_EQ(l.height, -400);
}

TEST_F(Zoom, EndPointIsClampedToTheView) {
  // -900 is held to the bottom edge at -400, so the height measured from 400 is -800.
  zoom.release(t, {150, 400}, {400, -900}, 0);  // dragged out of the plot
  const ZoomLevel& l = zoom.current(t);
  EXPECT_EQ(zoom.level(), 1);
  EXPECT_EQ(l.height, -800);
}

TEST_F(Zoom, PlotArraysFollowTheLevel) {
  zoom.release(t, {0, 400}, {100, 0}, 0);
  const float f = zoom.current(t).channel[kCurrent].factor;
  EXPECT_FLOAT_EQ(t.plot[kCurrent][100], t.currentMa[100] * f);
}

// Among the curves shown the largest full scale wins. Error and reference tie at 100, and the
// error is taken, with a caption that starts with a space.
TEST(PositionAxis, FollowsTheCurveWithTheLargestFullScale) {
  TraceState t;
  t.scale[kPosErr].fullScale = 100;
  t.scale[kPosBak].fullScale = 50000;
  t.scale[kPosRef].fullScale = 100;
  struct Case {
    bool err, bak, ref;
    int selector;
    const char* caption;
  };
  const Case cases[] = {{true, false, false, 0, "P_Err(P)"}, {false, true, false, 1, "P_Bak(P)"},
                        {false, false, true, 2, "P_Ref(P)"}, {true, true, false, 1, "P_Bak(P)"},
                        {false, true, true, 1, "P_Bak(P)"},  {true, false, true, 0, " P_Err(P)"},
                        {true, true, true, 1, "P_Bak(P)"}};
  for (const Case& c : cases) {
    auto axis = choosePositionAxis(c.err, c.bak, c.ref, t);
    ASSERT_TRUE(axis);
    EXPECT_EQ(axis->selector, c.selector);
    EXPECT_EQ(axis->caption, c.caption);
  }
  // With no position curve shown there is no axis to choose, and the result is empty.
  EXPECT_FALSE(choosePositionAxis(false, false, false, t));
  t.scale[kPosRef].fullScale = 200;
  EXPECT_EQ(choose_label(20, t).caption, "P_Ref(P)");
  EXPECT_EQ(choose_label(210, t).selector, 1);
}

TEST(Readout, ValuesUnderThePointer) {
  ZoomLevel l;
  l.channel[kCurrent].factor = 0.2f;
  l.channel[kVelocity].factor = 0.05f;
  l.channel[kPosRef].factor = 0;  // counts as 1
  // Each value is the pointer's height divided by the factor: 100 / 0.2 = 500 mA, shown as 0.5000,
  // and 100 / 0.05 = 2000 rpm. Selector 2 reads the reference, and sample 50 at 10 ms each gives
  // 500.0 ms.
  const CursorReadout r = cursorReadout(l, 2, 20, {50, 100});
  EXPECT_EQ(r.current, "Current:0.5000");
  EXPECT_EQ(r.velocity, "Velocity:2000.000");
  EXPECT_EQ(r.position, "P_Ref:100.000");
  EXPECT_EQ(r.time, "Time:500.0");
}

}  // namespace
}  // namespace kestrune
