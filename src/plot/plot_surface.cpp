#include "plot/plot_surface.h"

#include <QBackingStore>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include "plot/plot_painter.h"

namespace kestrune {

PlotSurface::PlotSurface(QSize initial, QWidget* parent) : QWidget(parent), initial_(initial) {
  setMouseTracking(true);
  // Every pixel is painted below, the bezel and the drawing: nothing of the window behind needs
  // painting first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

QSize PlotSurface::drawingSize() const {
  return size() - QSize(2 * kBezel, 2 * kBezel);
}

QRect PlotSurface::drawingRect() const {
  return QRect(QPoint(kBezel, kBezel), drawingSize());
}

QImage& PlotSurface::canvas() {
  const QSize size = drawingSize();
  if (image_.size() != size || image_.format() != format_) image_ = QImage(size, format_);
  return image_;
}

void PlotSurface::updateDrawing() {
  update(drawingRect());
}

void PlotSurface::updateDrawing(const QRect& part) {
  update(part.translated(kBezel, kBezel) & drawingRect());
}

QSize PlotSurface::sizeHint() const {
  return initial_ + QSize(2 * kBezel, 2 * kBezel);
}

void PlotSurface::paintEvent(QPaintEvent* event) {
  matchScreenFormat();
  QPainter p(this);
  const QRect drawing = drawingRect();
  // The bezel only where it is exposed: four strips around the drawing.
  const QRect strips[] = {QRect(0, 0, width(), kBezel),
                          QRect(0, drawing.bottom() + 1, width(), kBezel),
                          QRect(0, kBezel, kBezel, drawing.height()),
                          QRect(drawing.right() + 1, kBezel, kBezel, drawing.height())};
  for (const QRect& strip : strips)
    if (event->rect().intersects(strip)) p.fillRect(strip & event->rect(), kPlotBackground);
  // The image is opaque: copied, not blended, and only the part that was exposed.
  p.setCompositionMode(QPainter::CompositionMode_Source);
  for (const QRect& exposed : event->region()) {
    const QRect part = exposed & drawing & image_.rect().translated(kBezel, kBezel);
    if (!part.isEmpty()) p.drawImage(part.topLeft(), image_, part.translated(-kBezel, -kBezel));
  }
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  p.translate(kBezel, kBezel);
  if (overlay) overlay(p);
}

// The image is kept in the format of the window's backing store, so that the copy onto it is a
// plain copy of memory rather than a conversion of every pixel. A grab or an export paints
// elsewhere and leaves the format alone.
void PlotSurface::matchScreenFormat() {
  QBackingStore* store = window()->backingStore();
  const QPaintDevice* target = store ? store->paintDevice() : nullptr;
  if (!target || target->devType() != QInternal::Image) return;
  const QImage::Format f = static_cast<const QImage*>(target)->format();
  const bool direct = f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 ||
                      f == QImage::Format_ARGB32_Premultiplied;
  if (!direct || f == format_) return;
  format_ = f;
  if (!image_.isNull()) image_.convertTo(f);
}

void PlotSurface::resizeEvent(QResizeEvent*) {
  if (onResize) onResize();
}

PlotSurface::Mouse PlotSurface::mouseOf(const QMouseEvent& e, Qt::MouseButton button) {
  return {button, e.buttons(), e.position() - QPointF(kBezel, kBezel), e.modifiers()};
}

void PlotSurface::mousePressEvent(QMouseEvent* e) {
  if (onPress) onPress(mouseOf(*e, e->button()));
}

void PlotSurface::mouseMoveEvent(QMouseEvent* e) {
  if (onMove) onMove(mouseOf(*e, Qt::NoButton));
}

void PlotSurface::mouseReleaseEvent(QMouseEvent* e) {
  if (onRelease) onRelease(mouseOf(*e, e->button()));
}

}  // namespace kestrune
