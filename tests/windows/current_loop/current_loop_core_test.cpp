// The Current Loop window's windowless part: the input check, the values written to the drive,
// the recorded samples in amperes, the view stack and one painted frame.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>

#include "plot/plot_painter.h"
#include "windows/current_loop/current_loop_figures.h"
#include "windows/current_loop/current_loop_inputs.h"
#include "windows/current_loop/current_loop_painter.h"
#include "windows/current_loop/current_loop_zoom.h"

namespace kestrune {
namespace {

struct RefusalCase {
  CurrentLoopTexts texts;
  CurrentLoopBox box;
  const char* text;
  const char* title;
  const char* replacement;
};

TEST(CurrentLoopInputs, FirstBadBoxIsRefusedWithItsMessageAndReplacement) {
  const RefusalCase cases[] = {
      {{"0", "10", "0.5"},
       CurrentLoopBox::Kp,
       "Kp value should be 1-65535",
       "Invalid Kp Value",
       "1"},
      {{"abc", "10", "0.5"},
       CurrentLoopBox::Kp,
       "Kp value should be 1-65535",
       "Invalid Kp Value",
       "1"},
      {{"-5", "10", "0.5"},
       CurrentLoopBox::Kp,
       "Kp value should be 1-65535",
       "Invalid Kp Value",
       "1"},
      {{"70000", "10", "0.5"},
       CurrentLoopBox::Kp,
       "Kp value should be 1-65535",
       "Invalid Kp Value",
       "65535"},
      // A digit run beyond a single is infinity, which is above the range.
      {{QString(50, '9'), "10", "0.5"},
       CurrentLoopBox::Kp,
       "Kp value should be 1-65535",
       "Invalid Kp Value",
       "65535"},
      // Above 0, but the word written would be 0.
      {{"0.4", "10", "0.5"},
       CurrentLoopBox::Kp,
       "Kp value should be 1-65535",
       "Invalid Kp Value",
       "1"},
      {{"100", "10", "0.0001"},
       CurrentLoopBox::TestCurrent,
       "Test current value should be 1-5 A",
       "Invalid Test Current Value",
       "0.5"},
      // Kp is checked first: Ki and the test current are bad as well.
      {{"0", "-1", "9"}, CurrentLoopBox::Kp, "Kp value should be 1-65535", "Invalid Kp Value", "1"},
      {{"100", "-1", "0.5"},
       CurrentLoopBox::Ki,
       "Ki value should be 1-32767",
       "Invalid Ki Value",
       "1"},
      {{"100", "32768", "0.5"},
       CurrentLoopBox::Ki,
       "Ki value should be 1-32767",
       "Invalid Ki Value",
       "32767"},
      {{"100", "10", "5.1"},
       CurrentLoopBox::TestCurrent,
       "Test current value should be 1-5 A",
       "Invalid Test Current Value",
       "5"},
      {{"100", "10", "0"},
       CurrentLoopBox::TestCurrent,
       "Test current value should be 1-5 A",
       "Invalid Test Current Value",
       "0.5"},
      {{"100", "10", "x"},
       CurrentLoopBox::TestCurrent,
       "Test current value should be 1-5 A",
       "Invalid Test Current Value",
       "0.5"},
      {{"100", "10", "-2"},
       CurrentLoopBox::TestCurrent,
       "Test current value should be 1-5 A",
       "Invalid Test Current Value",
       "0.5"},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE((c.texts.kp + "/" + c.texts.ki + "/" + c.texts.testCurrent).toStdString());
    const auto r = checkCurrentLoopInputs(c.texts);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->box, c.box);
    EXPECT_EQ(r->message.text, c.text);
    EXPECT_EQ(r->message.title, c.title);
    EXPECT_EQ(r->message.icon, MessageIcon::Error);
    EXPECT_EQ(r->replacement, c.replacement);
  }
}

TEST(CurrentLoopInputs, EdgesOfTheRangesAreAccepted) {
  const CurrentLoopTexts accepted[] = {
      {"1", "0", "0.5"},       {"65535", "32767", "5"}, {" 12abc", "7", "1"},
      {"0.51", "0", "0.0005"}, {"1200", "0.5", "2,5"},  // "2,5" reads as 2 in the C locale
  };
  for (const CurrentLoopTexts& t : accepted) {
    SCOPED_TRACE((t.kp + "/" + t.ki + "/" + t.testCurrent).toStdString());
    EXPECT_FALSE(checkCurrentLoopInputs(t).has_value());
  }
  const CurrentLoopValues v = currentLoopValues({" 12abc", "7", "2,5"});
  EXPECT_EQ(v.kp, 12);
  EXPECT_EQ(v.ki, 7);
  EXPECT_EQ(v.testCurrent, 2);
  EXPECT_EQ(currentLoopValues({"1", "2", "2,5"}, ',').testCurrent, 2.5f);
}

TEST(CurrentLoopInputs, TestCurrentTravelsIn1024thsOfAnAmpere) {
  EXPECT_EQ(testCurrentWord(0.5f), 512);
  EXPECT_EQ(testCurrentWord(1), 1024);
  EXPECT_EQ(testCurrentWord(5), 5120);
  EXPECT_FLOAT_EQ(testCurrentWord(0.001f), 1.024f);  // the request rounds it to 1
}

TEST(CurrentLoopInputs, FullScaleIsThreeTimesTheTestCurrent) {
  EXPECT_EQ(stepFullScale(1), 3);
  EXPECT_EQ(stepFullScale(0.5f), 1.5f);
  EXPECT_EQ(stepFullScale(0), 0.2f);
}

TEST(CurrentLoopInputs, SamplesAreSignedWordsOf1024thsOfAnAmpere) {
  StepRawBuffer raw{};
  raw[0] = static_cast<int16_t>(uint16_t(65535));
  raw[1] = 1024;
  raw[2] = -512;
  raw[199] = 32767;
  raw[200] = 1000;  // beyond the 200 samples
  const StepResponse r = stepResponseFromRaw(raw);
  EXPECT_FLOAT_EQ(r[0], -1.0f / 1024);
  EXPECT_EQ(r[1], 1);
  EXPECT_EQ(r[2], -0.5f);
  EXPECT_FLOAT_EQ(r[199], 32767.0f / 1024);
  EXPECT_EQ(stepBlockStart(0), 256);
  EXPECT_EQ(stepBlockStart(3), 406);
  EXPECT_EQ(stepRawIndex(406, 49), 199);
}

class StepZoom : public ::testing::Test {
 protected:
  void SetUp() override { zoom.reset(3); }  // a Test at 1 A
  void drag(PlotPoint from, PlotPoint to) {
    zoom.leftDown(from);
    zoom.moved(to, Qt::LeftButton);
    zoom.leftUp(to);
  }
  StepResponseZoom zoom;
};

TEST_F(StepZoom, FirstViewIsTheWholeResponse) {
  EXPECT_EQ(zoom.level(), 0);
  EXPECT_EQ(zoom.current(), (StepView{0, 199, 3, -6}));
  const PlotWindow w = zoom.window();
  EXPECT_EQ(w.left, 0);
  EXPECT_EQ(w.width, 199);
  EXPECT_EQ(w.top, 3);
  EXPECT_EQ(w.height, -6);
  const StepViewTexts t = stepViewTexts(zoom.current());
  EXPECT_EQ(t.height, "6.00");
  EXPECT_EQ(t.width, "199");
}

TEST_F(StepZoom, DragZoomsIntoTheRectangleWhicheverWayItGoes) {
  drag({60.4, 0.5}, {20.2, 1.25});
  EXPECT_EQ(zoom.level(), 1);
  EXPECT_EQ(zoom.current(), (StepView{20, 40, 1.25f, -0.75f}));
  EXPECT_EQ(zoom.view(0), (StepView{0, 199, 3, -6}));
  // Ties of the rounding go to the even neighbour.
  drag({22.5, 1.2}, {30.5, 0.6});
  EXPECT_EQ(zoom.current().left, 22);
  EXPECT_EQ(zoom.current().width, 8);
  EXPECT_EQ(stepViewTexts(zoom.current()).height, "0.60");
}

TEST_F(StepZoom, ReleaseOutsideTheViewIsClampedToIt) {
  drag({150, 2}, {400, -10});
  EXPECT_EQ(zoom.current(), (StepView{150, 49, 2, -5}));
}

TEST_F(StepZoom, NarrowOrFlatDragStepsBackInsteadOfZooming) {
  drag({10, 0}, {14.9, 2});  // narrower than 5 samples: at view 0 nothing changes
  EXPECT_EQ(zoom.level(), 0);
  EXPECT_EQ(zoom.current(), (StepView{0, 199, 3, -6}));
  drag({10, 0}, {100, 2});
  drag({20, 1}, {60, 0.5});
  ASSERT_EQ(zoom.level(), 2);
  drag({30, 0.6}, {34, 0.9});  // narrow
  EXPECT_EQ(zoom.level(), 1);
  drag({30, 0.6}, {80, 0.604});  // flat
  EXPECT_EQ(zoom.level(), 0);
  drag({30, 0.6}, {80, 0.605});  // exactly at both limits: a zoom
  EXPECT_EQ(zoom.level(), 1);
}

TEST_F(StepZoom, FourteenLevelsDeepAReleaseStepsBack) {
  for (int i = 1; i <= 14; ++i) {
    const StepView& v = zoom.current();
    drag({double(v.left), v.top}, {v.left + v.width * 0.9, v.top + v.height * 0.9});
    ASSERT_EQ(zoom.level(), i);
  }
  const StepView deepest = zoom.current();
  drag({double(deepest.left), deepest.top}, {deepest.left + 100.0, deepest.top - 1.0});
  EXPECT_EQ(zoom.level(), 13);
  zoom.leftUp({0, 0});  // a click at level 13
  EXPECT_EQ(zoom.level(), 12);
}

TEST_F(StepZoom, RightButtonReturnsToTheWholeResponse) {
  drag({10, 0}, {100, 2});
  drag({20, 1}, {60, 0.5});
  zoom.rightDown();
  EXPECT_EQ(zoom.level(), 0);
  EXPECT_EQ(zoom.current(), (StepView{0, 199, 3, -6}));
}

TEST_F(StepZoom, DraggingMarkFollowsTheLeftButton) {
  zoom.leftDown({10, 1});
  EXPECT_FALSE(zoom.dragging());
  zoom.moved({40, -1}, Qt::LeftButton);
  EXPECT_TRUE(zoom.dragging());
  EXPECT_EQ(zoom.dragEnd().x, 40);
  zoom.moved({50, -1}, Qt::RightButton);  // another button held: the mark stays
  EXPECT_TRUE(zoom.dragging());
  EXPECT_EQ(zoom.dragEnd().x, 40);
  zoom.moved({50, -1}, Qt::NoButton);
  EXPECT_FALSE(zoom.dragging());
}

TEST_F(StepZoom, BeforeAnyTestTheEmptyStackIgnoresDrags) {
  StepResponseZoom fresh;
  fresh.leftDown({0, 0});
  fresh.leftUp({100, 5});
  EXPECT_EQ(fresh.level(), 0);
  EXPECT_EQ(fresh.current(), StepView{});
}

// Painting: the response, the zero line and the test-current line land where the view puts them.
class StepPainting : public ::testing::Test {
 protected:
  StepPainting() : image(QSize(533, 360), QImage::Format_RGB32) {
    for (int k = 0; k < kStepSamples; ++k) response[k] = k < 10 ? 0.0f : 1.0f;
    plot.response = &response;
    plot.view = {0, 199, 3, -6};
    plot.testCurrent = 0.5f;
  }
  int count(QColor colour) const {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) n += image.pixelColor(x, y) == colour;
    return n;
  }
  int rowOf(double amperes) const {
    const PlotWindow w{0, 199, 3, -6};
    return int(std::floor(toPixels(w, image.size(), {100, amperes}).y()));
  }
  QImage image;
  StepResponse response{};
  StepPlot plot;
};

