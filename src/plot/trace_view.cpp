#include "plot/trace_view.h"

#include <QEvent>
#include <QPainter>
#include <cmath>

#include "common/numeric_text.h"
#include "plot/trace_markers.h"
#include "traces/curve_colours.h"
#include "traces/trace_decoding.h"
#include "ui/widgets.h"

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

namespace {

const QColor kCurrentLabelColour{255, 0, 0};
const QColor kVelocityLabelColour{0, 128, 0};
const QColor kPositionLabelColour{255, 128, 255};

}  // namespace

TraceView::TraceView(TraceState& traces, const CurveColours* colours, TraceViewOptions options,
                     QWidget* parent)
    : QWidget(parent), traces_(traces), colours_(colours), options_(std::move(options)) {
  // The plot area (Picture1) keeps its last drawing, so being uncovered repaints nothing.
  plot_ = new PlotSurface(options_.plotSize, this);
  plot_->setObjectName("Picture1");
  plot_->onResize = [this] { drawTraces(); };
  plot_->overlay = [this](QPainter& p) { return paintOverlay(p); };
  plot_->onPress = [this](const PlotSurface::Mouse& m) {
    pressedWith_ = m.modifiers;
    if (m.button == Qt::LeftButton) pressed(m.at);
  };
  plot_->onMove = [this](const PlotSurface::Mouse& m) { moved(m.at, m.buttons & Qt::LeftButton); };
  plot_->onRelease = [this](const PlotSurface::Mouse& m) {
    if (m.button == Qt::LeftButton) released(m.at);
  };
  const char* names[] = {"Label3", "Label4", "Label6", "Label5"};  // in the order of Axis
  for (int a = 0; a < 4; ++a) {
    for (int i = 0; i < 11; ++i) {
      labels_[a][i] = new QLabel(this);
      labels_[a][i]->setObjectName(QString("%1(%2)").arg(names[a]).arg(i));
    }
  }
  const std::pair<const char*, QString> titles[] = {{"Label9", options_.currentTitle},
                                                    {"Label8", options_.timeTitle},
                                                    {"Label10", options_.velocityTitle},
                                                    {"Label11", options_.positionTitle}};
  for (int i = 0; i < 4; ++i) {
    titles_[i] = new QLabel(titles[i].second, this);
    titles_[i]->setObjectName(titles[i].first);
  }
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

  setLabels(emptyPlotLabels(options_.emptyCurrentDecimals, systemDecimalSeparator()));
  if (!options_.colourLabelsByCurves) {
    for (int i = 0; i < 11; ++i) {
      setTextColour(label(Axis::Current, i), kCurrentLabelColour);
      setTextColour(label(Axis::Velocity, i), kVelocityLabelColour);
      setTextColour(label(Axis::Position, i), kPositionLabelColour);
    }
  }
  zoom_.reset(traces_);
}

