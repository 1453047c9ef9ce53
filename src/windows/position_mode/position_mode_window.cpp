#include "windows/position_mode/position_mode_window.h"

#include <QLayout>
#include <algorithm>

#include "plot/cursor_readout_bar.h"
#include "plot/curve_colour_button.h"
#include "ui/progress_window.h"
#include "ui/widgets.h"
#include "windows/position_mode/position_mode_form.h"
#include "windows/position_mode/position_mode_plot.h"

namespace kestrune {

namespace {

// The figures line after a capture that tripped the drive, as the Current Loop shows it.
const QColor kTripTextColour{200, 0, 0};

const char* const kAwaitingFirstCaptureNote = "Waiting for the first capture…";
const char* const kRunOverNote = "Run finished – press Stop";

}  // namespace

PositionModeWindow::PositionModeWindow(AppState& app, Dialogs& dialogs, QWidget* parent)
    : ToolDialog(app, dialogs, {kMarkPositionMode, 1000}, parent) {
  setObjectName("Form3");
  setWindowTitle("Position Mode");
  // The colour buttons, the plot, then the other controls: the order Tab goes through them.
  form_ = std::make_unique<PositionModeForm>(app_, dialogs_, this,
                                             [this] { plot_->view()->drawTraces(); });
  plot_ = std::make_unique<PositionModePlot>(app_, dialogs_, this);
  run_ = new PositionModeController(app_, dialogs_, this);
  sweep_ = new PositionSweepRunner(app_, *run_, this);
  // The history beside the plot, in room of its own: the window's controls keep their places.
  splitter_ = new QSplitter(Qt::Horizontal, this);
  splitter_->setObjectName("plotAndHistory");
  splitter_->setChildrenCollapsible(false);
  splitter_->addWidget(plot_->view());
  splitter_->addWidget(buildHistoryPanel());
  splitter_->setStretchFactor(0, 1);
  splitter_->setStretchFactor(1, 0);
  PositionModeForm::Actions actions;
  actions.startStop = [this] { onStartStopClicked(); };
  actions.channel = [this](int index) { channelClicked(index); };
  form_->build(splitter_, plot_->statusArea(), actions);
  // The plot gives way on a small screen, as far as the form lets the row beside it.
  plot_->view()->setMinimumHeight(splitter_->minimumHeight());
  figuresPalette_ = plot_->figures()->palette();
  showRun();
  connectSweep();
  addHistoryExports();
  // The list's columns before the window takes its size, so that the history gets its width.
  refreshHistory();
  // At left 3000, top 2000 twips with the size its layout asks for; on a screen too small for
  // that (150 % scaling on a laptop) moved in and shrunk, the plot giving way.
  const QRect geometry = fitOnScreen(this, sizeHint(), twipsPoint(3000, 2000));
  resize(geometry.size());
  place_ = geometry.topLeft();
  move(place_);
  // The history as wide as its columns, the plot the rest.
  layout()->activate();
  const int history = splitter_->widget(1)->sizeHint().width();
  splitter_->setSizes(
      {std::max(plot_->view()->minimumWidth(), splitter_->width() - history), history});
}

PositionModeWindow::~PositionModeWindow() = default;

TraceView* PositionModeWindow::view() const {
  return plot_->view();
}
CursorReadoutBar* PositionModeWindow::readout() const {
  return plot_->readout();
}
QLabel* PositionModeWindow::figures() const {
  return plot_->figures();
}
PlotExporter* PositionModeWindow::plotExport() const {
  return plot_->plotExport();
}
QLineEdit* PositionModeWindow::box(PositionBox box) const {
  return form_->box(box);
}
bool PositionModeWindow::started() const {
  return plot_->started();
}

// What the controller emits, shown in the form and on the plot.
void PositionModeWindow::showRun() {
  PositionModeController* run = run_;
  connect(run, &PositionModeController::gainRead, this,
          [this](int gain, float value) { form_->showGain(gain, value); });
  connect(run, &PositionModeController::openingHalfway, this, &PositionModeWindow::showProgress);
  connect(run, &PositionModeController::opened, this,
          [this] { form_->showOpened(app_.pulseGenerator); });
  connect(run, &PositionModeController::inputRefused, this,
          [this](PositionBox box) { form_->focusBox(box); });
  connect(run, &PositionModeController::startTaken, this, [this] {
    plot_->startTaken();
    form_->showStartTaken();
  });
  connect(run, &PositionModeController::stopOffered, this, [this](bool offered) {
    form_->showStopOffered(offered);
    if (offered) {
      plot_->clearForRun();
      shownFigures_.clear();
    } else {
      showRunNote({});
    }
  });
  connect(run, &PositionModeController::firstCaptureAwaited, this,
          [this] { showRunNote(kAwaitingFirstCaptureNote); });
  connect(run, &PositionModeController::runTimeOver, this, [this] { showRunNote(kRunOverNote); });
  connect(run, &PositionModeController::runOver, this, [this] { showRunNote(kRunOverNote); });
  connect(run, &PositionModeController::captureShown, this, &PositionModeWindow::showCapture);
  connect(run, &PositionModeController::failed, this, &PositionModeWindow::commFailure);
  connect(run, &PositionModeController::tripped, this, &PositionModeWindow::showTrip);
  connect(run, &PositionModeController::closeAsked, this,
          [this] { form_->colourButtons().restoreDefaults(); });
  connect(run, &PositionModeController::closeDue, this, [this] { close(); });
}

void PositionModeWindow::onStartStopClicked() {
  // Between a sweep's moves the buttons read Start: the sweep starts the next one itself.
  if (sweep_->busy() && form_->showsStart()) return;
  if (form_->showsStart())
    run_->start(form_->test());
  else
    run_->stop();
}

void PositionModeWindow::onCaptureTick() {
  run_->tick();
}

// ---- Opening and closing --------------------------------------------------------------------

void PositionModeWindow::opening() {
  // Created again while it is being closed: nothing to open.
  if (!run_->mayOpen()) {
    close();
    return;
  }
  move(place_);
  raiseMarks();
  plot_->reset();
  shownFigures_.clear();
  runNote_.clear();
  form_->resetForOpening();
  lastSweep_.reset();
  opened_ = false;
  refreshHistory();
  // Reported a second later, once the window is on screen.
  if (run_->open() == PositionModeController::OpeningEnd::Failed) deferFailureReport();
}

void PositionModeWindow::showProgress() {
  QWidget* owner = parentWidget() ? parentWidget() : this;
  auto* progress = new ProgressWindow(app_.ScreenQuarterWidth, app_.ScreenQuarterHeight, owner);
  progress->show();
}

bool PositionModeWindow::mayClose() {
  // A sweep is asked to stop after its move, and the window closes once the gains are back.
  if (sweep_->busy()) {
    sweep_->stop();
    closeAfterSweep_ = true;
    return false;
  }
  return run_->mayClose();
}

void PositionModeWindow::closing() {
  run_->windowClosed();
}

// ---- Curves ---------------------------------------------------------------------------------

void PositionModeWindow::showCapture() {
  form_->tickPositionErrorOnly();
  plot_->showCapture(form_->ticked(1), form_->ticked(4), run_->lastRun());
  plot_->figures()->setPalette(figuresPalette_);
  shownFigures_ = plot_->figures()->text();
  runNote_.clear();
  refreshHistory();
}

// In red where the figures of the capture were, and on the main window's status line.
void PositionModeWindow::showTrip(const QString& text) {
  QLabel* line = plot_->figures();
  line->setText(text);
  QPalette red = figuresPalette_;
  red.setColor(QPalette::WindowText, kTripTextColour);
  line->setPalette(red);
  runNote_.clear();
  if (tripNotice_) tripNotice_(text);
}

// The run's state in place of the figures of the capture shown, which come back with an empty
// note; a trip's text stands until the next capture. In place, not beside them, so that the
// line never asks for more width than the figures do and the plot keeps its size.
void PositionModeWindow::showRunNote(const QString& note) {
  if (note.isEmpty() && runNote_.isEmpty()) return;
  runNote_ = note;
  plot_->figures()->setText(note.isEmpty() ? shownFigures_ : note);
}

void PositionModeWindow::channelClicked(int index) {
  plot_->channelClicked(index, form_->ticked(index), form_->positionCurves());
}

}  // namespace kestrune
