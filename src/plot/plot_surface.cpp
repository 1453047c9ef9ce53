#include "plot/plot_surface.h"

#include <QBackingStore>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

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
  forgetChanges();
  allChanged_ = true;
  update(drawingRect());
}

void PlotSurface::updateDrawing(const CoveredPixels& before, const CoveredPixels& now) {
  // Past a quarter of the drawing, copying pixel by pixel costs more than copying it all.
  const size_t most = size_t(image_.width()) * size_t(image_.height()) / 4;
  if (!allChanged_ && !before.coversAll() && !now.coversAll()) {
    for (const CoveredPixels* c : {&before, &now}) {
      changedPixels_.insert(changedPixels_.end(), c->pixels().begin(), c->pixels().end());
      const std::vector<QRect> rects = c->rects();
      changedRects_.insert(changedRects_.end(), rects.begin(), rects.end());
    }
  }
  if (before.coversAll() || now.coversAll() || changedPixels_.size() > most) {
    forgetChanges();
    allChanged_ = true;
  }
  update(drawingRect());
}

void PlotSurface::forgetChanges() {
  changedPixels_.clear();
  changedRects_.clear();
}

void PlotSurface::updateDrawing(const QRect& part) {
  update(part.translated(kBezel, kBezel) & drawingRect());
}

QSize PlotSurface::sizeHint() const {
  return initial_ + QSize(2 * kBezel, 2 * kBezel);
}

void PlotSurface::paintEvent(QPaintEvent* event) {
  const QImage::Format before = format_;
  matchScreenFormat();
  if (format_ != before) {
    forgetChanges();
    allChanged_ = true;
  }
  QPainter p(this);
  const QRect drawing = drawingRect();
  // The bezel only where it is exposed: four strips around the drawing.
  const QRect strips[] = {QRect(0, 0, width(), kBezel),
                          QRect(0, drawing.bottom() + 1, width(), kBezel),
                          QRect(0, kBezel, kBezel, drawing.height()),
                          QRect(drawing.right() + 1, kBezel, kBezel, drawing.height())};
  for (const QRect& strip : strips)
    if (event->rect().intersects(strip)) p.fillRect(strip & event->rect(), kPlotBackground);
  const Target target = targetOf(p, *event);
  if (!copyChanged(target)) {
    // The image is opaque: copied, not blended, and only the part that was exposed.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& exposed : event->region()) {
      const QRect part = exposed & drawing & image_.rect().translated(kBezel, kBezel);
      if (!part.isEmpty()) p.drawImage(part.topLeft(), image_, part.translated(-kBezel, -kBezel));
    }
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  }
  p.translate(kBezel, kBezel);
  noteShown(target, overlay && overlay(p));
}

void PlotSurface::noteShown(const Target& target, bool overlaid) {
  if (!target.picture || overlaid || !(target.whole || (shown_ && *shown_ == target))) {
    // Somewhere the picture holds something else than the image, or it is not known where.
    shown_.reset();
    forgetChanges();
    allChanged_ = true;
  } else if (target.whole) {
    shown_ = target;
    forgetChanges();
    allChanged_ = false;
  }
  // A part painted on the picture the image was last shown on leaves it differing from the
  // image at most where the changes say.
}

namespace {

bool covers(const QRegion& region, const QRect& r) {
  return (QRegion(r) - region).isEmpty();
}

}  // namespace

// The window's picture is painted through `painter` with a plain shift and no scaling, and the
// paint may write every pixel of the drawing: then the drawing can be copied into it directly.
PlotSurface::Target PlotSurface::targetOf(QPainter& painter, const QPaintEvent& event) const {
  Target t;
  QPaintEngine* engine = painter.paintEngine();
  QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
  const QTransform shift = painter.deviceTransform();
  if (!device || device->devType() != QInternal::Image || shift.type() > QTransform::TxTranslate)
    return t;
  auto* picture = static_cast<QImage*>(device);
  if (picture->format() != image_.format() || picture->devicePixelRatio() != 1) return t;
  t.at = QPoint(int(shift.dx()), int(shift.dy())) + QPoint(kBezel, kBezel);
  if (QPointF(t.at) != QPointF(shift.dx(), shift.dy()) + QPointF(kBezel, kBezel)) return t;
  t.picture = picture;
  t.bits = picture->constBits();
  // The key's upper half numbers the image's pixel data, new for every image made.
  t.serial = picture->cacheKey() >> 32;
  t.size = picture->size();
  t.stride = picture->bytesPerLine();
  const QRect placed(t.at, image_.size());
  const QRegion clip = engine->systemClip();
  t.whole = covers(event.region(), drawingRect()) && picture->rect().contains(placed) &&
            (clip.isEmpty() || covers(clip, placed));
  return t;
}

// Copies the changed pixels of the image into the picture, when it holds the image as shown
// last but for them; false when the whole image has to be copied.
bool PlotSurface::copyChanged(const Target& target) {
  if (allChanged_ || !target.whole || !shown_ || !(*shown_ == target)) return false;
  // Written as the painter writes it: into the memory it paints on, already its own.
  auto* bits = const_cast<uchar*>(target.bits);
  auto row = [&](int y) {
    return reinterpret_cast<QRgb*>(bits + (target.at.y() + y) * target.stride);
  };
  const auto* source = reinterpret_cast<const QRgb*>(image_.constBits());
  const qsizetype sourceStride = image_.bytesPerLine() / qsizetype(sizeof(QRgb));
  const int x0 = target.at.x();
  for (const CoveredPixels::Pixel& p : changedPixels_)
    row(p.y)[x0 + p.x] = source[p.y * sourceStride + p.x];
  for (const QRect& r : changedRects_)
    for (int y = r.top(); y <= r.bottom(); ++y)
      std::copy_n(source + y * sourceStride + r.left(), r.width(), row(y) + x0 + r.left());
  return true;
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
