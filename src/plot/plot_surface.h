#pragma once
// An oscilloscope-like drawing surface: a dark bezel around an image that keeps the last
// drawing between paints, so being uncovered repaints nothing. The owner draws into image()
// and calls updateDrawing(); the surface hands the mouse, resizes and an overlay (a rubber band
// drawn on top of the image) back to its owner through the handlers.

#include <QImage>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "plot/plot_painter.h"

namespace kestrune {

class PlotSurface final : public QWidget {
 public:
  // Dark rim around the drawing, so that the white frame stands out from the window.
  static constexpr int kBezel = 3;

  // `initial` is the drawing's size in pixels; the widget adds the bezel around it.
  PlotSurface(QSize initial, QWidget* parent);

  // The mouse in the drawing's pixels (the bezel taken off). `button` is the button that went
  // down or up (Qt::NoButton for a move), `buttons` those held, `modifiers` the keys held.
  struct Mouse {
    Qt::MouseButton button = Qt::NoButton;
    Qt::MouseButtons buttons;
    QPointF at;
    Qt::KeyboardModifiers modifiers;
  };
  std::function<void(const Mouse&)> onPress, onMove, onRelease;
  // Runs after a resize: the owner redraws the image at the new size.
  std::function<void()> onResize;
  // Painted over the image on every paint, in the drawing's pixels; true when it painted
  // something.
  std::function<bool(QPainter&)> overlay;

  // The size of the drawing: the widget less the bezel.
  QSize drawingSize() const;
  // Where the drawing lies in the widget, inside the bezel.
  QRect drawingRect() const;
  // The image to draw into, at the drawing's size (reallocated, and blank, when the widget has
  // changed its size since the last drawing).
  QImage& canvas();
  // The last drawing, as it is shown.
  const QImage& image() const { return image_; }
  // Shows what was drawn into the image: repaints the drawing only, never the bezel; `part` (in
  // the drawing's pixels) narrows it further.
  void updateDrawing();
  void updateDrawing(const QRect& part);
  // The same after a drawing that differs from the one before only where `before` (what was
  // taken off) and `now` (what was drawn) cover: the repaint copies those pixels onto the
  // window's picture, which holds the rest already, instead of the whole image.
  void updateDrawing(const CoveredPixels& before, const CoveredPixels& now);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  static Mouse mouseOf(const QMouseEvent& event, Qt::MouseButton button);
  void matchScreenFormat();
  // Where this paint puts the drawing: the window's picture, when it is an image the drawing
  // can be copied into pixel by pixel, and the drawing's place in it.
  struct Target {
    QImage* picture = nullptr;
    const uchar* bits = nullptr;
    // Tells a picture made anew apart from the last one, even at the same place in memory.
    qint64 serial = 0;
    QSize size;
    qsizetype stride = 0;
    QPoint at;
    bool whole = false;  // the paint may write the whole drawing
    bool operator==(const Target& o) const {
      return picture == o.picture && bits == o.bits && serial == o.serial && size == o.size &&
             stride == o.stride && at == o.at;
    }
  };
  Target targetOf(QPainter& painter, const QPaintEvent& event) const;
  bool copyChanged(const Target& target);
  // After a paint: where the picture holds the image now.
  void noteShown(const Target& target, bool overlaid);
  void forgetChanges();

  QSize initial_;
  QImage image_;
  QImage::Format format_ = QImage::Format_RGB32;
  // Where the window's picture holds the image as the last paint showed it, and what of the
  // image has changed since; everything when `allChanged_`.
  std::optional<Target> shown_;
  std::vector<CoveredPixels::Pixel> changedPixels_;
  std::vector<QRect> changedRects_;
  bool allChanged_ = true;
};

}  // namespace kestrune
