// The Current Loop window's plot: its drawing, the zoom by dragging, the markers and their
// readout, and what the export takes from it.
#include <QCursor>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "common/numeric_text.h"
#include "state/tuning_history.h"
#include "ui/widgets.h"
#include "windows/current_loop/current_loop_figures.h"
#include "windows/current_loop/current_loop_window.h"

namespace kestrune {

QLayout* CurrentLoopWindow::buildPlot() {
  plot_ = new PlotSurface(twipsSize(8000, 5400), this);
  plot_->setObjectName("Picture1");
  plot_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  plot_->setMinimumSize(240, 160);
  plot_->setToolTip(
      "Drag: zoom in, click: one step back, right button: the whole response\n"
      "Ctrl+click or M: marker A, Ctrl+Shift+click or Shift+M: marker B, Esc: clear them");
  plot_->onResize = [this] { redraw(); };
  plot_->onPress = [this](const PlotSurface::Mouse& m) { mousePressed(m); };
  plot_->onMove = [this](const PlotSurface::Mouse& m) { mouseMoved(m); };
  plot_->onRelease = [this](const PlotSurface::Mouse& m) { mouseReleased(m); };
  plot_->overlay = [this](QPainter& p) { return paintDrag(p); };

  auto* readoutRow = new QHBoxLayout;
  const char* readoutTexts[] = {"value(A):", "TimeValue(sample):", "", ""};
  for (int i = 0; i < 4; ++i) {
    readouts_[i] =
        namedLabel(this, QString("Label3(%1)").arg(i).toLatin1().constData(), readoutTexts[i]);
    readouts_[i]->hide();
    readoutRow->addWidget(readouts_[i]);
  }
  // Long lines of figures and values must not widen the window, and so move the plot.
  figuresLine_ = namedLabel(this, "stepFigures", QString());
  figuresLine_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  figuresLine_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  figuresPalette_ = figuresLine_->palette();
  readoutRow->addWidget(figuresLine_, 1);
  markerLine_ = namedLabel(this, "markerReadout", QString());
  markerLine_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  markerLine_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

  auto* lines = new QVBoxLayout;
  lines->addLayout(readoutRow);
  lines->addWidget(markerLine_);
  return lines;
}

void CurrentLoopWindow::onRedrawTick() {
  if (isMinimized() || isClosed()) return;
  // The tick repaints only a frame that would look different: a window left open with its
  // response on screen then costs next to nothing.
  const DrawnFrame frame = currentFrame();
  if (!drawn_ || !(*drawn_ == frame)) redraw();
  const StepViewTexts t = stepViewTexts(zoom_.current(), systemDecimalSeparator());
  readouts_[2]->setText(t.height);
  readouts_[3]->setText(t.width);
  // The first frame after a Test is drawn one pixel wide, every later one two.
  lineWidth_ = 2;
}

std::vector<const TuningRun*> CurrentLoopWindow::keptRuns() const {
  return app_.tuningHistory.tickedRuns(TuningTest::CurrentLoop);
}

CurrentLoopWindow::DrawnFrame CurrentLoopWindow::currentFrame() const {
  DrawnFrame f;
  f.responseShown = responseShown_;
  if (responseShown_) f.response = response_;
  for (const TuningRun* r : keptRuns()) f.kept.push_back(r->number);
  f.responseGains = responseGains_;
  f.samplePeriodMs = samplePeriodMs_;
  f.view = zoom_.current();
  f.testCurrent = lastTestCurrent();
  f.lineWidth = lineWidth_;
  f.markerA = markers_.a;
  f.markerB = markers_.b;
  f.size = plot_->drawingSize();
  return f;
}

void CurrentLoopWindow::redraw() {
  drawn_ = currentFrame();
  paintStepResponse(plot_->canvas(), plotFrame(), kept_);
  if (kept_.tookOff)
    plot_->updateDrawing(kept_.takenOff(), kept_.drawnLast());
  else
    plot_->updateDrawing();
}

StepPlot CurrentLoopWindow::plotFrame() const {
  const QChar separator = systemDecimalSeparator();
  StepPlot frame;
  if (responseShown_) {
    frame.response = &response_;
    frame.responseLabel = stepGainsText(responseGains_, separator);
  }
  for (const TuningRun* r : keptRuns()) {
    const CurrentLoopRun* t = r->currentLoop();
    const CurrentLoopValues gains{r->gain("Kp").value_or(0), r->gain("Ki").value_or(0),
                                  t->testCurrentA};
    frame.kept.push_back(
        {t->responseA, keptRunColour(r->number),
         QString("Run %1: %2").arg(r->number).arg(stepGainsText(gains, separator))});
  }
  frame.view = zoom_.current();
  frame.testCurrent = lastTestCurrent();
  frame.lineWidth = lineWidth_;
  frame.samplePeriodMs = samplePeriodMs_;
  frame.markerA = markers_.a;
  frame.markerB = markers_.b;
  frame.margin = palette().color(QPalette::Window);
  frame.separator = separator;
  return frame;
}

// A press in the scales' margin counts at the nearest edge of the screen.
PlotPoint CurrentLoopWindow::plotPoint(QPointF px) const {
  return stepFromPixels(zoom_.current(), plot_->drawingSize(), px);
}

void CurrentLoopWindow::mousePressed(const PlotSurface::Mouse& m) {
  if (!app_.DriveIdle()) return;
  if (m.button == Qt::LeftButton) {
    zoom_.leftDown(plotPoint(m.at));
    pressedAt_ = m.at;
    pressedWith_ = m.modifiers;
    dragged_ = false;
  }
  if (m.button == Qt::RightButton) zoom_.rightDown();
}

// The rectangle follows the pointer only once it has moved beyond a click's slop.
void CurrentLoopWindow::mouseMoved(const PlotSurface::Mouse& m) {
  if (!app_.DriveIdle()) return;
  if (pressedAt_ && (m.buttons & Qt::LeftButton) && isDrag(*pressedAt_, m.at)) dragged_ = true;
  if ((m.buttons & Qt::LeftButton) && !dragged_) return;
  const bool wasDragging = zoom_.dragging();
  zoom_.moved(plotPoint(m.at), m.buttons);
  if (zoom_.dragging() || wasDragging) plot_->updateDrawing();
}

// The left button keeps its zoom, as the other plots of the tool do: a drag zooms in and a plain
// click steps back a level; with Ctrl held a click drops a marker instead.
void CurrentLoopWindow::mouseReleased(const PlotSurface::Mouse& m) {
  if (!app_.DriveIdle() || m.button != Qt::LeftButton) return;
  const bool click = pressedAt_ && !dragged_ && !isDrag(*pressedAt_, m.at);
  pressedAt_.reset();
  if (click && isMarkerClick(pressedWith_) && responseShown_) {
    dropMarker(markerOf(pressedWith_), plotPoint(m.at).x);
    return;
  }
  zoom_.leftUp(plotPoint(m.at));
  plot_->updateDrawing();
}

// The dragged rectangle, dotted in its dark olive on the light screen.
bool CurrentLoopWindow::paintDrag(QPainter& p) {
  if (!zoom_.dragging()) return false;
  paintDragRectangle(p, plot_->drawingSize(), zoom_.current(), zoom_.dragStart(), zoom_.dragEnd());
  return true;
}

void CurrentLoopWindow::dropMarker(Marker which, double sampleX) {
  if (!responseShown_) return;
  const std::optional<int> sample = nearestSample(stepMarkerAxis(samplePeriodMs_), sampleX);
  if (!sample) return;
  markers_.drop(which, *sample);
  showMarkerReadout();
  redraw();
}

void CurrentLoopWindow::clearMarkers() {
  markers_.clear();
  showMarkerReadout();
  redraw();
}

// M with the pointer over the plot drops the marker under it, elsewhere in the view's middle.
void CurrentLoopWindow::markerKey(Marker which) {
  const QPointF at =
      plot_->mapFromGlobal(QCursor::pos()) - QPointF(PlotSurface::kBezel, PlotSurface::kBezel);
  const StepView& v = zoom_.current();
  const bool over = QRectF(QPointF(0, 0), plot_->drawingSize()).contains(at);
  dropMarker(which, over ? plotPoint(at).x : v.left + v.width / 2.0);
}

std::vector<StepMarkerCurve> CurrentLoopWindow::markerCurves() const {
  std::vector<StepMarkerCurve> curves;
  if (responseShown_) curves.push_back({"Current", response_});
  for (const TuningRun* r : keptRuns())
    curves.push_back({QString("Run %1").arg(r->number), r->currentLoop()->responseA});
  return curves;
}

void CurrentLoopWindow::showMarkerReadout() {
  const QString text =
      stepMarkerText(markers_, samplePeriodMs_, markerCurves(), systemDecimalSeparator());
  markerLine_->setText(text);
  markerLine_->setToolTip(text);
}

std::vector<ExportColumn> CurrentLoopWindow::sampleColumns() const {
  if (!responseShown_) return {};
  ExportColumn time{"Time", "ms", 3, {}};
  ExportColumn current{"Current", "A", 4, {}};
  for (int i = 0; i < kStepSamples; ++i) {
    time.values.push_back(i * samplePeriodMs_);
    current.values.push_back(response_[i]);
  }
  std::vector<ExportColumn> columns{time, current};
  for (const TuningRun* r : keptRuns()) {
    ExportColumn kept{QString("Run %1 Current").arg(r->number), "A", 4, {}};
    const std::vector<float>& samples = r->currentLoop()->responseA;
    kept.values.assign(samples.begin(), samples.end());
    columns.push_back(kept);
  }
  return columns;
}

StepExportView CurrentLoopWindow::exportView() const {
  StepExportView v;
  v.frame = plotFrame();
  v.frame.lineWidth = 2;
  v.plotSize = plot_->drawingSize();
  v.zoomed = zoom_.level() > 0;
  if (responseShown_) v.gains = responseGains_;
  v.figures = figuresLine_->text();
  v.markers = markerLine_->text();
  v.columns = sampleColumns();
  return v;
}

}  // namespace kestrune
