// The Position Mode window's tuning history beside the plot, its gain sweep and the history's
// exports.
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "common/numeric_text.h"
#include "plot/plot_export.h"
#include "session/messages.h"
#include "settings/settings_image.h"
#include "traces/export_file_name.h"
#include "ui/widgets.h"
#include "windows/position_mode/position_mode_form.h"
#include "windows/position_mode/position_mode_history.h"
#include "windows/position_mode/position_mode_plot.h"
#include "windows/position_mode/position_mode_window.h"

namespace kestrune {

namespace {

const QColor kSwatchFrame{60, 66, 72};
const char* const kSweepTip =
    "Run one move for each of a range of values of a gain and find the "
    "one that follows its command best";

// Clamps the gain index into kSweptGains, so an index of -1 gives the first gain and one past the
// end gives the last. The texts go through as typed; reading and checking them is left to
// checkPositionSweepForm.
PositionSweepForm formOf(const SweepTexts& t) {
  return {kSweptGains[std::clamp(t.gain, 0, kSweptGainCount - 1)], t.from, t.to, t.target, t.steps};
}

// The Gain Sweep dialog over the window's gains; its Start gives the request.
std::optional<PositionSweepRequest> askInDialog(const PositionModeWindow::SweepSetup& s,
                                                QWidget* parent) {
  GainSweepDialogSetup d;
  d.gains = sweptGainNames();
  d.targetCaption = "Peak current at most (A)";
  d.minSteps = kMinSweepSteps;
  d.maxSteps = kMaxSweepSteps;
  // Called with an index into kSweptGains. The proposed range is worked out from the value now in
  // that gain's box, so it follows the form and not a fixed table.
  d.defaults = [s](int gain) {
    const PositionBox box = kSweptGains[gain];
    const PositionSweepForm f =
        defaultPositionSweepForm(box, valueOf(s.boxes.boxes, box), s.peakCurrentA, s.separator);
    return SweepTexts{gain, f.from, f.to, f.peakCurrent, f.steps};
  };
  // The text beside the verdict has two uses: the problem when no request can be made, otherwise
  // the values the sweep would run, worked out with the step and gain-write times.
  d.check = [s](const SweepTexts& t) {
    const PositionSweepFormCheck check = checkPositionSweepForm(formOf(t), s.separator);
    if (!check.request) return SweepTextsCheck{false, check.problem};
    return SweepTextsCheck{
        true, positionSweepValuesText(*check.request, s.stepMs, s.gainWriteMs, s.separator)};
  };
  GainSweepDialog dialog(d, parent);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  // The dialog hands back texts only, so they are checked once more here to get the request
  // itself. If that check fails the result is empty, which onSweepClicked treats like a cancelled
  // dialog.
  return checkPositionSweepForm(formOf(dialog.texts()), s.separator).request;
}

}  // namespace

QWidget* PositionModeWindow::buildHistoryPanel() {
  auto* panel = new QWidget(this);
  panel->setObjectName("historyPanel");
  // onSweepClicked reaches the dialog only through this member, so another way of asking can be
  // put in its place without touching the sweep's own code.
  askSweep = [this](const SweepSetup& setup) { return askInDialog(setup, this); };
  sweepButton_ = new QPushButton("Sweep...", panel);
  sweepButton_->setObjectName("sweepButton");
  sweepButton_->setToolTip(kSweepTip);
  // Stays disabled until sweepStateChanged finds the window opened, the run controller idle and
  // the form showing Start.
  sweepButton_->setEnabled(false);
  connect(sweepButton_, &QPushButton::clicked, this, &PositionModeWindow::onSweepClicked);
  useButton_ = new QPushButton("Use", panel);
  useButton_->setObjectName("useSweepGain");
  useButton_->setEnabled(false);
  useButton_->setToolTip(
      "Put the gain of the sweep's chosen run in its box (Kvff_L and Kaff_L, which Start never "
      "writes, go to the drive at once)");
  connect(useButton_, &QPushButton::clicked, this, &PositionModeWindow::useChosenGain);
  historyList_ = new HistoryList(panel, positionRunColour, kSwatchFrame);
  historyList_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(historyList_, &HistoryList::tickChanged, this, &PositionModeWindow::tickChanged);
  sweepLine_ = namedLabel(panel, "sweepStatus", QString());
  sweepLine_->setWordWrap(true);
  sweepLine_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  sweepLine_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // The ignored width keeps a long status from widening the panel at the plot's cost, and the
  // fixed height of four lines keeps the list above from moving as the text changes during a
  // sweep. sweepEnded also puts the summary in the tool tip, for text that does not fit.
  sweepLine_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  sweepLine_->setFixedHeight(4 * sweepLine_->fontMetrics().lineSpacing());
  // One button a row, so that the panel gives the plot all the room a small screen allows.
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  column->addWidget(sweepButton_, 0, Qt::AlignLeft);
  column->addWidget(historyList_, 1);
  column->addWidget(sweepLine_);
  column->addWidget(useButton_, 0, Qt::AlignLeft);
  return panel;
}

// In the plot's Export button and context menu, and on the list's right button.
void PositionModeWindow::addHistoryExports() {
  PlotExporter* exporter = plot_->plotExport();
  // The two conditions match what their commands write: anyRun looks at the whole history, as
  // saveHistoryCsv does, while anyTicked goes through keptRuns and so counts Position Mode runs
  // alone.
  const auto anyRun = [this] { return !app_.tuningHistory.runs().empty(); };
  const auto anyTicked = [this] { return !keptRuns().empty(); };
  exporter->addExportCommand(
      "Save History as CSV...", "saveHistoryCsv", [this] { saveHistoryCsv(); }, anyRun);
  exporter->addExportCommand(
      "Save Ticked Runs as CSV...", "saveTickedRunsCsv", [this] { saveTickedRunsCsv(); },
      anyTicked);
  historyMenu_ = new QMenu(this);
  historyMenu_->setObjectName("historyMenu");
  QAction* runs =
      historyMenu_->addAction("Save History as CSV...", this, &PositionModeWindow::saveHistoryCsv);
  QAction* ticked = historyMenu_->addAction("Save Ticked Runs as CSV...", this,
                                            &PositionModeWindow::saveTickedRunsCsv);
  // The menu is built once, so its actions are brought up to date each time it opens. Capturing by
  // value matters: the two conditions and the action pointers are locals that are gone by then.
  connect(historyMenu_, &QMenu::aboutToShow, this, [=] {
    runs->setEnabled(anyRun());
    ticked->setEnabled(anyTicked());
  });
  connect(historyList_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // A scrolling view reports the click in its viewport's coordinates, so the viewport does the
    // mapping; mapping from the list itself would shift the menu by the frame and any header.
    historyMenu_->exec(historyList_->viewport()->mapToGlobal(at));
  });
}

