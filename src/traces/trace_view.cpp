/*
 * Shows a capture, or its spectrum, as a plot with labelled axes, and lets the mouse zoom into it.
 * drawTraces renders frame and curves into an image; the plot widget copies that image on each
 * paint and adds the drag rectangle on top. Mouse events go from the plot widget to TraceView,
 * which keeps the drag in plot coordinates and hands the finished rectangle to the zoom object.
 * Samples, scales and plot arrays live in the shared TraceState, so after they change the caller
 * must have the labels and the image renewed.
 */
#include "traces/trace_view.h"

#include <QGridLayout>
#include <QMouseEvent>
#include <QPainter>

#include "common/numeric_text.h"
#include "shell/app_state.h"
#include "traces/trace_decoding.h"

namespace kestrune {

// Picture1: keeps its last drawing in an image, so being uncovered repaints nothing.
class PlotArea final : public QWidget {
 public:
  PlotArea(TraceView* view, QSize size) : QWidget(view), view_(view), initial_(size) {
    setObjectName("Picture1");
    setMinimumSize(240, 160);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Without tracking, Qt sends move events only while a button is held, and the cursor readout
    // would not follow a free mouse.
    setMouseTracking(true);
  }
  QSize sizeHint() const override { return initial_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // The drag rectangle goes onto the widget and not into the image, so moving it needs no
    // redrawing of the curves and leaves no traces behind.
    p.drawImage(0, 0, view_->image_);
    view_->paintOverlay(p);
  }
  // The image has the size of the widget, so a new size needs a new drawing.
  void resizeEvent(QResizeEvent*) override { view_->drawTraces(); }
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) view_->pressed(e->position());
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    // A move event has no button of its own, so the held state comes from buttons(), unlike in
    // press and release.
    view_->moved(e->position(), e->buttons() & Qt::LeftButton);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) view_->released(e->position());
  }

 private:
  TraceView* view_;
  QSize initial_;
};

// Eleven labels beside (or below) the plot, each at its grid line.
class AxisStrip final : public QWidget {
 public:
  AxisStrip(const QString& name, Qt::Orientation o, QWidget* parent)
      : QWidget(parent), orientation_(o) {
    for (int i = 0; i < 11; ++i) {
      labels_[i] = new QLabel(this);
      labels_[i]->setObjectName(QString("%1(%2)").arg(name).arg(i));
      labels_[i]->setAlignment(o == Qt::Vertical ? Qt::AlignRight | Qt::AlignVCenter
                                                 : Qt::AlignCenter);
    }
    // Room for a long number is reserved up front, so the minimum width does not depend on the
    // texts set later.
    const int w = fontMetrics().horizontalAdvance("-00000.00000") + 4;
    if (o == Qt::Vertical)
      setMinimumWidth(w);
    else
      setMinimumHeight(fontMetrics().height() + 4);
  }
  QLabel* label(int i) const { return labels_[i]; }

 protected:
  void resizeEvent(QResizeEvent*) override {
    const int h = fontMetrics().height() + 2;
    for (int i = 0; i < 11; ++i) {
      if (orientation_ == Qt::Vertical) {
        // Label 0 belongs to the bottom line, so y falls as i grows. With a height of 401 and h =
        // 18, label 5 is centred on row 200 and starts at 191.
        int y = height() - 1 - (height() - 1) * i / 10 - h / 2;
        // The end labels would stick out by half their height and are pushed inside. The inner max
        // keeps the upper bound from falling below 0 in a very low strip, which std::clamp does
        // not permit.
        y = std::clamp(y, 0, std::max(0, height() - h));
        labels_[i]->setGeometry(0, y, width() - 4, h);
      } else {
        const int w = width() / 10;
        int x = (width() - 1) * i / 10 - w / 2;
        // In a strip 501 wide, w is 50 and label 10 would start at 475; it is held at 451 so that
        // its text is not cut off.
        x = std::clamp(x, 0, std::max(0, width() - w));
        labels_[i]->setGeometry(x, 0, w, h);
      }
    }
  }

 private:
  Qt::Orientation orientation_;
  std::array<QLabel*, 11> labels_{};
};

