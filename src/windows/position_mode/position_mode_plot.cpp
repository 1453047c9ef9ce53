#include "windows/position_mode/position_mode_plot.h"

#include <QVBoxLayout>

#include "common/numeric_text.h"
#include "plot/cursor_readout_bar.h"
#include "plot/marker_readout_label.h"
#include "plot/plot_export.h"
#include "plot/position_axis.h"
#include "plot/trace_export.h"
#include "settings/settings_image.h"
#include "ui/widgets.h"
#include "windows/position_mode/position_mode_figures.h"

namespace kestrune {

namespace {

// The gains the engineer tunes and the profile of the move, as the picture's footer names them:
// those the capture shown ran with when the history holds its run (after a sweep the drive's
// gains are back, the capture is of the last step), else the drive's and the last Start's.
QString runText(const AppState& app, const TuningRun* shown) {
  const QChar sep = systemDecimalSeparator();
  const PositionModeRun* test = shown ? shown->positionMode() : nullptr;
  const auto gain = [&](const char* name, Entry entry) {
    const float v = test ? shown->gain(name).value_or(app.image[entry]) : app.image[entry];
    return formatFixed(v, 0, sep);
  };
  const PulseGeneratorSettings& kept = app.pulseGenerator;
  const MotionProfile move = test ? test->profile
                                  : MotionProfile{kept.velocityRpm, kept.accelerationRps2,
                                                  kept.distancePulses, kept.intervalMs, 1};
  return QStringLiteral("Kp1 %1  Vp1 %2  Vi1 %3 - profile %4 rpm, %5 r/s², %6 pulses, %7 ms")
      .arg(gain("Kp1", kEntryPositionHighKp), gain("Vp1", kEntryVelocityHighKp),
           gain("Vi1", kEntryVelocityHighKi), formatFixed(move.velocityRpm, 0, sep),
           formatFixed(move.accelerationRps2, 0, sep), formatFixed(move.distancePulses, 0, sep),
           formatFixed(move.intervalMs, 0, sep));
}

TraceViewOptions positionViewOptions() {
  TraceViewOptions o;
  o.plotSize = twipsSize(9015, 3000);
  // Drawn in this order, so the current lies on top.
  o.curves = {{kPosErr, {}}, {kPosBak, {}}, {kPosRef, {}}, {kVelocity, {}}, {kCurrent, {}}};
  o.userColours = true;
  o.colourLabelsByCurves = true;
  o.readout = true;
  o.emptyCurrentDecimals = 2;
  o.timeTitle = "Time (ms)";
  return o;
}

}  // namespace

PositionModePlot::PositionModePlot(AppState& app, Dialogs& dialogs, QWidget* window)
    : app_(app), window_(window) {
  view_ = new TraceView(app_.traces, &app_.curveColours, positionViewOptions(), window);
  view_->setMouseGate([this] { return app_.DriveIdle() && started(); });
  plotExport_ = new PlotExporter(view_, dialogs, [this] { return snapshot(); });
  plotExport_->addCopyShortcut(window);
  offerViewCommands(*plotExport_, *view_);
  view_->setTitleBarWidget(plotExport_->makeExportButton(view_));
  view_->addMarkerShortcuts(window);
  // A zoom rescales the live curves in place: the kept ones follow.
  QObject::connect(view_, &TraceView::zoomed, view_, [this] {
    if (kept_.empty()) return;
    redrawReference();
  });
  buildStatusArea(window);
}

// The status bar with the cursor readout and the figures, and above it the markers' readout
// line, all below the window's own controls.
void PositionModePlot::buildStatusArea(QWidget* window) {
  statusArea_ = new QWidget(window);
  auto* layout = new QVBoxLayout(statusArea_);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  markerReadout_ = new MarkerReadoutLabel(statusArea_);
  markerReadout_->setContentsMargins(4, 0, 4, 0);
  // Shown only while a marker stands: the window fits a laptop screen without the line, and the
  // plot gives it the room when it appears.
  markerReadout_->hide();
  QObject::connect(view_, &TraceView::markersChanged, markerReadout_, [this](const QString& text) {
    markerReadout_->setReadout(text);
    markerReadout_->setVisible(!text.isEmpty());
  });
  layout->addWidget(markerReadout_);
  readout_ = new CursorReadoutBar(statusArea_);
  readout_->follow(view_);
  // In the status bar's free end, so the window's own controls keep their places.
  figures_ = new QLabel(readout_);
  figures_->setObjectName("lblTuningFigures");
  readout_->addPermanentWidget(figures_);
  layout->addWidget(readout_);
}

PositionModePlot::~PositionModePlot() = default;

void PositionModePlot::updateDrawingMark() {
  view_->setCurvesAllowed(shows_ == Shows::Test || shows_ == Shows::Capture);
}

void PositionModePlot::reset() {
  shownRun_ = 0;
  view_->clearMarkers();
  shows_ = Shows::Nothing;
  updateDrawingMark();
  app_.traces.positionAxisSelector = 0;
  view_->setLabels(emptyPlotLabels(2, systemDecimalSeparator()));
  figures_->clear();
}

void PositionModePlot::startTaken() {
  view_->clearMarkers();
  if (shows_ == Shows::Nothing) shows_ = Shows::Test;
  updateDrawingMark();
}

void PositionModePlot::clearForRun() {
  view_->setCurvesAllowed(false);
  view_->drawTraces();
  updateDrawingMark();
}

void PositionModePlot::forgetCurves() {
  shows_ = Shows::Lost;
  updateDrawingMark();
}

void PositionModePlot::showCapture(bool currentOn, bool velocityOn, int run) {
  shownRun_ = run;
  TraceState& t = app_.traces;
  t.posErrOn = true;
  t.posBakOn = t.posRefOn = false;
  t.currentOn = currentOn;
  t.velocityOn = velocityOn;
  // The position axis goes back to the position error with the boxes, so the labels and the
  // scale of the curve agree.
  if (t.positionAxisSelector != 0) {
    t.positionAxisSelector = 0;
    view_->title(Axis::Position)->setText("P_Err(P)");
  }
  // A new capture: the samples under the markers are gone.
  view_->clearMarkers();
  view_->relabel();
  redrawReference(false);
  view_->drawTraces();
  figures_->setText(
      positionFiguresText(positionFigures(t.posErr, t.currentMa), systemDecimalSeparator()));
  shows_ = Shows::Capture;
  updateDrawingMark();
}

void PositionModePlot::channelClicked(int index, bool ticked, const PositionCurves& positions) {
  TraceState& t = app_.traces;
  const bool positionBox = index == 6 || index == 7 || index == 8;
  if (index == 1) t.currentOn = ticked;
  if (index == 4) t.velocityOn = ticked;
  if (positionBox) {
    t.posErrOn = positions.posErr;
    t.posBakOn = positions.posBak;
    t.posRefOn = positions.posRef;
  }
  if (!started()) return;
  if (positionBox) {
    applyPositionAxis(*view_, t, positions);
    if (!kept_.empty()) redrawReference();
    return;
  }
  view_->relabel();
  redrawReference(false);
  if (!positions.posErr && !positions.posBak && !positions.posRef)
    for (int i = 0; i < 11; ++i) view_->label(Axis::Position, i)->setText("0");
  view_->drawTraces();
}

void PositionModePlot::setKeptRuns(std::vector<const TuningRun*> runs, QStringList labels) {
  kept_ = std::move(runs);
  keptLabels_ = std::move(labels);
  redrawReference();
}

// The kept runs hold their samples in the channels' units, so a later capture on other axes (a
// faster run on a wider velocity axis) draws them where their values lie on those axes.
void PositionModePlot::redrawReference(bool draw) {
  std::vector<ReferenceCurves> curves;
  for (size_t i = 0; i < kept_.size(); ++i) {
    const PositionModeRun* run = kept_[i]->positionMode();
    if (!run) continue;
    curves.push_back(
        keptRunCurves(*run, app_.traces, positionRunColour(kept_[i]->number),
                      i < size_t(keptLabels_.size()) ? keptLabels_[int(i)] : QString()));
  }
  view_->setReferences(std::move(curves), draw);
}

PlotSnapshot PositionModePlot::snapshot() const {
  PlotSnapshot shot;
  shot.window = window_->windowTitle();
  shot.traceTimeMs = traceLengthMs(app_.traces.traceTimeCode);
  // Before the first capture of this opening the arrays hold no samples of this window's test.
  if (!captureDrawn()) return shot;
  shot.columns = traceColumns(app_.traces, {kCurrent, kVelocity, kPosErr, kPosBak, kPosRef});
  shot.legend = traceLegend(*view_, app_.traces);
  for (const ReferenceCurves& kept : view_->references())
    if (kept.colour && !kept.label.isEmpty()) shot.legend.emplace_back(kept.label, *kept.colour);
  shot.footer << runText(app_, shownRun_ > 0 ? app_.tuningHistory.find(shownRun_) : nullptr);
  if (!figures_->text().isEmpty()) shot.footer << figures_->text();
  if (const QString zoomed = zoomedRangeText(*view_, app_.traces); !zoomed.isEmpty())
    shot.footer << zoomed;
  return shot;
}

}  // namespace kestrune
