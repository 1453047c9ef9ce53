#include "ui/widgets.h"

#include <QPalette>

namespace kestrune {

QLabel* namedLabel(QWidget* parent, const char* name, const QString& text, int pointSize,
                   bool bold) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  if (pointSize > 0 || bold) {
    QFont f = l->font();
    if (pointSize > 0) f.setPointSizeF(pointSize);
    f.setBold(bold);
    l->setFont(f);
  }
  return l;
}

void setTextColour(QWidget* widget, const QColor& colour) {
  QPalette p = widget->palette();
  p.setColor(QPalette::WindowText, colour);
  p.setColor(QPalette::ButtonText, colour);
  widget->setPalette(p);
}

void setBackColour(QWidget* widget, const QColor& colour) {
  QPalette p = widget->palette();
  p.setColor(QPalette::Window, colour);
  p.setColor(QPalette::Button, colour);
  widget->setPalette(p);
  widget->setAutoFillBackground(true);
}

}  // namespace kestrune