void PositionModeWindow::connectSweep() {
  // The button's state depends on both the sweep and the run controller, so a state change of
  // either one leads to sweepStateChanged.
  connect(sweep_, &PositionSweepRunner::stateChanged, this, &PositionModeWindow::sweepStateChanged);
  connect(sweep_, &PositionSweepRunner::progress, this, [this](const PositionSweepProgress& p) {
    sweepLine_->setText(positionSweepProgressText(p));
  });
  connect(sweep_, &PositionSweepRunner::ended, this, &PositionModeWindow::sweepEnded);
  // A sweep starts only while the window could start a move by hand.
  connect(run_, &PositionModeController::stateChanged, this,
          &PositionModeWindow::sweepStateChanged);
  connect(run_, &PositionModeController::opened, this, [this] {
    opened_ = true;
    sweepStateChanged();
  });
}

// The communication failure: a sweep puts the drive's gains back first, then the report and
// the close. The report words the failure of the step, not of the writes after it.
void PositionModeWindow::commFailure(bool captureLost) {
  const Message report = commFailureMessage(app_.link.lastOutcome());
  if (sweep_->busy()) sweep_->stepFailed();
  if (captureLost) plot_->forgetCurves();
  reportAndClose(report);
}

// Asked of the history at each use and not stored, so the plot, the export conditions and the CSV
// all follow the current ticks.
std::vector<const TuningRun*> PositionModeWindow::keptRuns() const {
  return app_.tuningHistory.tickedRuns(TuningTest::PositionMode);
}

// The list shows the tick and its swatch itself: it is not filled anew under the click.
void PositionModeWindow::tickChanged(int run, bool ticked) {
  app_.tuningHistory.setTicked(run, ticked);
  showKeptRuns();
}

void PositionModeWindow::refreshHistory() {
  const TuningHistory& history = app_.tuningHistory;
  // Run 0 stands for no chosen run, the case before the first sweep ends and again after
  // startSweep has dropped the last result.
  const int best = lastSweep_ ? lastSweep_->chosenRun() : 0;
  historyList_->showRows(positionHistoryColumns(history),
                         positionHistoryRows(history, best, systemDecimalSeparator()));
  // Comes after showRows, because widenHistory measures the size hint, which depends on the
  // columns just shown.
  widenHistory();
  showKeptRuns();
}

void PositionModeWindow::showKeptRuns() {
  const QChar sep = systemDecimalSeparator();
  const TuningHistory& history = app_.tuningHistory;
  // The labels name the gains that vary among all Position Mode runs, not just the ticked ones, so
  // ticking a run does not change how the others are labelled. labels and kept run in the same
  // order, one label for each run.
  const QStringList gains = varyingGains(history.runs(TuningTest::PositionMode));
  const std::vector<const TuningRun*> kept = keptRuns();
  QStringList labels;
  for (const TuningRun* r : kept) labels << positionRunLabel(*r, gains, sep);
  plot_->setKeptRuns(kept, labels);
}

