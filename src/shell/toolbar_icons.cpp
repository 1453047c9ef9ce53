/*
 * Paints the toolbar and program icons in code instead of loading pictures. toolbarIcon picks a
 * drawing function by button number, and drawn runs it on a transparent pixmap and adds a greyed
 * copy for the disabled state. Within a drawing, pen and brush carry over from shape to shape, and
 * later shapes cover earlier ones, so the order of calls matters.
 */
#include "shell/toolbar_icons.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <cmath>
#include <functional>

namespace kestrune {

namespace {

// The drawings use fixed coordinates meant for this size. Changing it alone would crop them or
// leave a margin, not scale them.
constexpr int kSize = 32;

// A disabled button's picture: the same drawing in pale grey, so that it reads as unavailable
// whatever the style does with coloured pictures.
QPixmap greyed(const QPixmap& pixmap) {
  // The loop reads each pixel as a QRgb with separate alpha, which needs this format. In a
  // premultiplied one, changing alpha alone would distort the colours.
  QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      // Moves every shade into the lighter half: black 0 becomes 128 and white 255 stays 255.
      // Alpha falls to two fifths, so 255 becomes 102 and transparent pixels stay at 0.
      const int grey = 128 + qGray(line[x]) / 2;
      line[x] = qRgba(grey, grey, grey, qAlpha(line[x]) * 2 / 5);
    }
  }
  return QPixmap::fromImage(image);
}

QIcon drawn(const std::function<void(QPainter&)>& paint) {
  QPixmap pixmap(kSize, kSize);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  paint(p);
  // Painting must end before the pixmap is copied into the icon and read by greyed.
  p.end();
  QIcon icon(pixmap);
  icon.addPixmap(greyed(pixmap), QIcon::Disabled);
  return icon;
}

void folder(QPainter& p) {
  p.setPen(QPen(QColor(0x8a, 0x6d, 0x10), 1.5));
  p.setBrush(QColor(0xf5, 0xc8, 0x42));
  QPainterPath back;
  back.moveTo(3, 8);
  back.lineTo(12, 8);
  back.lineTo(15, 11);
  back.lineTo(27, 11);
  back.lineTo(27, 26);
  back.lineTo(3, 26);
  back.closeSubpath();
  p.drawPath(back);
  // Only the fill changes; the front flap keeps the outline pen of the back and covers its lower
  // part.
  p.setBrush(QColor(0xfb, 0xdd, 0x7a));
  p.drawPolygon(QPolygonF({{6, 15}, {30, 15}, {27, 26}, {3, 26}}));
}

void floppy(QPainter& p) {
  p.setPen(QPen(QColor(0x12, 0x2e, 0x6b), 1.5));
  p.setBrush(QColor(0x2f, 0x5f, 0xc4));
  p.drawRoundedRect(QRectF(4, 4, 24, 24), 2, 2);
  p.setBrush(QColor(0xe8, 0xec, 0xf4));
  p.drawRect(QRectF(9, 4, 14, 9));
  p.setBrush(QColor(0x12, 0x2e, 0x6b));
  p.drawRect(QRectF(18, 6, 3, 5));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(8, 17, 16, 9));
}

