#include "ui/caret_rest.h"

#include <QApplication>
#include <QEvent>

namespace kestrune {

CaretRest::CaretRest(int restAfterMs, QObject* parent)
    : QObject(parent), blinkMs_(QApplication::cursorFlashTime()) {
  quiet_.setSingleShot(true);
  quiet_.setInterval(restAfterMs);
  connect(&quiet_, &QTimer::timeout, this, &CaretRest::rest);
  QApplication::instance()->installEventFilter(this);
  // A platform that does not blink the caret has nothing to rest.
  if (blinkMs_ > 0) quiet_.start();
}

CaretRest::~CaretRest() {
  if (resting_) QApplication::setCursorFlashTime(blinkMs_);
}

void CaretRest::rest() {
  if (resting_ || blinkMs_ <= 0) return;
  resting_ = true;
  // A flash time of 0 stops the blink of every caret at once, each left lit.
  QApplication::setCursorFlashTime(0);
}

void CaretRest::wake() {
  if (blinkMs_ <= 0) return;
  if (resting_) {
    resting_ = false;
    QApplication::setCursorFlashTime(blinkMs_);
  }
  quiet_.start();
}

bool CaretRest::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::InputMethod:
    case QEvent::FocusIn:
      wake();
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace kestrune
