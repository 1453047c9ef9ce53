#pragma once
// Small helpers every window uses to build its controls: twips as the window geometry is
// given, named labels, text and back colours.

#include <QColor>
#include <QLabel>
#include <QLineEdit>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

namespace kestrune {

// Window positions and sizes are given in twips; at 96 dpi a pixel is 15 twips.
constexpr int kTwipsPerPixel = 15;
constexpr int twips(int t) {
  return t / kTwipsPerPixel;
}
inline QSize twipsSize(int width, int height) {
  return {twips(width), twips(height)};
}
inline QPoint twipsPoint(int x, int y) {
  return {twips(x), twips(y)};
}

// A window's initial geometry on the screen: `wanted` (the place of its frame, the size of its
// inside) shrunk to what `available` holds, never below `minimum`, and moved back so that the
// window with its frame stays on the screen (a 1366 x 768 laptop at 150 % scaling). The result
// is given the same way.
QRect fittedGeometry(QRect wanted, QSize minimum, QRect available, QMargins frame);
// Gives `window` its place and size in twips, fitted into the screen it opens on.
void placeOnScreen(QWidget* window, QPoint at, QSize size);

// A label carrying its given control name. A point size of 0 keeps the window's font size.
QLabel* namedLabel(QWidget* parent, const char* name, const QString& text, int pointSize = 0,
                   bool bold = false);
// The box with the unit of its value in a small label to its right, as one widget for the box's
// place in a layout. The box gives up the label's width (its own width, or the width it asks
// for), so that box and unit together take the room the box alone took and no control around
// them moves. The label carries `unitName`; hiding the returned widget hides both. Given the
// widest unit of the box's column, the label takes its width, so the column's boxes end together.
QWidget* boxWithUnit(QLineEdit* box, const char* unitName, const QString& unit,
                     const QString& widestUnitOfColumn = {});

// Gives `widget` a text (foreground) colour.
void setTextColour(QWidget* widget, const QColor& colour);
// Fills `widget` with a back colour, as the lamps and colour buttons are shown.
void setBackColour(QWidget* widget, const QColor& colour);

// A window's initial geometry kept on the screen: `size` (given in twips, so made for 96 dpi)
// no larger than the screen's free area less room for the title bar, never smaller than the
// window's layout needs, and `position` moved in so that the whole window shows. At 150 %
// scaling a window laid out for 1366 x 768 would otherwise run off the bottom of the screen.
QRect fitOnScreen(const QWidget* window, QSize size, QPoint position);
// The same within a given free area (the screen's) for a window manager's frame of `frame`
// (the title bar on top). The position is the frame's top-left corner, as QWidget::move takes
// it; the size is the window's own, inside the frame.
QRect fitInside(const QRect& area, const QMargins& frame, QSize size, QSize minimum,
                QPoint position);

}  // namespace kestrune