void sliders(QPainter& p) {
  // The two arrays run in parallel, giving each slider's height and its knob's horizontal
  // position. Both need as many entries as the loop has passes.
  const double rows[] = {8, 16, 24};
  const double knobs[] = {20, 10, 17};
  for (int i = 0; i < 3; ++i) {
    p.setPen(QPen(QColor(0x55, 0x55, 0x55), 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(4, rows[i]), QPointF(28, rows[i]));
    p.setPen(QPen(QColor(0x20, 0x40, 0x80), 1.2));
    p.setBrush(QColor(0x6c, 0x9b, 0xe8));
    p.drawEllipse(QPointF(knobs[i], rows[i]), 3.5, 3.5);
  }
}

void axes(QPainter& p) {
  p.setPen(QPen(QColor(0x40, 0x40, 0x40), 1.5));
  p.drawLine(QPointF(4, 4), QPointF(4, 28));
  // y grows downwards, so the origin of the graph is at the lower left, (4, 28).
  p.drawLine(QPointF(4, 28), QPointF(29, 28));
}

void stepResponse(QPainter& p) {
  axes(p);
  p.setPen(QPen(QColor(0x30, 0x60, 0xd0), 1.5, Qt::DashLine));
  p.drawPolyline(QPolygonF({{5, 24}, {10, 24}, {10, 10}, {29, 10}}));
  QPainterPath response;
  response.moveTo(10, 24);
  for (int x = 0; x <= 19; ++x) {
    const double t = x / 4.0;
    // A damped oscillation settling at 1, which lands on the dashed target. At x = 0, y is 0 and
    // the curve starts at height 24; at x = 6, y is about 1.22, which gives about 6.9, an
    // overshoot above the target line at 10.
    const double y = 1.0 - std::exp(-t) * std::cos(2.2 * t);
    response.lineTo(10 + x, 24 - 14 * y);
  }
  p.setPen(QPen(QColor(0xd0, 0x20, 0x20), 2));
  p.setBrush(Qt::NoBrush);
  p.drawPath(response);
}

void motionProfile(QPainter& p) {
  axes(p);
  p.setPen(QPen(QColor(0x10, 0x90, 0x30), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  // The low alpha of 60 makes the fill translucent, while the outline stays solid.
  p.setBrush(QColor(0x10, 0x90, 0x30, 60));
  p.drawPolygon(QPolygonF({{6, 27}, {12, 9}, {20, 9}, {26, 27}}));
}

void scope(QPainter& p) {
  p.setPen(QPen(QColor(0x50, 0x50, 0x50), 1.5));
  p.setBrush(QColor(0x10, 0x18, 0x10));
  p.drawRoundedRect(QRectF(2, 5, 28, 22), 3, 3);
  p.setPen(QPen(QColor(0x30, 0x50, 0x30), 0.8));
  // Gives grid lines at 9, 16 and 23; the next step, 30, ends the loop.
  for (int x = 9; x < 30; x += 7) p.drawLine(QPointF(x, 6), QPointF(x, 26));
  p.drawLine(QPointF(3, 16), QPointF(29, 16));
  QPainterPath wave;
  wave.moveTo(4, 16);
  // The amplitude of 7 keeps the wave between 9 and 23, inside the screen. The angle runs from 0
  // to 12 radians, just under two full periods.
  for (int x = 4; x <= 28; ++x) wave.lineTo(x, 16 - 7 * std::sin((x - 4) * 0.5));
  p.setPen(QPen(QColor(0x40, 0xff, 0x60), 1.8));
  // Without this the screen's dark brush would still be active and fill the areas enclosed by the
  // wave.
  p.setBrush(Qt::NoBrush);
  p.drawPath(wave);
}

void errorLog(QPainter& p) {
  p.setPen(QPen(QColor(0x60, 0x60, 0x60), 1.2));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(5, 3, 18, 24));
  p.setPen(QPen(QColor(0x90, 0x90, 0x90), 1.2));
  for (int y = 8; y <= 20; y += 4) p.drawLine(QPointF(8, y), QPointF(20, y));
  p.setPen(QPen(Qt::white, 1.5));
  p.setBrush(QColor(0xd0, 0x20, 0x20));
  // Drawn after the page so that it covers the lower right corner; its white outline separates the
  // two.
  p.drawEllipse(QPointF(23, 23), 7, 7);
  p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(23, 19), QPointF(23, 24));
  // The round cap of the pen turns this single point into the dot of the exclamation mark.
  p.drawPoint(QPointF(23, 27));
}

}  // namespace

QIcon toolbarIcon(int button) {
  switch (button) {
    case 1:
      return drawn(folder);
    case 2:
      return drawn(floppy);
    case 3:
      return drawn(sliders);
    case 4:
      return drawn(stepResponse);
    case 5:
      return drawn(motionProfile);
    case 6:
      return drawn(scope);
    case 7:
      return drawn(errorLog);
    default:
      // An unknown number gives a null icon, not an error.
      return {};
  }
}

QIcon programIcon() {
  return drawn([](QPainter& p) {
    p.setPen(QPen(QColor(0x20, 0x30, 0x50), 1.5));
    p.setBrush(QColor(0x35, 0x5c, 0x9a));
    p.drawEllipse(QRectF(3, 3, 26, 26));
    p.setBrush(QColor(0xdd, 0xe6, 0xf3));
    p.drawEllipse(QRectF(10, 10, 12, 12));
    p.setPen(QPen(QColor(0xf0, 0xa0, 0x20), 2.5, Qt::SolidLine, Qt::RoundCap));
    // The pointer starts at the centre and ends about 11.3 units away, past the inner disc's
    // radius of 6 but within the outer one's 13.
    p.drawLine(QPointF(16, 16), QPointF(24, 8));
  });
}

}  // namespace kestrune