TEST_F(StepPainting, ResponseZeroAndTestCurrentLines) {
  paintStepResponse(image, plot);
  // The zero line covers the response's first ten samples; the response sits at 1 A.
  EXPECT_EQ(image.pixelColor(300, rowOf(0)), kZeroLineColour);
  EXPECT_EQ(image.pixelColor(300, rowOf(0.5)), kTestCurrentLineColour);
  EXPECT_EQ(image.pixelColor(300, rowOf(1)), kStepResponseColour);
  EXPECT_EQ(image.pixelColor(0, 0), kPlotFrame);
  EXPECT_EQ(image.pixelColor(5, 5), kPlotBackground);
  EXPECT_EQ(count(kStepReferenceColour), 0);
}

TEST_F(StepPainting, SecondFrameDrawsTheResponseTwiceAsWide) {
  paintStepResponse(image, plot);
  const int thin = count(kStepResponseColour);
  plot.lineWidth = 2;
  paintStepResponse(image, plot);
  EXPECT_GT(count(kStepResponseColour), thin * 3 / 2);
  EXPECT_EQ(image.pixelColor(0, 0), kPlotFrame);  // never over the frame
}

TEST_F(StepPainting, BackgroundOnlyBeforeTheFirstTestAndAReferenceWhenKept) {
  plot.response = nullptr;
  paintStepResponse(image, plot);
  EXPECT_EQ(count(kStepResponseColour), 0);
  EXPECT_EQ(count(kZeroLineColour), 0);
  StepResponse earlier{};
  earlier.fill(2);
  plot.response = &response;
  plot.reference = &earlier;
  paintStepResponse(image, plot);
  EXPECT_EQ(image.pixelColor(300, rowOf(2)), kStepReferenceColour);
}

TEST_F(StepPainting, ViewRoundedPastTheLastSampleStopsThere) {
  // 11.5 -> 12 and 187.5 -> 188 make a view that ends at sample 200.
  plot.view = {12, 188, 1.5f, -2};
  paintStepResponse(image, plot);
  EXPECT_GT(count(kStepResponseColour), 0);
}

TEST(StepFiguresLine, SamplesAndMillisecondsOfEachFigure) {
  StepFigures f;
  f.riseSamples = 21.97;
  f.overshootPercent = 4.25;
  f.settlingSamples = 40;
  EXPECT_EQ(stepFiguresLine(f, 0.05),
            "Rise 10-90 %: 22.0 samples (1.10 ms)   Overshoot: 4.3 %   "
            "Settling 2 %: 40 samples (2.00 ms)");
  f.settlingSamples.reset();
  f.riseSamples.reset();
  EXPECT_EQ(stepFiguresLine(f, 0.05, ','),
            "Rise 10-90 %: not within the recording   Overshoot: 4,3 %   "
            "Settling 2 %: not within the recording");
  EXPECT_EQ(stepFiguresLine(std::nullopt, 0.05), "No step in the response");
}

}  // namespace
}  // namespace kestrune
