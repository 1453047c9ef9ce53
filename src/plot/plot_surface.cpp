#include "plot/plot_surface.h"

#include <QMouseEvent>
#include <QPainter>

#include "plot/plot_painter.h"

namespace kestrune {

PlotSurface::PlotSurface(QSize initial, QWidget* parent) : QWidget(parent), initial_(initial) {
  setMouseTracking(true);
}

QSize PlotSurface::drawingSize() const {
  return size() - QSize(2 * kBezel, 2 * kBezel);
}

QImage& PlotSurface::canvas() {
  const QSize size = drawingSize();
  if (image_.size() != size) image_ = QImage(size, QImage::Format_RGB32);
  return image_;
}

QSize PlotSurface::sizeHint() const {
  return initial_ + QSize(2 * kBezel, 2 * kBezel);
}

void PlotSurface::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), kPlotBackground);
  p.translate(kBezel, kBezel);
  p.drawImage(0, 0, image_);
  if (overlay) overlay(p);
}

void PlotSurface::resizeEvent(QResizeEvent*) {
  if (onResize) onResize();
}

PlotSurface::Mouse PlotSurface::mouseOf(const QMouseEvent& e, Qt::MouseButton button) {
  return {button, e.buttons(), e.position() - QPointF(kBezel, kBezel)};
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
