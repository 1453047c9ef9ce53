// The trace painter against what QPainter draws, and the thinning of axis labels.
#include "plot/trace_painter.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <functional>
#include <limits>

#include "plot/trace_view.h"

namespace kestrune {
namespace {

TEST(AxisLabelStride, ThinsLabelsOnlyWhenTheyWouldTouch) {
  struct Case {
    double spacing;
    int extent, gap, stride;
  } cases[] = {{60, 30, 10, 1}, {40, 30, 10, 1}, {39.9, 30, 10, 2}, {20, 30, 10, 2},
               {19, 30, 10, 5}, {8, 30, 10, 5},  {7.9, 30, 10, 10}, {0, 30, 10, 10}};
  for (const Case& c : cases)
    EXPECT_EQ(axisLabelStride(c.spacing, c.extent, c.gap), c.stride)
        << c.spacing << " " << c.extent;
}

// The direct path writes the pixels itself; QPainter on an image of another format is the
// reference it must match.
QImage framed(QImage::Format format, QSize size) {
  QImage image(size, format);
  QPainter p(&image);
  paintPlotFrame(p, size);
  return image;
}

TEST(TracePainter, WrittenFrameMatchesThePaintedOne) {
  for (QSize size : {QSize(601, 400), QSize(240, 160), QSize(17, 11), QSize(3, 2)}) {
    const QImage direct = framed(QImage::Format_RGB32, size);
    const QImage painted =
        framed(QImage::Format_RGB888, size).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(direct, painted) << size.width() << "x" << size.height();
  }
}

// Pixels of `colour` in `a` that have no pixel of that colour within one pixel in `b`.
int strayPixels(const QImage& a, const QImage& b, QColor colour) {
  int stray = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      if (a.pixelColor(x, y) != colour) continue;
      bool near = false;
      for (int dy = -1; dy <= 1 && !near; ++dy)
        for (int dx = -1; dx <= 1 && !near; ++dx)
          near = b.rect().contains(x + dx, y + dy) && b.pixelColor(x + dx, y + dy) == colour;
      stray += !near;
    }
  return stray;
}

TEST(TracePainter, WrittenCurvesFollowThePaintedOnesAndStayInTheClip) {
  const QSize size(300, 200);
  const QRect clip = plotInterior(size);
  const QColor colour(128, 255, 128);
  const std::vector<std::pair<const char*, QPolygonF>> cases = {
      {"gentle", QPolygonF({{1.5, 100}, {40.2, 90.7}, {80, 130}, {120.9, 20.1}, {298, 150}})},
      {"steep and backwards", QPolygonF({{250, 2}, {251, 197}, {100.5, 3.5}, {99.5, 196.2}})},
      {"far outside", QPolygonF({{-5000, -8000}, {150, 100}, {9000, 12000}, {20, -3000}})},
      {"on the frame", QPolygonF({{0, 0}, {299.9, 0}, {299.9, 199.9}, {0, 199.9}, {0, 0}})},
  };
  for (const auto& [what, line] : cases) {
    SCOPED_TRACE(what);
    QImage direct(size, QImage::Format_RGB32);
    direct.fill(Qt::black);
    paintPolyline(direct, line, colour, clip);
    QImage painted(size, QImage::Format_RGB888);
    painted.fill(Qt::black);
    {
      QPainter p(&painted);
      p.setClipRect(clip);
      p.setPen(QPen(colour, 0));
      p.drawPolyline(line);
    }
    painted = painted.convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(strayPixels(direct, painted, colour), 0);
    EXPECT_EQ(strayPixels(painted, direct, colour), 0);
    for (int x = 0; x < size.width(); ++x)
      for (int y : {0, size.height() - 1}) EXPECT_NE(direct.pixelColor(x, y), colour);
  }
}

TEST(TracePainter, UnusableSamplesDrawNothingAndDoNotCrash) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  QImage image(QSize(50, 40), QImage::Format_RGB32);
  image.fill(Qt::black);
  const QImage before = image;
  paintPolyline(image, QPolygonF({{nan, 5}, {10, 10}, {20, inf}, {-inf, 3}}), Qt::red,
                plotInterior(image.size()));
  paintPolyline(image, QPolygonF({{10, 10}, {30, 30}}), Qt::red, QRect());
  EXPECT_EQ(image, before);
}

// Bounding box of the pixels of `colour`.
QRect pixelsOf(const QImage& image, QColor colour) {
  QRect box;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixelColor(x, y) == colour) box |= QRect(x, y, 1, 1);
  return box;
}

TEST(TracePainter, SpectrumPeakMarkerSitsOnTheBinWithItsTextInsideTheFrame) {
  const QSize size(601, 400);
  for (int bin : {8, 64}) {
    SpectrumLayout layout;
    layout.yTop = 1000;
    layout.peakBin = bin;
    layout.peakMagnitude = 500;
    layout.peakText = "Peak 12.5 Hz: 500";
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    paintPlotFrame(p, size);
    paintSpectrumPeak(p, size, layout);
    p.end();
    const QPointF at = toPixels({0, layout.xSpan, 1000, -1000}, size, {double(bin), 500});
    const QRect marked = pixelsOf(image, kPeakMarkerColour);
    ASSERT_FALSE(marked.isEmpty()) << bin;
    EXPECT_TRUE(plotInterior(size).contains(marked)) << bin;
    // The ring around the point; at the last bin the frame clips its right half.
    EXPECT_LE(marked.left(), at.x() - 3) << bin;
    EXPECT_LE(marked.top(), at.y() - 3) << bin;
    EXPECT_GE(marked.bottom(), at.y() + 3) << bin;
    if (bin == 8) {
      EXPECT_GT(marked.right(), at.x() + 40);  // the text to the right
    } else {
      EXPECT_LT(marked.left(), at.x() - 40);  // near the right edge: the text to the left
      EXPECT_LE(marked.right(), at.x() + 6);
    }
  }
}

