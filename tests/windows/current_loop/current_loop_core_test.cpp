// The Current Loop window's windowless part: the input check, the values written to the drive,
// the recorded samples in amperes, the view stack and one painted frame.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <functional>

#include "plot/plot_painter.h"
#include "windows/current_loop/current_loop_axes.h"
#include "windows/current_loop/current_loop_figures.h"
#include "windows/current_loop/current_loop_inputs.h"
#include "windows/current_loop/current_loop_painter.h"
#include "windows/current_loop/current_loop_zoom.h"

namespace kestrune {
namespace {

// One refused input: the three texts as typed, then the single box, message and replacement the
// check must answer with. Two bad boxes still give one refusal, so a row names one box only.
struct RefusalCase {
  CurrentLoopTexts texts;
  CurrentLoopBox box;
  const char* text;
  const char* title;
  // Chosen by the side on which the value fell out: a Kp of "70000" gives "65535", "-5" gives "1".
  // Text without a number counts as the low side, so "abc" gives "1" as well.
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
    // The rows share the same assertions, so the trace carries the three texts to tell which row
    // failed.
    SCOPED_TRACE((c.texts.kp + "/" + c.texts.ki + "/" + c.texts.testCurrent).toStdString());
    const auto r = checkCurrentLoopInputs(c.texts);
    // Fatal, because the lines below dereference r and an empty optional has nothing to read.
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
  // The conversion must read a text just as the check did: leading blanks are skipped and reading
  // stops at the first character that cannot belong to the number, so " 12abc" is 12.
  const CurrentLoopValues v = currentLoopValues({" 12abc", "7", "2,5"});
  EXPECT_EQ(v.kp, 12);
  EXPECT_EQ(v.ki, 7);
  EXPECT_EQ(v.testCurrent, 2);
  // With ',' passed as the separator the same text is read to its end and gives 2.5; without it,
  // reading stops at the comma and leaves 2.
  EXPECT_EQ(currentLoopValues({"1", "2", "2,5"}, ',').testCurrent, 2.5f);
}

TEST(CurrentLoopInputs, TestCurrentTravelsIn1024thsOfAnAmpere) {
  EXPECT_EQ(testCurrentWord(0.5f), 512);
  EXPECT_EQ(testCurrentWord(1), 1024);
  EXPECT_EQ(testCurrentWord(5), 5120);
  // The function only scales: 0.001 * 1024 = 1.024 comes back with its fraction, so a caller that
  // needs a whole word has to round it.
  EXPECT_FLOAT_EQ(testCurrentWord(0.001f), 1.024f);  // the request rounds it to 1
}

TEST(CurrentLoopInputs, FullScaleIsThreeTimesTheTestCurrent) {
  EXPECT_EQ(stepFullScale(1), 3);
  EXPECT_EQ(stepFullScale(0.5f), 1.5f);
  // Three times 0 would give a view without any height, so a test current of 0 falls back to a
  // full scale of 0.2 A.
  EXPECT_EQ(stepFullScale(0), 0.2f);
}

TEST(CurrentLoopInputs, SamplesAreSignedWordsOf1024thsOfAnAmpere) {
  StepRawBuffer raw{};
  // The word 65535 is -1 when taken as signed, hence -1/1024 A below; read as unsigned it would be
  // almost 64 A.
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
  // The samples are read in blocks of 50 registers from 256 on, so block 3 starts at 256 + 3 * 50
  // = 406, and its last word, offset 49, is sample 150 + 49 = 199.
  EXPECT_EQ(stepBlockStart(0), 256);
  EXPECT_EQ(stepBlockStart(3), 406);
  EXPECT_EQ(stepRawIndex(406, 49), 199);
}

class StepZoom : public ::testing::Test {
 protected:
  // The argument is the full scale, three times the test current. It becomes the top of view 0,
  // and the view reaches as far below zero: top 3, height -6, bottom -3.
  void SetUp() override { zoom.reset(3); }  // a Test at 1 A
  // Press, move and release as the plot delivers them. The move only sets the dragging mark; it is
  // the release that zooms or steps back, judged by the distance from the press.
  void drag(PlotPoint from, PlotPoint to) {
    zoom.leftDown(from);
    zoom.moved(to, Qt::LeftButton);
    zoom.leftUp(to);
  }
  StepResponseZoom zoom;
};

TEST_F(StepZoom, FirstViewIsTheWholeResponse) {
  EXPECT_EQ(zoom.level(), 0);
  // The fields are left, width, top and height. The height is negative because amperes fall from
  // the top of the view to its bottom.
  EXPECT_EQ(zoom.current(), (StepView{0, 199, 3, -6}));
  const PlotWindow w = zoom.window();
  EXPECT_EQ(w.left, 0);
  EXPECT_EQ(w.width, 199);
  EXPECT_EQ(w.top, 3);
  EXPECT_EQ(w.height, -6);
  const StepViewTexts t = stepViewTexts(zoom.current());
  // The text shows the height without its sign, with two decimals.
  EXPECT_EQ(t.height, "6.00");
  EXPECT_EQ(t.width, "199");
}

TEST_F(StepZoom, DragZoomsIntoTheRectangleWhicheverWayItGoes) {
  // Dragged from right to left and upwards. The smaller sample becomes the left edge, 20.2 -> 20,
  // and the larger current the top, 1.25. The width is 40 samples and the height 0.5 - 1.25 =
  // -0.75; currents are not rounded.
  drag({60.4, 0.5}, {20.2, 1.25});
  EXPECT_EQ(zoom.level(), 1);
  EXPECT_EQ(zoom.current(), (StepView{20, 40, 1.25f, -0.75f}));
  // Zooming adds a view and leaves the ones below it untouched, which is what stepping back relies
  // on.
  EXPECT_EQ(zoom.view(0), (StepView{0, 199, 3, -6}));
  // Ties of the rounding go to the even neighbour.
  drag({22.5, 1.2}, {30.5, 0.6});
  // Here 22.5 goes to 22, not 23, and the width is 30 - 22 = 8.
  EXPECT_EQ(zoom.current().left, 22);
  EXPECT_EQ(zoom.current().width, 8);
  EXPECT_EQ(stepViewTexts(zoom.current()).height, "0.60");
}

TEST_F(StepZoom, ReleaseOutsideTheViewIsClampedToIt) {
  drag({150, 2}, {400, -10});
  // The release is pulled to sample 199 and -3 A before the view is made: width 199 - 150 = 49,
  // height -3 - 2 = -5.
  EXPECT_EQ(zoom.current(), (StepView{150, 49, 2, -5}));
}

TEST_F(StepZoom, NarrowOrFlatDragStepsBackInsteadOfZooming) {
  drag({10, 0}, {14.9, 2});  // narrower than 5 samples: at view 0 nothing changes
  EXPECT_EQ(zoom.level(), 0);
  EXPECT_EQ(zoom.current(), (StepView{0, 199, 3, -6}));
  drag({10, 0}, {100, 2});
  drag({20, 1}, {60, 0.5});
  // Fatal, because the steps back that follow are counted from level 2.
  ASSERT_EQ(zoom.level(), 2);
  drag({30, 0.6}, {34, 0.9});  // narrow
  EXPECT_EQ(zoom.level(), 1);
  // Wide enough at 50 samples, but only 0.004 A high. Either side being too small is enough to
  // make the release a step back.
  drag({30, 0.6}, {80, 0.604});  // flat
  EXPECT_EQ(zoom.level(), 0);
  // 0.005 A is the least height that still zooms, so the comparison must let the limit itself
  // through.
  drag({30, 0.6}, {80, 0.605});  // exactly at both limits: a zoom
  EXPECT_EQ(zoom.level(), 1);
}

TEST_F(StepZoom, FourteenLevelsDeepAReleaseStepsBack) {
  for (int i = 1; i <= 14; ++i) {
    const StepView& v = zoom.current();
    // Nine tenths of each side keeps all fourteen drags clear of the narrow and flat limits: the
    // last view is still about 45 samples wide and 1.4 A high. The left edge stays at 0
    // throughout.
    drag({double(v.left), v.top}, {v.left + v.width * 0.9, v.top + v.height * 0.9});
    ASSERT_EQ(zoom.level(), i);
  }
  const StepView deepest = zoom.current();
  // Large enough to be a zoom at any lower level. With views 0 to 14 in use there is no room for
  // another, so the release goes back one level instead.
  drag({double(deepest.left), deepest.top}, {deepest.left + 100.0, deepest.top - 1.0});
  EXPECT_EQ(zoom.level(), 13);
  // No new press comes first; a release that spans no samples counts as a click.
  zoom.leftUp({0, 0});  // a click at level 13
  EXPECT_EQ(zoom.level(), 12);
}

TEST_F(StepZoom, RightButtonReturnsToTheWholeResponse) {
  drag({10, 0}, {100, 2});
  drag({20, 1}, {60, 0.5});
  // Goes from level 2 to 0 at once, unlike a click, which takes back one level.
  zoom.rightDown();
  EXPECT_EQ(zoom.level(), 0);
  EXPECT_EQ(zoom.current(), (StepView{0, 199, 3, -6}));
}

TEST_F(StepZoom, DraggingMarkFollowsTheLeftButton) {
  zoom.leftDown({10, 1});
  // A press alone is not yet a drag, so a plain click never sets the mark.
  EXPECT_FALSE(zoom.dragging());
  zoom.moved({40, -1}, Qt::LeftButton);
  EXPECT_TRUE(zoom.dragging());
  EXPECT_EQ(zoom.dragEnd().x, 40);
  zoom.moved({50, -1}, Qt::RightButton);  // another button held: the mark stays
  EXPECT_TRUE(zoom.dragging());
  EXPECT_EQ(zoom.dragEnd().x, 40);
  // A move with no button held ends the drag, so the mark does not linger when the release itself
  // was never reported.
  zoom.moved({50, -1}, Qt::NoButton);
  EXPECT_FALSE(zoom.dragging());
}

TEST_F(StepZoom, BeforeAnyTestTheEmptyStackIgnoresDrags) {
  // Made without reset(), so it holds no view at all. The drag below is 100 samples by 5 A, which
  // would zoom if there were a view to zoom into.
  StepResponseZoom fresh;
  fresh.leftDown({0, 0});
  fresh.leftUp({100, 5});
  EXPECT_EQ(fresh.level(), 0);
  EXPECT_EQ(fresh.current(), StepView{});
}

// Painting: the response, the zero line and the test-current line land where the view puts them
// on the light screen, inside the margin that carries the scales.
class StepPainting : public ::testing::Test {
 protected:
  // The response is 0 A for ten samples and 1 A after that. The full scale of 3 A does not follow
  // from the 0.5 A test current; it is set so that the zero line, the test-current line and the
  // response lie well apart. The plot holds a pointer to the fixture's response, which must
  // outlive every painting.
  StepPainting() : image(QSize(533, 360), QImage::Format_RGB32) {
    for (int k = 0; k < kStepSamples; ++k) response[k] = k < 10 ? 0.0f : 1.0f;
    plot.response = &response;
    plot.view = {0, 199, 3, -6};
    plot.testCurrent = 0.5f;
  }
  int count(QColor colour, QRect in = {}) const {
    // A default QRect stands for the whole image. QRect's right() and bottom() are the last column
    // and row inside it, so the loops run up to and including them.
    if (in.isNull()) in = image.rect();
    int n = 0;
    for (int y = in.top(); y <= in.bottom(); ++y)
      for (int x = in.left(); x <= in.right(); ++x) n += image.pixelColor(x, y) == colour;
    return n;
  }
  // Pixels darker than the screen and the margin: the scales' text and tick marks.
  int dark(QRect in) const {
    int n = 0;
    for (int y = in.top(); y <= in.bottom(); ++y)
      for (int x = in.left(); x <= in.right(); ++x) n += image.pixelColor(x, y).lightness() < 128;
    return n;
  }
  // The pixel that contains a point of the plot, found through the view in force at the time of
  // the call. A test that changes plot.view must do so before asking.
  QPoint at(double sample, double amperes) const {
    const QPointF p = stepToPixels(plot.view, image.size(), {sample, amperes});
    return {int(std::floor(p.x())), int(std::floor(p.y()))};
  }
  QColor pixel(double sample, double amperes) const {
    return image.pixelColor(at(sample, amperes));
  }
  QImage image;
  StepResponse response{};
  StepPlot plot;
};

TEST_F(StepPainting, ResponseZeroAndTestCurrentLines) {
  paintStepResponse(image, plot);
  const QRect screen = stepScreen(image.size());
  // The zero line covers the response's first ten samples; the response sits at 1 A, with its
  // dark edge above and below it.
  EXPECT_EQ(pixel(125, 0), kZeroLineColour);
  EXPECT_EQ(pixel(125, 0.5), kTestCurrentLineColour);
  EXPECT_EQ(pixel(125, 1), kStepResponseColour);
  // Image rows grow downwards, so -1 is the row above the curve.
  EXPECT_EQ(image.pixelColor(at(125, 1) + QPoint(0, -1)), kStepResponseEdgeColour);
  EXPECT_EQ(image.pixelColor(at(125, 1) + QPoint(0, 1)), kStepResponseEdgeColour);
  EXPECT_EQ(image.pixelColor(screen.topLeft()), kStepFrameColour);
  EXPECT_EQ(image.pixelColor(screen.bottomRight()), kStepFrameColour);
  EXPECT_EQ(pixel(110, 2.3), kStepScreenColour);
  // No run is kept in this plot, so its colour must appear nowhere.
  EXPECT_EQ(count(kStepReferenceColour), 0);
}

TEST_F(StepPainting, TheScreenSitsInsideTheMarginOfTheScales) {
  const QRect screen = stepScreen(image.size());
  EXPECT_TRUE(image.rect().contains(screen));
  EXPECT_GT(screen.left(), 20);
  EXPECT_GT(image.height() - screen.bottom(), 20);
  // The view's corners are the screen's; a pixel in the margin counts at the nearest edge.
  EXPECT_EQ(at(0, 3), screen.topLeft());
  // The image's own corner lies in the margin above and left of the screen, so it is taken as
  // sample 0 at the top, 3 A.
  const PlotPoint corner = stepFromPixels(plot.view, image.size(), {0, 0});
  EXPECT_DOUBLE_EQ(corner.x, 0);
  EXPECT_DOUBLE_EQ(corner.y, 3);
  // Row 359 is the last of 360 and lies below the screen, which gives the bottom of the view: 3 -
  // 6 = -3 A.
  const PlotPoint below = stepFromPixels(plot.view, image.size(), {300, 359});
  EXPECT_DOUBLE_EQ(below.y, -3);
  const PlotPoint middle =
      stepFromPixels(plot.view, image.size(), stepToPixels(plot.view, image.size(), {80, 1.5}));
  // The way to pixels and back passes through floating-point scaling, so the result is compared
  // with a tolerance.
  EXPECT_NEAR(middle.x, 80, 1e-9);
  EXPECT_NEAR(middle.y, 1.5, 1e-9);
}

TEST_F(StepPainting, ScalesAreDrawnInTheMarginAndFollowTheView) {
  const QRect screen = stepScreen(image.size());
  // Ends at column screen.left() - 2, one short of the column beside the screen, and still takes
  // in the column where the tick marks are looked up below.
  const QRect left(0, 0, screen.left() - 1, screen.bottom());
  const QRect bottom(0, screen.bottom() + 1, image.width(), image.height() - screen.bottom() - 1);
  // Without a response the scales are left out too, so a dark pixel counted later can only come
  // from them.
  plot.response = nullptr;
  paintStepResponse(image, plot);
  EXPECT_EQ(dark(left), 0);
  EXPECT_EQ(dark(bottom), 0);
  plot.response = &response;
  for (const StepView& view : {StepView{0, 199, 3, -6}, StepView{40, 20, 1.2f, -0.5f}}) {
    plot.view = view;
    paintStepResponse(image, plot);
    EXPECT_GT(dark(left), 50);
    EXPECT_GT(dark(bottom), 50);
    // A tick mark beside the screen at each ampere of the scale, where this view puts it.
    const StepAxes axes =
        stepAxes(view, plot.samplePeriodMs, screen.height() / 28, screen.width() / 56);
    // Makes sure the loop below has tick marks to check; an empty scale would pass it unnoticed.
    ASSERT_GE(axes.amperes.size(), 3u);
    for (const AxisTick& t : axes.amperes)
      EXPECT_EQ(image.pixelColor(screen.left() - 2, at(view.left, t.value).y()), kStepFrameColour)
          << t.text.toStdString();
  }
}

// "sample" and "ms" name the two rows of time labels; two spaces' width of blank keeps each
// from running into the row's first label ("sample0", "ms0.0").
TEST_F(StepPainting, TheTimeRowNamesStandApartFromTheirFirstLabels) {
  paintStepResponse(image, plot);
  const QRect screen = stepScreen(image.size());
  // The margin below the screen is shared equally by the two rows of labels.
  const int rowHeight = (image.height() - screen.bottom()) / 2;
  for (int r = 0; r < 2; ++r) {
    SCOPED_TRACE(r);
    const int top = screen.bottom() + 4 + r * rowHeight;
    std::vector<bool> inked;
    // One entry per pixel column, true where the row has ink. The scan runs 12 columns past the
    // screen's left edge to catch the first label, which stands under that edge.
    for (int x = 0; x < screen.left() + 12; ++x)
      inked.push_back(dark(QRect(x, top, 1, rowHeight - 4)) > 0);
    // The widest blank run between the first and the last inked column: the one between the
    // name and the label.
    const auto first = std::find(inked.begin(), inked.end(), true);
    // base() of the reverse iterator is one past the last inked column, so the blank after the
    // label is not measured.
    const auto last = std::find(inked.rbegin(), inked.rend(), true).base();
    // With no ink at all, first is end() and last is begin(). The fatal check stops here, before
    // the loop would run past the end.
    ASSERT_LT(first, last);
    int widest = 0, run = 0;
    for (auto it = first; it != last; ++it) {
      // Counts the blank columns since the last ink: ink, seven blanks, ink gives a widest run of
      // 7.
      run = *it ? 0 : run + 1;
      widest = std::max(widest, run);
    }
    EXPECT_GE(widest, 6);
    EXPECT_FALSE(inked[0]) << "the name keeps off the margin's edge";
  }
}

TEST_F(StepPainting, TheLegendNamesEachCurveInItsColour) {
  const QRect screen = stepScreen(image.size());
  // The upper right quarter of the screen, above where this response runs.
  const QRect corner(screen.center().x(), screen.top(), screen.width() / 2, screen.height() / 4);
  paintStepResponse(image, plot);
  // The response runs at 1 A, (3 - 1) / 6 = a third of the way down, so it stays below this
  // quarter. Its colour can only get here through the legend, which has no label yet.
  EXPECT_EQ(count(kStepResponseColour, corner), 0);
  plot.responseLabel = "Kp 1500, Ki 40, 0.5 A";
  paintStepResponse(image, plot);
  EXPECT_GT(count(kStepResponseColour, corner), 10);
  EXPECT_GT(dark(corner), 30);
  EXPECT_EQ(count(kStepReferenceColour, corner), 0);
  // All zeros, so this curve runs along the middle of the screen and the reference colour found in
  // the corner is the legend's.
  StepResponse earlier{};
  plot.kept = {{earlier, kStepReferenceColour, "Run 1: Kp 300, Ki 40, 0.5 A"}};
  paintStepResponse(image, plot);
  EXPECT_GT(count(kStepReferenceColour, corner), 10);
}

// The legend stands in the screen's upper right corner; a marker dropped there keeps its line
// and its letter over it, as whole as where there is no legend.
TEST_F(StepPainting, AMarkerUnderTheLegendStaysInFrontOfIt) {
  const QRect screen = stepScreen(image.size());
  plot.markerB = 170;
  const QRect top(at(170, 0).x() - 20, screen.top(), 40, screen.height() / 4);
  paintStepResponse(image, plot);
  const int alone = count(kMarkerBColour, top);
  ASSERT_GT(alone, 40);
  plot.responseLabel = "Kp 800, Ki 60, 0.5 A";
  plot.kept = {{response, kStepReferenceColour, "Run 1: Kp 300, Ki 40, 0.5 A"}};
  paintStepResponse(image, plot);
  ASSERT_GT(dark(top), 10) << "the legend covers the marker's place";
  EXPECT_GE(count(kMarkerBColour, top), alone);
}

TEST_F(StepPainting, SecondFrameDrawsTheResponseTwiceAsWide) {
  paintStepResponse(image, plot);
  const int thin = count(kStepResponseColour);
  plot.lineWidth = 2;
  paintStepResponse(image, plot);
  EXPECT_GT(count(kStepResponseColour), thin * 3 / 2);
  const QRect screen = stepScreen(image.size());
  EXPECT_EQ(image.pixelColor(screen.topLeft()), kStepFrameColour);  // never over the frame
}

TEST_F(StepPainting, BackgroundOnlyBeforeTheFirstTestAndAReferenceWhenKept) {
  plot.response = nullptr;
  paintStepResponse(image, plot);
  EXPECT_EQ(count(kStepResponseColour), 0);
  EXPECT_EQ(count(kZeroLineColour), 0);
  EXPECT_EQ(pixel(100, 1), kStepScreenColour);
  StepResponse earlier{};
  // A level of 2 A keeps the kept run clear of the response at 1 A, so the pixel checked below
  // belongs to it alone.
  earlier.fill(2);
  plot.response = &response;
  plot.kept = {{earlier, kStepReferenceColour, {}}};
  paintStepResponse(image, plot);
  EXPECT_EQ(pixel(125, 2), kStepReferenceColour);
}

// Samples are numbered 0 to 199, but this view ends at 12 + 188 = 200. The painter has to stop at
// the last sample instead of reading one beyond the array.
TEST_F(StepPainting, ViewRoundedPastTheLastSampleStopsThere) {
  // 11.5 -> 12 and 187.5 -> 188 make a view that ends at sample 200.
  plot.view = {12, 188, 1.5f, -2};
  paintStepResponse(image, plot);
  EXPECT_GT(count(kStepResponseColour), 0);
}

TEST_F(StepPainting, TheDragRectangleIsDottedInItsOwnColour) {
  paintStepResponse(image, plot);
  {
    // The braces end the painter before the image's pixels are read; a QImage should not be used
    // otherwise while a painter is active on it.
    QPainter p(&image);
    paintDragRectangle(p, image.size(), plot.view, {40, 2.5}, {160, 1.5});
  }
  const QPoint a = at(40, 2.5), b = at(160, 1.5);
  int dots = 0, gaps = 0;
  // Walks along the top edge, leaving out two pixels at each corner where the sides meet it. Dots
  // and gaps must both turn up: a solid line would have no gaps, a missing one no dots.
  for (int x = a.x() + 2; x < b.x() - 2; ++x) {
    const QColor c = image.pixelColor(x, a.y());
    dots += c == kDragRectangleColour;
    gaps += c == kStepScreenColour;
  }
  EXPECT_GT(dots, 20);
  EXPECT_GT(gaps, 20);
  // The other edges too, in either direction of the drag.
  EXPECT_GT(count(kDragRectangleColour, QRect(a.x() - 1, a.y(), 3, b.y() - a.y())), 5);
  EXPECT_GT(count(kDragRectangleColour, QRect(a.x(), b.y() - 1, b.x() - a.x(), 3)), 20);
}

// A redraw that reuses the last frame's margin, scales and legend paints what a whole new
// frame would, whatever changed since the last one, and so does the frame after it.
TEST_F(StepPainting, KeptPartsGiveTheFrameAWholePaintGives) {
  StepResponse later{};
  // Steps at another sample and to another level than the fixture's response, so a curve left over
  // from the earlier frame would show.
  for (int k = 0; k < kStepSamples; ++k) later[k] = k < 20 ? 0.0f : 1.5f;
  const struct {
    const char* what;
    std::function<void(StepPlot&, QImage&)> change;
  } cases[] = {
      {"nothing", [](StepPlot&, QImage&) {}},
      {"a new response", [&](StepPlot& p, QImage&) { p.response = &later; }},
      {"a ticked run",
       [&](StepPlot& p, QImage&) {
         p.kept = {{later, keptRunColour(1), "Run 1: Kp 700, Ki 60, 1 A"}};
       }},
      {"a marker dropped", [](StepPlot& p, QImage&) { p.markerA = 60; }},
      {"both markers on one sample", [](StepPlot& p, QImage&) { p.markerA = p.markerB = 190; }},
      {"the view zoomed",
       [](StepPlot& p, QImage&) {
         p.view = {20, 80, 2, -2.5f};
       }},
      {"a wider line", [](StepPlot& p, QImage&) { p.lineWidth = 2; }},
      {"the legend's gains", [](StepPlot& p, QImage&) { p.responseLabel = "Kp 900, Ki 70, 1 A"; }},
      {"a legend wider than the screen",
       [](StepPlot& p, QImage&) { p.responseLabel = QString(120, 'K'); }},
      {"another margin colour", [](StepPlot& p, QImage&) { p.margin = QColor(220, 224, 230); }},
      {"the separator", [](StepPlot& p, QImage&) { p.separator = ','; }},
      {"the image painted over",
       [](StepPlot&, QImage& image) { QPainter(&image).fillRect(image.rect(), Qt::red); }},
      {"no response any more", [](StepPlot& p, QImage&) { p.response = nullptr; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StepPlot first = plot;
    first.responseLabel = "Kp 800, Ki 60, 1 A";
    StepPlot changed = first;
    // New for each case, so nothing kept from one case can hide a fault in the next. The first
    // painting fills it, and the two after that draw on it.
    StepFrameParts kept;
    paintStepResponse(image, first, kept);
    // Applied after the first painting, because a change may touch the image itself: with the plot
    // unchanged, red pixels must still be painted over.
    c.change(changed, image);
    // The way back to the first plot matters as much as the change: it fails if parts kept for the
    // changed frame are taken for the first one's.
    for (const StepPlot* frame : {&changed, &first}) {
      paintStepResponse(image, *frame, kept);
      // Qt leaves a new image's pixels uninitialised, so the comparison also relies on a whole
      // painting covering every pixel.
      QImage whole(image.size(), image.format());
      paintStepResponse(whole, *frame);
      EXPECT_EQ(image, whole) << (frame == &first ? "back" : "changed");
    }
  }
}

TEST(StepFiguresLine, SamplesAndMillisecondsOfEachFigure) {
  StepFigures f;
  // Milliseconds are samples times the sample period: 21.97 * 0.05 = 1.0985, shown as 1.10, and 40
  // * 0.05 = 2.00. They come from the unrounded figure, not from the 22.0 shown beside them.
  f.riseSamples = 21.97;
  // Exactly halfway between 4.2 and 4.3, and the line must show 4.3.
  f.overshootPercent = 4.25;
  f.settlingSamples = 40;
  EXPECT_EQ(stepFiguresLine(f, 0.05),
            "Rise 10-90 %: 22.0 samples (1.10 ms)   Overshoot: 4.3 %   "
            "Settling 2 %: 40 samples (2.00 ms)");
  // An empty figure means that the recording ended before it could be told. Its text then replaces
  // both the samples and the milliseconds, while the overshoot is still given.
  f.settlingSamples.reset();
  f.riseSamples.reset();
  EXPECT_EQ(stepFiguresLine(f, 0.05, ','),
            "Rise 10-90 %: not within the recording   Overshoot: 4,3 %   "
            "Settling 2 %: not within the recording");
  // No figures at all is a different case from figures with empty members, and one short text
  // takes the place of the whole line.
  EXPECT_EQ(stepFiguresLine(std::nullopt, 0.05), "No step in the response");
}

}  // namespace
}  // namespace kestrune
