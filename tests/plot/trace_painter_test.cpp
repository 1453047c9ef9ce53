// The trace painter against what QPainter draws, and the thinning of axis labels.
#include "plot/trace_painter.h"

#include <gtest/gtest.h>

#include <QPainter>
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

}  // namespace
}  // namespace kestrune
