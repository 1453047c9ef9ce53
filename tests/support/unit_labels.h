#pragma once
// Checks for the unit beside a box: it reads its unit, stands right of the box at the box's
// height and covers no other control of the window.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QRect>
#include <QWidget>

namespace kestrune::test {

inline QRect rectIn(const QWidget* window, const QWidget* widget) {
  return {widget->mapTo(window, QPoint(0, 0)), widget->size()};
}

inline void expectUnitBesideBox(const QWidget* window, const QLineEdit* box, const QLabel* unit,
                                const QString& text) {
  ASSERT_NE(box, nullptr);
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(unit->text(), text);
  EXPECT_TRUE(unit->isVisible());
  const QRect b = rectIn(window, box);
  const QRect u = rectIn(window, unit);
  EXPECT_GT(u.left(), b.right()) << "the unit stands right of its box";
  EXPECT_LE(u.left() - b.right(), 8) << "close to the box it belongs to";
  EXPECT_TRUE(u.top() <= b.bottom() && b.top() <= u.bottom()) << "at the height of its box";
  EXPECT_GE(u.width(), unit->fontMetrics().horizontalAdvance(text)) << "the unit is not cut";
  for (const QWidget* other : window->findChildren<QWidget*>()) {
    if (other == unit || !other->isVisible() || other->isAncestorOf(unit)) continue;
    EXPECT_FALSE(rectIn(window, other).intersects(u))
        << unit->objectName().toStdString() << " covers " << other->objectName().toStdString()
        << " (" << other->metaObject()->className() << ")";
  }
}

}  // namespace kestrune::test