TEST(TracePainter, NoPeakTextNoMarker) {
  const QSize size(300, 200);
  QImage image(size, QImage::Format_RGB32);
  QPainter p(&image);
  paintPlotFrame(p, size);
  const QImage before = image.copy();
  SpectrumLayout layout;
  layout.yTop = 70;
  paintSpectrumPeak(p, size, layout);
  p.end();
  EXPECT_EQ(image, before);
}

// A picture with something in every pixel, so that a pixel put back wrong shows.
QImage patterned(QSize size) {
  QImage image(size, QImage::Format_RGB32);
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x) image.setPixel(x, y, qRgb(x * 7 % 256, y * 5 % 256, 90));
  return image;
}

// Taking a drawing off leaves the picture as it was before it, however its lines, squares and
// painted rectangles lie over each other; and the pixels kept are those the drawing changed.
TEST(CoveredPixels, TakingADrawingOffLeavesThePictureUnderIt) {
  const QSize size(120, 80);
  const QRect clip(2, 2, 116, 76);
  const QPolygonF zigzag({{3, 70}, {30.5, 10}, {31, 75}, {90.2, 40.7}, {200, 41}, {60, -30}});
  const QPolygonF across({{0, 40}, {119.9, 42}});
  const struct {
    const char* what;
    std::function<void(QImage&, CoveredPixels&)> draw;
  } cases[] = {
      {"a thin line",
       [&](QImage& i, CoveredPixels& c) { paintPolyline(i, zigzag, Qt::red, clip, 1, &c); }},
      {"wide pens, one over the other",
       [&](QImage& i, CoveredPixels& c) {
         paintPolyline(i, zigzag, Qt::red, clip, 4, &c);
         paintPolyline(i, across, Qt::green, clip, 3, &c);
         paintPolyline(i, zigzag, Qt::blue, clip, 1, &c);
       }},
      {"a rectangle painted between lines",
       [&](QImage& i, CoveredPixels& c) {
         paintPolyline(i, across, Qt::green, clip, 2, &c);
         c.keep(i, QRect(20, 30, 40, 20));
         QPainter(&i).fillRect(QRect(20, 30, 40, 20), Qt::yellow);
         paintPolyline(i, zigzag, Qt::red, clip, 1, &c);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QImage image = patterned(size);
    const QImage before = image.copy();
    CoveredPixels covered;
    covered.begin(image);
    c.draw(image, covered);
    const QImage drawn = image.copy();
    ASSERT_NE(drawn, before);
    // Every changed pixel is among those kept.
    QImage marks(size, QImage::Format_RGB32);
    marks.fill(Qt::black);
    for (const CoveredPixels::Pixel& p : covered.pixels()) marks.setPixel(p.x, p.y, 0xffffffff);
    for (const QRect& r : covered.rects()) QPainter(&marks).fillRect(r, Qt::white);
    int unkept = 0;
    for (int y = 0; y < size.height(); ++y)
      for (int x = 0; x < size.width(); ++x)
        unkept += drawn.pixel(x, y) != before.pixel(x, y) && marks.pixel(x, y) != 0xffffffff;
    EXPECT_EQ(unkept, 0);
    ASSERT_TRUE(covered.takeOff(image));
    EXPECT_EQ(image, before);
  }
}

// A copy of the drawn picture is put back as well; the picture the drawing was made on, shared
// with that copy, is left alone.
TEST(CoveredPixels, TakesOffACopyAndLeavesWhatSharesItAlone) {
  QImage image = patterned(QSize(64, 48));
  const QImage before = image.copy();
  CoveredPixels covered;
  covered.begin(image);
  paintPolyline(image, QPolygonF({{1, 1}, {60, 45}}), Qt::red, image.rect(), 3, &covered);
  const QImage drawn = image.copy();
  const QImage shared = image;  // the same pixels, until one of them is written
  ASSERT_TRUE(covered.takeOff(image));
  EXPECT_EQ(image, before);
  EXPECT_EQ(shared, drawn);
}

TEST(CoveredPixels, RefusesAPictureItCannotPutBack) {
  QImage image = patterned(QSize(64, 48));
  CoveredPixels covered;
  EXPECT_FALSE(covered.takeOff(image));  // nothing begun
  covered.begin(image);
  paintPolyline(image, QPolygonF({{1, 1}, {60, 45}}), Qt::red, image.rect(), 1, &covered);
  const QImage drawn = image.copy();
  QImage other = patterned(QSize(65, 48));
  QImage converted = image.convertToFormat(QImage::Format_ARGB32);
  EXPECT_FALSE(covered.takeOff(other));
  EXPECT_FALSE(covered.takeOff(converted));
  covered.keepAll();
  EXPECT_TRUE(covered.coversAll());
  EXPECT_FALSE(covered.takeOff(image));
  EXPECT_EQ(image, drawn);
}

}  // namespace
}  // namespace kestrune