namespace {

const QColor kCurrentLabelColour{255, 0, 0};
const QColor kVelocityLabelColour{0, 128, 0};
const QColor kPositionLabelColour{255, 128, 255};

void setTextColour(QLabel* l, const QColor& c) {
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, c);
  l->setPalette(p);
}

}  // namespace

// `colours` may be null; curveStyles then keeps the colours given in the options.
TraceView::TraceView(TraceState& traces, const CurveColours* colours, TraceViewOptions options,
                     QWidget* parent)
    : QWidget(parent), traces_(traces), colours_(colours), options_(std::move(options)) {
  plot_ = new PlotArea(this, options_.plotSize);
  strips_[int(Axis::Current)] = new AxisStrip("Label3", Qt::Vertical, this);
  strips_[int(Axis::Time)] = new AxisStrip("Label4", Qt::Horizontal, this);
  strips_[int(Axis::Velocity)] = new AxisStrip("Label6", Qt::Vertical, this);
  strips_[int(Axis::Position)] = new AxisStrip("Label5", Qt::Vertical, this);
  // Stored by position but looked up by int(axis), so the rows must stay in the order of the Axis
  // enumerators.
  const std::pair<const char*, QString> titles[] = {{"Label9", options_.currentTitle},
                                                    {"Label8", options_.timeTitle},
                                                    {"Label10", options_.velocityTitle},
                                                    {"Label11", options_.positionTitle}};
  for (int i = 0; i < 4; ++i) {
    titles_[i] = new QLabel(titles[i].second, this);
    titles_[i]->setObjectName(titles[i].first);
    titles_[i]->setAlignment(Qt::AlignCenter);
  }
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(2, 2, 2, 2);
  grid->setSpacing(2);
  grid->addWidget(titles_[int(Axis::Current)], 0, 0);
  grid->addWidget(titles_[int(Axis::Velocity)], 0, 2);
  grid->addWidget(titles_[int(Axis::Position)], 0, 3);
  grid->addWidget(strips_[int(Axis::Current)], 1, 0);
  grid->addWidget(plot_, 1, 1);
  grid->addWidget(strips_[int(Axis::Velocity)], 1, 2);
  grid->addWidget(strips_[int(Axis::Position)], 1, 3);
  grid->addWidget(strips_[int(Axis::Time)], 2, 1);
  grid->addWidget(titles_[int(Axis::Time)], 3, 1);
  // Only the plot's cell stretches, so extra window space goes to the curves and not to the
  // labels.
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(1, 1);

  setLabels(emptyPlotLabels(options_.emptyCurrentDecimals, systemDecimalSeparator()));
  // These colours are set once; with colourLabelsByCurves set, colourLabels chooses them anew
  // whenever traces are drawn.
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
  return strips_[int(axis)]->label(index);
}
QLabel* TraceView::title(Axis axis) const {
  return titles_[int(axis)];
}
QWidget* TraceView::plotArea() const {
  return plot_;
}

void TraceView::setAxisVisible(Axis axis, bool visible) {
  strips_[int(axis)]->setVisible(visible);
  titles_[int(axis)]->setVisible(visible);
}

void TraceView::setLabels(const AxisTexts& t) {
  for (int i = 0; i < 11; ++i) {
    label(Axis::Current, i)->setText(t.current[i]);
    label(Axis::Time, i)->setText(t.time[i]);
    label(Axis::Velocity, i)->setText(t.velocity[i]);
    label(Axis::Position, i)->setText(t.position[i]);
  }
}

// Returns to the unzoomed view: the plot arrays are refilled with the level 0 factors and the
// labels follow. The image is not redrawn here, so the curves on screen change only with the next
// drawTraces.
void TraceView::relabel() {
  zoom_.reset(traces_);
  scaleTraces(traces_, traces_.positionAxisSelector, scaleFactors(traces_));
  setLabels(levelZeroLabels(traces_, positionChannel(), systemDecimalSeparator()));
}

// The spectrum borrows the time strip for frequencies and the current strip for energies. Passing
// nullopt switches drawTraces back to the traces but leaves those texts in place until relabel or
// a zoom writes new ones. Neither case redraws the image.
void TraceView::setSpectrum(std::optional<SpectrumLayout> layout) {
  spectrum_ = std::move(layout);
  if (!spectrum_) return;
  for (int i = 0; i < 11; ++i) {
    label(Axis::Time, i)->setText(spectrum_->frequency[i]);
    label(Axis::Current, i)->setText(spectrum_->energy[i]);
  }
}