// A column more (another gain that differs between the runs) takes its room from the plot, as
// far as the plot's smallest width lets it.
void PositionModeWindow::widenHistory() {
  const QList<int> sizes = splitter_->sizes();
  if (sizes.size() != 2 || sizes[0] == 0) return;  // not laid out yet
  const int wanted = splitter_->widget(1)->sizeHint().width();
  const int spare = sizes[0] - plot_->view()->minimumSizeHint().width();
  // Takes the smaller of what the list lacks and what the plot can give. With sizes 700 and 200, a
  // wanted width of 260 and a plot minimum of 660, the list lacks 60 but only 40 is spare, giving
  // 660 and 240. A negative result changes nothing, so the list is never narrowed here.
  const int more = std::min(wanted - sizes[1], spare);
  if (more > 0) splitter_->setSizes({sizes[0] - more, sizes[1] + more});
}

// One button starts and stops: while a sweep is busy, a click asks it to stop and opens no dialog.
void PositionModeWindow::onSweepClicked() {
  if (sweep_->busy()) {
    sweep_->stop();
    return;
  }
  if (!sweepButton_->isEnabled()) return;
  const PositionTest boxes = form_->test();
  const SweepSetup setup{boxes, app_.image[kEntryMaxCurrent], sweep_->oneStepMs(boxes),
                         sweep_->gainsBackMs(), systemDecimalSeparator()};
  if (const auto request = askSweep(setup)) startSweep(*request);
}

bool PositionModeWindow::startSweep(const PositionSweepRequest& request) {
  // Checked again although the button was enabled when clicked: the dialog runs its own event
  // loop, and the run or the window may have changed state while it was open.
  if (sweep_->busy() || !opened_ || run_->state() != PositionRunState::Idle || !form_->showsStart())
    return false;
  // The other boxes are checked as a Start checks them, before anything goes to the drive.
  const PositionTest boxes = form_->test();
  if (const auto failure = checkPositionInputs(boxes.boxes, app_.traces.encoderResolution)) {
    dialogs_.message({failure->message, MessageIcon::Error, kPositionInvalidValueTitle});
    form_->focusBox(failure->box);
    return false;
  }
  // The old result must go before refreshHistory, which reads lastSweep_ to mark the best run.
  // Clearing it here, with the Use button, also keeps the previous sweep's gain from being applied
  // during the new one.
  lastSweep_.reset();
  useButton_->setEnabled(false);
  refreshHistory();
  return sweep_->sweep(positionSweepPlan(request, boxes));
}

// Works out the button's text, tip and enabled state afresh from the current states, so it can be
// called at any time and in any order. During a sweep the button stays enabled until a stop has
// been asked for; otherwise it needs the same conditions as startSweep.
void PositionModeWindow::sweepStateChanged() {
  const bool sweeping = sweep_->busy();
  const bool stopping = sweep_->state() == PositionSweepRunner::State::Stopping;
  sweepButton_->setText(sweeping ? "Stop Sweep" : "Sweep...");
  sweepButton_->setToolTip(sweeping ? "End the sweep after the running move" : kSweepTip);
  const bool idle = opened_ && run_->state() == PositionRunState::Idle && form_->showsStart();
  sweepButton_->setEnabled(sweeping ? !stopping : idle);
}

void PositionModeWindow::sweepEnded(const PositionSweepSummary& summary) {
  // Stored first, since refreshHistory below takes the run to mark from it and useChosenGain later
  // takes the gain and its value. A sweep that chose no value leaves Use disabled.
  lastSweep_ = summary;
  const QString text = positionSweepSummaryText(summary, systemDecimalSeparator());
  sweepLine_->setText(text);
  sweepLine_->setToolTip(text);
  useButton_->setEnabled(summary.chosenValue().has_value());
  refreshHistory();
  sweepStateChanged();
  // From the event loop, once the sweep's sequence has let go of the drive.
  if (closeAfterSweep_) QTimer::singleShot(0, this, &QWidget::close);
}

void PositionModeWindow::useChosenGain() {
  if (!lastSweep_ || !lastSweep_->chosenValue() || sweep_->busy()) return;
  const PositionBox gain = lastSweep_->plan.gain;
  const int value = *lastSweep_->chosenValue();
  // A gain that only a sweep writes must go to the drive now, as no Start would send it. If that
  // write fails, the box keeps its old text and does not show a value the drive never took. Other
  // gains change only in their box.
  if (writtenOnlyBySweep(gain) && !run_->writeGain(gainIndexOfBox(gain), float(value))) return;
  form_->box(gain)->setText(formatShortest(value, systemDecimalSeparator()));
}

bool PositionModeWindow::saveHistoryCsv() {
  if (app_.tuningHistory.runs().empty()) return false;
  PlotExporter* exporter = plot_->plotExport();
  const QString name = exportFileName("Position Mode history", exporter->now(), {}, "csv");
  return exporter->saveCsv(name, tuningRunsCsv(app_.tuningHistory));
}

bool PositionModeWindow::saveTickedRunsCsv() {
  const std::vector<const TuningRun*> runs = keptRuns();
  if (runs.empty()) return false;
  PlotExporter* exporter = plot_->plotExport();
  const QString name = exportFileName("Position Mode runs", exporter->now(), {}, "csv");
  return exporter->saveCsv(name, runsSamplesCsv(runs));
}

}  // namespace kestrune
