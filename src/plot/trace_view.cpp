#include "plot/trace_view.h"

#include <QPainter>
#include <cmath>

#include "common/numeric_text.h"
#include "plot/trace_markers.h"
#include "traces/curve_colours.h"
#include "traces/trace_decoding.h"
#include "ui/widgets.h"

namespace kestrune {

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