std::vector<CurveStyle> TraceView::curveStyles() const {
  // Works on a copy, so the colours in the options survive and apply again if the user's colours
  // are not wanted.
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
  const QSize size = plot_->size();
  // The image is kept between drawings and replaced only when the size changes. Its 32-bit format
  // is what lets paintTraces write curve pixels straight into memory.
  if (image_.size() != size) image_ = QImage(size, QImage::Format_RGB32);
  QPainter p(&image_);
  paintPlotFrame(p, size);
  // While curves are not allowed, the plot shows the bare frame, which also wipes an earlier
  // drawing.
  if (curvesAllowed_) {
    if (spectrum_) {
      paintSpectrum(p, size, traces_.spectrumMagnitude, *spectrum_);
    } else {
      const ZoomLevel& level = zoom_.current(traces_);
      paintTraces(p, size, traces_, zoom_.window(traces_), level.left, level.width, curveStyles());
      if (options_.colourLabelsByCurves) colourLabels();
    }
  }
  p.end();
  // update() only schedules a paint, so the painter on the image is already closed when paintEvent
  // copies it.
  plot_->update();
}

void TraceView::colourLabels() {
  const auto styles = curveStyles();
  auto colourOf = [&](Channel c) {
    for (const auto& s : styles)
      if (s.channel == c) return s.colour;
    return QColor(Qt::black);
  };
  QColor position = kPositionLabelColour;
  // The three position curves share one axis and the last one switched on wins: with error and
  // reference both on, the labels take the reference's colour. With none on, the fixed position
  // colour stays.
  for (Channel c : {kPosErr, kPosBak, kPosRef})
    if (traces_.channelOn(c)) position = colourOf(c);
  for (int i = 0; i < 11; ++i) {
    setTextColour(label(Axis::Current, i), colourOf(kCurrent));
    setTextColour(label(Axis::Velocity, i), kVelocityLabelColour);
    setTextColour(label(Axis::Position, i), position);
  }
}

void TraceView::paintOverlay(QPainter& p) {
  if (dragging_ && !spectrum_) paintRubberBand(p, plot_->size(), zoom_.window(traces_), from_, to_);
}

void TraceView::pressed(QPointF px) {
  if (!mouseAllowed()) return;
  // Both corners start at the same point, so a click without movement leaves an empty rectangle
  // and not one stretching from the previous drag.
  from_ = to_ = fromPixels(zoom_.window(traces_), plot_->size(), px);
  dragging_ = true;
}

void TraceView::moved(QPointF px, bool leftHeld) {
  if (!mouseAllowed()) return;
  const PlotPoint at = fromPixels(zoom_.window(traces_), plot_->size(), px);
  // A drag only moves the free corner and repaints the overlay; zooming waits for the release. The
  // readout is sent only while the left button is up.
  if (leftHeld && dragging_) {
    to_ = at;
    plot_->update();
  } else if (!leftHeld && options_.readout) {
    emit readoutChanged(cursorReadout(zoom_.current(traces_), traces_.positionAxisSelector,
                                      traces_.traceTimeCode, at, systemDecimalSeparator()));
  }
}

void TraceView::released(QPointF px) {
  if (!dragging_ || !mouseAllowed()) {
    // The drag ends even when the mouse is no longer allowed; otherwise a later move with the
    // button held could carry on with the old rectangle.
    dragging_ = false;
    return;
  }
  dragging_ = false;
  // A spectrum may have been set during the drag. The rectangle was drawn for the traces, so it is
  // dropped without zooming.
  if (spectrum_) {
    plot_->update();
    return;
  }
  // The corner must be converted before the zoom changes, because fromPixels needs the window that
  // the user was dragging in.
  to_ = fromPixels(zoom_.window(traces_), plot_->size(), px);
  zoom_.release(traces_, from_, to_, traces_.positionAxisSelector);
  if (curvesAllowed_) setLabels(zoom_.labels(traces_, positionChannel(), systemDecimalSeparator()));
  drawTraces();
  // Sent last, so that receivers find the new zoom level, labels and image in place.
  emit zoomed();
}

}  // namespace kestrune
