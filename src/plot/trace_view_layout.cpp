// The trace view's axes around the plot: the room the label columns take, where the labels and
// titles sit around the drawing surface, and the tick marks at the grid lines.
#include <QEvent>
#include <QPainter>

#include "plot/trace_view.h"

namespace kestrune {

constexpr int kBezel = PlotSurface::kBezel;
constexpr int kTick = 4;    // tick marks outside the rim, one per grid line
constexpr int kMargin = 4;  // between the view's edge and its titles
constexpr int kTextGap = 4;
constexpr int kColumnGap = 10;  // between the velocity and the position labels
// Wide enough for the labels of the first zoom levels ("-2.000", "-12345", "-0.83500") and for
// either title of the current axis, so the screen keeps its size while the engineer zooms.
const char* const kReservedLabel = "-00000.000";

int axisLabelStride(double spacing, int extent, int gap) {
  for (int stride : {1, 2, 5})
    if (spacing * stride >= extent + gap) return stride;
  return 10;
}

void TraceView::setTitleBarWidget(QWidget* widget) {
  titleBarWidget_ = widget;
  widget->setParent(this);
  widget->show();
  layoutAxes();
}

void TraceView::setAxisVisible(Axis axis, bool visible) {
  if (axisVisible_[int(axis)] == visible) return;
  axisVisible_[int(axis)] = visible;
  titles_[int(axis)]->setVisible(visible);
  layoutAxes();
  update();  // the axis's tick marks come or go
}

// Room around the drawing surface: the label columns grow with their widest text, never below
// the reserved width, so deep zoom levels with many decimals stay readable.
struct TraceView::Margins {
  int current = 0, velocity = 0, position = 0;   // label column widths
  int left = 0, top = 0, right = 0, bottom = 0;  // from the view's edges to the surface
  int lineHeight = 0;
};

TraceView::Margins TraceView::margins() const {
  const QFontMetrics fm = fontMetrics();
  auto widest = [&](Axis axis, int atLeast) {
    int w = std::max(atLeast, fm.horizontalAdvance(kReservedLabel));
    for (const QLabel* l : labels_[int(axis)]) w = std::max(w, fm.horizontalAdvance(l->text()));
    return w;
  };
  Margins m;
  m.lineHeight = fm.height();
  m.current = widest(Axis::Current, fm.horizontalAdvance(title(Axis::Current)->text()));
  m.velocity = widest(Axis::Velocity, fm.horizontalAdvance(title(Axis::Velocity)->text()));
  m.position = widest(Axis::Position, fm.horizontalAdvance(title(Axis::Position)->text()));
  const int outside = kBezel + kTick + kTextGap;
  m.left = kMargin + m.current + outside;
  m.right = outside + m.velocity + kColumnGap + m.position + kMargin;
  // Titles above, then half a label, as the top labels are centred on the top edge.
  m.top = kMargin + m.lineHeight + m.lineHeight / 2 + kTextGap;
  m.bottom = std::max(m.lineHeight / 2, kBezel + kTick) + kTextGap + 2 * m.lineHeight + 1 + kMargin;
  return m;
}

QSize TraceView::sizeHint() const {
  const Margins m = margins();
  return options_.plotSize + QSize(m.left + m.right, m.top + m.bottom);
}

QSize TraceView::minimumSizeHint() const {
  const Margins m = margins();
  return QSize(240 + m.left + m.right, 160 + m.top + m.bottom);
}

QRect TraceView::screenRect() const {
  return plot_->geometry().adjusted(kBezel, kBezel, -kBezel, -kBezel);
}

QSize TraceView::surfaceSize() const {
  return screenRect().size();
}

bool TraceView::event(QEvent* e) {
  // A label or title that changed its text asks for a new layout.
  if (e->type() == QEvent::LayoutRequest) layoutAxes();
  return QWidget::event(e);
}

void TraceView::resizeEvent(QResizeEvent*) {
  layoutAxes();
}

void TraceView::layoutAxes() {
  const Margins m = margins();
  const QRect screen(m.left, m.top, std::max(20, width() - m.left - m.right),
                     std::max(20, height() - m.top - m.bottom));
  plot_->setGeometry(screen.adjusted(-kBezel, -kBezel, kBezel, kBezel));
  const int outside = kBezel + kTick + kTextGap;
  const int velocityX = screen.right() + 1 + outside;
  const int positionX = velocityX + m.velocity + kColumnGap;
  placeVertical(Axis::Current, kMargin, m.current, Qt::AlignRight, screen);
  placeVertical(Axis::Velocity, velocityX, m.velocity, Qt::AlignLeft, screen);
  placeVertical(Axis::Position, positionX, m.position, Qt::AlignLeft, screen);
  const int timeTop = screen.bottom() + 1 + std::max(m.lineHeight / 2, kBezel + kTick) + kTextGap;
  placeTime(screen, timeTop);

  const int h = m.lineHeight;
  titles_[int(Axis::Current)]->setGeometry(kMargin, kMargin, m.current, h);
  titles_[int(Axis::Current)]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  titles_[int(Axis::Velocity)]->setGeometry(velocityX, kMargin, m.velocity, h);
  titles_[int(Axis::Position)]->setGeometry(positionX, kMargin, m.position, h);
  titles_[int(Axis::Time)]->setGeometry(screen.left(), timeTop + h + 1, screen.width(), h);
  titles_[int(Axis::Time)]->setAlignment(Qt::AlignCenter);
  if (titleBarWidget_) {
    const int w = titleBarWidget_->sizeHint().width();
    titleBarWidget_->setGeometry(screen.right() - w, kMargin / 2, w, h + kMargin);
  }
  // The view itself paints only the tick marks, which follow the screen; labels that moved or
  // changed repaint themselves.
  if (screen != ticksFor_) {
    ticksFor_ = screen;
    update();
  }
}

void TraceView::placeVertical(Axis axis, int x, int width, Qt::Alignment align,
                              const QRect& screen) {
  const int h = fontMetrics().height();
  const int stride = axisLabelStride(screen.height() / 10.0, h, 1);
  for (int i = 0; i < 11; ++i) {
    QLabel* l = label(axis, i);
    const int y = screen.top() + gridLine(screen.height(), 10 - i);
    l->setAlignment(align | Qt::AlignVCenter);
    l->setGeometry(x, y - h / 2, width, h);
    const bool shown = axisVisible_[int(axis)] && i % stride == 0;
    if (l->isVisibleTo(this) != shown) l->setVisible(shown);
  }
}

void TraceView::placeTime(const QRect& screen, int top) {
  const QFontMetrics fm = fontMetrics();
  int widest = 0;
  for (const QLabel* l : labels_[int(Axis::Time)])
    widest = std::max(widest, fm.horizontalAdvance(l->text()));
  const int stride = axisLabelStride(screen.width() / 10.0, widest, fm.horizontalAdvance("00"));
  for (int i = 0; i < 11; ++i) {
    QLabel* l = label(Axis::Time, i);
    // Odd widths keep the text's centre on the line's pixel.
    const int w = (fm.horizontalAdvance(l->text()) + 2) | 1;
    const int x = screen.left() + gridLine(screen.width(), i);
    l->setAlignment(Qt::AlignCenter);
    l->setGeometry(x - w / 2, top, w, fm.height());
    const bool shown = axisVisible_[int(Axis::Time)] && i % stride == 0;
    if (l->isVisibleTo(this) != shown) l->setVisible(shown);
  }
}

void TraceView::paintEvent(QPaintEvent*) {
  // Tick marks outside the rim at every grid line of the axes that are shown.
  QPainter p(this);
  QColor tick = palette().color(QPalette::WindowText);
  tick.setAlpha(150);
  const QRect s = screenRect();
  const int l = s.left() - kBezel - kTick, r = s.right() + 1 + kBezel, b = s.bottom() + 1 + kBezel;
  for (int i = 0; i <= 10; ++i) {
    const int y = s.top() + gridLine(s.height(), i);
    const int x = s.left() + gridLine(s.width(), i);
    if (axisVisible_[int(Axis::Current)]) p.fillRect(QRect(l, y, kTick, 1), tick);
    if (axisVisible_[int(Axis::Velocity)] || axisVisible_[int(Axis::Position)])
      p.fillRect(QRect(r, y, kTick, 1), tick);
    if (axisVisible_[int(Axis::Time)]) p.fillRect(QRect(x, b, 1, kTick), tick);
  }
}

}  // namespace kestrune
