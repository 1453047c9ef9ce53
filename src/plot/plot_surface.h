#pragma once
// An oscilloscope-like drawing surface: a dark bezel around an image that keeps the last
// drawing between paints, so being uncovered repaints nothing. The owner draws into image()
// and calls update(); the surface hands the mouse, resizes and an overlay (a rubber band drawn
// on top of the image) back to its owner through the handlers.

#include <QImage>
#include <QWidget>
#include <functional>

namespace kestrune {

class PlotSurface final : public QWidget {
 public:
  // Dark rim around the drawing, so that the white frame stands out from the window.
  static constexpr int kBezel = 3;

  // `initial` is the drawing's size in pixels; the widget adds the bezel around it.
  PlotSurface(QSize initial, QWidget* parent);

  // The mouse in the drawing's pixels (the bezel taken off). `button` is the button that went
  // down or up (Qt::NoButton for a move), `buttons` those held.
  struct Mouse {
    Qt::MouseButton button = Qt::NoButton;
    Qt::MouseButtons buttons;
    QPointF at;
  };
  std::function<void(const Mouse&)> onPress, onMove, onRelease;
  // Runs after a resize: the owner redraws the image at the new size.
  std::function<void()> onResize;
  // Painted over the image on every paint, in the drawing's pixels.
  std::function<void(QPainter&)> overlay;

  // The size of the drawing: the widget less the bezel.
  QSize drawingSize() const;
  // The image to draw into, at the drawing's size (reallocated when the widget has changed its
  // size since the last drawing).
  QImage& canvas();
  // The last drawing, as it is shown.
  const QImage& image() const { return image_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  static Mouse mouseOf(const QMouseEvent& event, Qt::MouseButton button);

  QSize initial_;
  QImage image_;
};

}  // namespace kestrune
