#include "ui/widgets.h"

#include <QHBoxLayout>
#include <QPalette>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace kestrune {

QRect fittedGeometry(QRect wanted, QSize minimum, QRect available, QMargins frame) {
  const QSize room = available.size().shrunkBy(frame);
  const QSize size = wanted.size().boundedTo(room).expandedTo(minimum);
  const QSize outer = size.grownBy(frame);
  const int x =
      std::max(available.left(), std::min(wanted.x(), available.right() + 1 - outer.width()));
  const int y =
      std::max(available.top(), std::min(wanted.y(), available.bottom() + 1 - outer.height()));
  return {QPoint(x, y), size};
}

void placeOnScreen(QWidget* window, QPoint at, QSize size) {
  // Before it is shown the window manager's frame is not known: room for a title bar and a rim.
  const QMargins frame(4, 30, 4, 4);
  const QRect available = window->screen() ? window->screen()->availableGeometry() : QRect();
  QRect r(at, size.expandedTo(window->minimumSizeHint()));
  if (available.isValid()) r = fittedGeometry(r, window->minimumSizeHint(), available, frame);
  window->resize(r.size());
  window->move(r.topLeft());
}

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

namespace {

constexpr int kUnitGap = 3;  // between a box and its unit

}  // namespace

QWidget* boxWithUnit(QLineEdit* box, const char* unitName, const QString& unit,
                     const QString& widestUnitOfColumn) {
  auto* pair = new QWidget(box->parentWidget());
  auto* label = namedLabel(pair, unitName, unit);
  if (!widestUnitOfColumn.isEmpty())
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(widestUnitOfColumn));
  const bool fixed = box->minimumWidth() == box->maximumWidth();
  const int room = fixed ? box->width() : box->sizeHint().width();
  const int width = room - label->sizeHint().width() - kUnitGap;
  if (fixed)
    box->setFixedWidth(width);
  else
    box->setMaximumWidth(width);
  // Grows and shrinks as the box would, so that its row keeps the box's height.
  pair->setSizePolicy(box->sizePolicy());
  auto* row = new QHBoxLayout(pair);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(kUnitGap);
  row->addWidget(box);
  row->addWidget(label);
  // Wider than asked for (a column of wider fields), the unit stays beside the box.
  row->addStretch();
  return pair;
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

QRect fitInside(const QRect& area, const QMargins& frame, QSize size, QSize minimum,
                QPoint position) {
  const QSize framing(frame.left() + frame.right(), frame.top() + frame.bottom());
  const QSize fitted = size.boundedTo(area.size() - framing).expandedTo(minimum);
  const QSize outer = fitted + framing;
  // Moved in from the right and bottom first, so that a window larger than the screen keeps
  // its top-left corner (and its title bar) in view.
  const int x = std::max(area.left(), std::min(position.x(), area.right() + 1 - outer.width()));
  const int y = std::max(area.top(), std::min(position.y(), area.bottom() + 1 - outer.height()));
  return {QPoint(x, y), fitted};
}

QRect fitOnScreen(const QWidget* window, QSize size, QPoint position) {
  const QScreen* screen = window->screen();
  if (!screen) return {position, size};
  // The frame is the window manager's; two lines of the window's font are a fair guess for
  // its title bar, a few pixels for its borders.
  const QMargins frame(4, 2 * window->fontMetrics().height(), 4, 4);
  return fitInside(screen->availableGeometry(), frame, size, window->minimumSizeHint(), position);
}

}  // namespace kestrune
