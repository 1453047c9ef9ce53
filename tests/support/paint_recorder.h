#pragma once
// Records every paint the application delivers while it lives: which widget, and the region
// it was asked to paint, in the widget's own coordinates. Window tests use it to check that a
// change repaints what changed and nothing around it.

#include <QApplication>
#include <QPaintEvent>
#include <QPointer>
#include <QRegion>
#include <QWidget>
#include <algorithm>
#include <vector>

namespace kestrune::test {

class PaintRecorder final : public QObject {
 public:
  struct Paint {
    QPointer<QWidget> widget;
    QRegion region;
  };

  PaintRecorder() { QApplication::instance()->installEventFilter(this); }
  ~PaintRecorder() override { QApplication::instance()->removeEventFilter(this); }

  // Delivers what is pending (layout requests first, then the paints they caused).
  static void settle() {
    for (int i = 0; i < 3; ++i) {
      QApplication::sendPostedEvents();
      QApplication::processEvents();
    }
  }

  const std::vector<Paint>& paints() const { return paints_; }
  void clear() { paints_.clear(); }
  // The widgets painted, each once, in the order of their first paint.
  std::vector<QWidget*> widgets() const {
    std::vector<QWidget*> w;
    for (const Paint& p : paints_)
      if (std::find(w.begin(), w.end(), p.widget.data()) == w.end()) w.push_back(p.widget);
    return w;
  }
  // Everything `widget` was asked to paint, in its own coordinates.
  QRegion regionOf(const QWidget* widget) const {
    QRegion r;
    for (const Paint& p : paints_)
      if (p.widget == widget) r += p.region;
    return r;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && watched->isWidgetType())
      paints_.push_back(
          {static_cast<QWidget*>(watched), static_cast<QPaintEvent*>(event)->region()});
    return false;
  }

 private:
  std::vector<Paint> paints_;
};

}  // namespace kestrune::test