QLabel* TraceView::label(Axis axis, int index) const {
  return labels_[int(axis)][index];
}
QLabel* TraceView::title(Axis axis) const {
  return titles_[int(axis)];
}
QWidget* TraceView::plotArea() const {
  return plot_;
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

void TraceView::setLabels(const AxisTexts& t) {
  // A capture on the same scales as the last one leaves every label as it is: nothing to lay
  // out or repaint around the plot.
  bool changed = false;
  auto set = [&changed](QLabel* l, const QString& text) {
    if (l->text() == text) return;
    l->setText(text);
    changed = true;
  };
  for (int i = 0; i < 11; ++i) {
    set(label(Axis::Current, i), t.current[i]);
    set(label(Axis::Time, i), t.time[i]);
    set(label(Axis::Velocity, i), t.velocity[i]);
    set(label(Axis::Position, i), t.position[i]);
  }
  if (changed) layoutAxes();
}

void TraceView::relabel() {
  zoom_.reset(traces_);
  scaleTraces(traces_, traces_.positionAxisSelector, scaleFactors(traces_));
  // Captures on the scales of the last one keep its label texts, without writing them anew.
  const LevelZeroKey key{traces_.scale[kCurrent].fullScale,
                         traces_.scale[kCurrent].division,
                         traces_.scale[kVelocity].fullScale,
                         traces_.scale[kVelocity].division,
                         traces_.scale[positionChannel()].fullScale,
                         traces_.scale[positionChannel()].division,
                         traces_.traceTimeCode,
                         positionChannel(),
                         systemDecimalSeparator()};
  if (!levelZero_ || levelZero_->first != key)
    levelZero_.emplace(key, levelZeroLabels(traces_, positionChannel(), key.separator));
  setLabels(levelZero_->second);
}

void TraceView::setSpectrum(std::optional<SpectrumLayout> layout) {
  // Bins and samples are different axes: a marker does not carry over between the views.
  if (spectrum_.has_value() != layout.has_value()) clearMarkers();
  spectrum_ = std::move(layout);
  if (!spectrum_) return;
  for (int i = 0; i < 11; ++i) {
    label(Axis::Time, i)->setText(spectrum_->frequency[i]);
    label(Axis::Current, i)->setText(spectrum_->energy[i]);
  }
  layoutAxes();
}

void TraceView::setReferences(std::vector<ReferenceCurves> references, bool redraw) {
  references_ = std::move(references);
  if (redraw) drawTraces();
}

std::vector<CurveStyle> TraceView::curveStyles() const {
  std::vector<CurveStyle> styles = options_.curves;
  if (options_.userColours && colours_) {
    for (CurveStyle& s : styles) {
      switch (s.channel) {
        case kPosErr:
          s.colour = colours_->posErr;
          break;
        case kPosBak:
          s.colour = colours_->posBak;
          break;
        case kPosRef:
          s.colour = colours_->posRef;
          break;
        case kVelocity:
          s.colour = colours_->velocity;
          break;
        default:
          s.colour = colours_->current;
          break;
      }
    }
  }
  return styles;
}

void TraceView::drawTraces() {
  const QSize size = surfaceSize();
  QImage& canvas = plot_->canvas();
  CoveredPixels& last = covered_[lastCovered_];
  CoveredPixels& now = covered_[1 - lastCovered_];
  // The image as the last drawing left it: that drawing taken off leaves the frame, for the few
  // pixels the curves took.
  const bool framed = coveredImage_ == canvas.cacheKey() && last.takeOff(canvas);
  QPainter p(&canvas);
  if (!framed) paintPlotFrame(p, size);
  now.begin(canvas);
  if (curvesAllowed_) {
    if (spectrum_) {
      now.keepAll();
      paintSpectrum(p, size, traces_.spectrumMagnitude, *spectrum_);
      paintSpectrumPeak(p, size, *spectrum_);
    } else {
      const ZoomLevel& level = zoom_.current(traces_);
      const PlotWindow window = zoom_.window(traces_);
      const std::vector<CurveStyle> styles = curveStyles();
      for (const ReferenceCurves& kept : references_)
        paintReferenceTraces(p, size, kept, window, level.left, level.width, styles, &now);
      paintTraces(p, size, traces_, window, level.left, level.width, styles, &now);
      paintReferenceLegend(p, size, references_, &now);
      if (options_.colourLabelsByCurves) colourLabels();
    }
    if (markers_.a || markers_.b)
      paintMarkers(p, size, shownWindow(), markerSubject(traces_, showsSpectrum()).axis, markers_,
                   &now);
  }
  p.end();
  lastCovered_ = 1 - lastCovered_;
  coveredImage_ = canvas.cacheKey();
  if (framed)
    plot_->updateDrawing(last, now);
  else
    plot_->updateDrawing();
  markersMoved();
}

void TraceView::colourLabels() {
  const auto styles = curveStyles();
  auto colourOf = [&](Channel c) {
    for (const auto& s : styles)
      if (s.channel == c) return s.colour;
    return QColor(Qt::black);
  };
  QColor position = kPositionLabelColour;
  for (Channel c : {kPosErr, kPosBak, kPosRef})
    if (traces_.channelOn(c)) position = colourOf(c);
  // Colours as they were: nothing to set (each label would rebuild its palette).
  const std::array<QColor, 2> colours{colourOf(kCurrent), position};
  if (labelColours_ == colours) return;
  labelColours_ = colours;
  for (int i = 0; i < 11; ++i) {
    setTextColour(label(Axis::Current, i), colours[0]);
    setTextColour(label(Axis::Velocity, i), kVelocityLabelColour);
    setTextColour(label(Axis::Position, i), colours[1]);
  }
}

bool TraceView::paintOverlay(QPainter& p) {
  if (!dragging_ || spectrum_) return false;
  paintRubberBand(p, surfaceSize(), zoom_.window(traces_), from_, to_);
  return true;
}

void TraceView::pressed(QPointF px) {
  if (!mouseAllowed()) return;
  pressedAt_ = px;
  from_ = to_ = fromPixels(zoom_.window(traces_), surfaceSize(), px);
  dragging_ = true;
}

void TraceView::moved(QPointF px, bool leftHeld) {
  if (!mouseAllowed()) return;
  pointer_ = px;
  const PlotPoint at = fromPixels(zoom_.window(traces_), surfaceSize(), px);
  if (leftHeld && dragging_) {
    to_ = at;
    plot_->updateDrawing();
  } else if (!leftHeld && options_.readout) {
    emit readoutChanged(cursorReadout(zoom_.current(traces_), traces_.positionAxisSelector,
                                      traces_.traceTimeCode, at, systemDecimalSeparator()));
  }
}

void TraceView::released(QPointF px) {
  if (!dragging_ || !mouseAllowed()) {
    dragging_ = false;
    return;
  }
  dragging_ = false;
  // The left button zooms (a plain click steps back a level); with Ctrl held a click drops
  // marker A instead, with Ctrl+Shift marker B. The pointer moving a few pixels makes it a drag.
  constexpr double kClickSlop = 3;
  const QPointF moved = px - pressedAt_;
  const bool markerClick = pressedWith_ & Qt::ControlModifier;
  if (markerClick && std::abs(moved.x()) <= kClickSlop && std::abs(moved.y()) <= kClickSlop) {
    const PlotPoint at = fromPixels(shownWindow(), surfaceSize(), px);
    dropMarker(pressedWith_ & Qt::ShiftModifier ? Marker::B : Marker::A, at.x);
    plot_->updateDrawing();
    return;
  }
  if (spectrum_) {
    plot_->updateDrawing();
    return;
  }
  to_ = fromPixels(zoom_.window(traces_), surfaceSize(), px);
  zoomTo(from_, to_);
}

void TraceView::zoomTo(PlotPoint from, PlotPoint to) {
  zoom_.release(traces_, from, to, traces_.positionAxisSelector);
  if (curvesAllowed_) setLabels(zoom_.labels(traces_, positionChannel(), systemDecimalSeparator()));
  drawTraces();
  emit zoomed();
}

void TraceView::zoomOut() {
  // A release where it was pressed is the zoom's step back.
  if (spectrum_ || zoom_.level() == 0 || !mouseAllowed()) return;
  zoomTo(from_, from_);
}

PlotWindow TraceView::shownWindow() {
  if (spectrum_) return {0, spectrum_->xSpan, spectrum_->yTop, -spectrum_->yTop};
  return zoom_.window(traces_);
}

}  // namespace kestrune
