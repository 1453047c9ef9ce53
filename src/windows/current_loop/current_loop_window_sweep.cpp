// The Current Loop window's history beside the plot, its gain sweep and its Export menu.
#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "common/numeric_text.h"
#include "session/messages.h"
#include "traces/export_file_name.h"
#include "ui/widgets.h"
#include "windows/current_loop/current_loop_exchanges.h"
#include "windows/current_loop/current_loop_history.h"
#include "windows/current_loop/current_loop_window.h"

namespace kestrune {

namespace {

// startSweep shows this when the runner does not know the drive's gains, because a sweep needs
// them to restore the drive afterwards.
const char* const kGainsUnknownText =
    "Kp and Ki have not been read from the drive, so a sweep could not put them back. "
    "Run a Test first.";

}  // namespace

// The right-click handler looks exportMenu_ up only when it runs, so the panel may be built before
// buildExportMenu, but the menu must exist before the list can be clicked.
QWidget* CurrentLoopWindow::buildHistoryPanel() {
  auto* panel = new QWidget(this);
  panel->setObjectName("historyPanel");
  historyList_ = new HistoryList(panel, keptRunColour, kStepFrameColour);
  historyList_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(historyList_, &HistoryList::tickChanged, this, &CurrentLoopWindow::tickChanged);
  connect(historyList_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // A scrolling list reports the menu position in its viewport's coordinates; mapped from the
    // list itself, the menu would open shifted by the header and frame.
    exportMenu_->exec(historyList_->viewport()->mapToGlobal(at));
  });
  sweepLine_ = namedLabel(this, "sweepStatus", QString());
  sweepLine_->setWordWrap(true);
  sweepLine_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  sweepLine_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  sweepLine_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  // Three lines high whatever the text, 48 pixels at a line spacing of 16, so a longer status
  // cannot resize the list above it.
  sweepLine_->setFixedHeight(3 * sweepLine_->fontMetrics().lineSpacing());
  useButton_ = new QPushButton("Use", this);
  useButton_->setObjectName("useSweepGains");
  useButton_->setAutoDefault(false);
  useButton_->setEnabled(false);
  useButton_->setToolTip("Put the gains of the sweep's fastest run in the Kp and Ki boxes");
  connect(useButton_, &QPushButton::clicked, this, &CurrentLoopWindow::useChosenGains);
  auto* useRow = new QHBoxLayout;
  useRow->addWidget(useButton_);
  useRow->addStretch();
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  column->addWidget(historyList_, 1);
  column->addWidget(sweepLine_);
  column->addLayout(useRow);
  return panel;
}

// Needs exportButton_ and figuresLine_ to exist already, since the menu is attached to both. The
// exporter is given a callback instead of a finished view, so it can ask for the plot as it stands
// at the time of an export.
void CurrentLoopWindow::buildExportMenu() {
  exporter_ = new StepExporter(this, dialogs_, [this] { return exportView(); });
  exporter_->addCopyShortcut(this);
  exportMenu_ = new QMenu(this);
  exportMenu_->setObjectName("plotExportMenu");
  const auto add = [this](const char* text, const char* name, auto slot) {
    QAction* action = exportMenu_->addAction(text);
    action->setObjectName(name);
    connect(action, &QAction::triggered, this, slot);
    return action;
  };
  add("Save Plot as PNG...", "savePlotPng", [this] { exporter_->savePlotPng(); });
  QAction* csv =
      add("Save Samples as CSV...", "saveSamplesCsv", [this] { exporter_->saveSamplesCsv(); });
  // The keys are named after a tab, not bound: Ctrl+C and Escape belong to the window, and a
  // second binding would leave both unanswered.
  add("Copy\tCtrl+C", "copyPlot", [this] { exporter_->copy(); });
  exportMenu_->addSeparator();
  QAction* runs = add("Save History as CSV...", "saveHistoryCsv", [this] { saveHistoryCsv(); });
  QAction* ticked =
      add("Save Ticked Runs as CSV...", "saveTickedRunsCsv", [this] { saveTickedRunsCsv(); });
  exportMenu_->addSeparator();
  QAction* clear = add("Clear Markers\tEsc", "clearMarkers", [this] { clearMarkers(); });
  // Decides afresh at each opening which entries have something to save or clear. The action
  // pointers are captured by copy because these locals are gone by then.
  connect(exportMenu_, &QMenu::aboutToShow, this, [=, this] {
    csv->setEnabled(responseShown_);
    runs->setEnabled(!app_.tuningHistory.runs().empty());
    ticked->setEnabled(!keptRuns().empty());
    clear->setEnabled(markers_.a || markers_.b);
  });
  exportButton_->setMenu(exportMenu_);
  figuresLine_->setContextMenuPolicy(Qt::CustomContextMenu);
  figuresLine_->setToolTip("Right-click to save the plot or its samples; Ctrl+C copies the plot");
  connect(figuresLine_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { exportMenu_->exec(figuresLine_->mapToGlobal(at)); });
}

// One button both starts and stops. runnerStateChanged enables it only in Idle and Sweeping, so a
// click that finds the runner busy means Stop.
void CurrentLoopWindow::onSweepClicked() {
  if (runner_->busy()) {
    runner_->stop();
    return;
  }
  if (!testButton_->isEnabled()) return;
  const QChar separator = systemDecimalSeparator();
  const CurrentLoopValues boxes = currentLoopValues(texts(), separator);
  const int baud = app_.link.state().BaudFactor;
  const SweepDialogSetup setup{boxes.kp, boxes.ki, static_cast<int>(runner_->oneTestMs()),
                               current_loop::nominalGainWriteMs(baud), separator};
  if (const auto request = askSweep(setup)) startSweep(*request);
}

// The refusals all come before the last sweep's result is dropped, so a refused request leaves the
// chosen run and the Use button as they were.
bool CurrentLoopWindow::startSweep(const SweepRequest& request) {
  if (runner_->busy() || !testButton_->isEnabled()) return false;
  // The other gain and the test current are the boxes', checked as a Test checks them.
  if (!checkInputs()) return false;
  if (!runner_->stepTest().gainsKnown) {
    dialogs_.message({kGainsUnknownText, MessageIcon::Warning, kProgramTitle});
    return false;
  }
  const SweepPlan plan = sweepPlan(request, currentLoopValues(texts(), systemDecimalSeparator()));
  // With lastSweep_ empty, refreshHistory passes 0 as the chosen run, so the old winner loses its
  // mark before the new sweep begins.
  lastSweep_.reset();
  useButton_->setEnabled(false);
  refreshHistory();
  return runner_->sweep(plan);
}

void CurrentLoopWindow::runnerStateChanged() {
  using State = CurrentLoopRunner::State;
  const State state = runner_->state();
  const bool sweeping = state == State::Sweeping || state == State::Stopping;
  sweepButton_->setText(sweeping ? "Stop" : "Sweep...");
  sweepButton_->setToolTip(sweeping ? "End the sweep after the running Test"
                                    : "Run the Test for a range of Kp or Ki and find the "
                                      "fastest step");
  // In Stopping the button still reads Stop but is disabled, so a stop is requested only once. A
  // busy state outside a sweep disables it too.
  sweepButton_->setEnabled(state == State::Idle || state == State::Sweeping);
  if (sweeping) testButton_->setEnabled(false);
  if (state == State::Idle) testButton_->setEnabled(true);
}

void CurrentLoopWindow::sweepProgressed(const SweepProgress& progress) {
  sweepLine_->setText(sweepProgressText(progress));
}

void CurrentLoopWindow::sweepEnded(const SweepSummary& summary) {
  // Stored before refreshHistory, which reads the chosen run from it; useChosenGains reads it
  // later.
  lastSweep_ = summary;
  const QString text = sweepSummaryText(summary, samplePeriodMs_, systemDecimalSeparator());
  sweepLine_->setText(text);
  sweepLine_->setToolTip(text);
  useButton_->setEnabled(summary.chosen().has_value());
  refreshHistory();
  // From the event loop, once the sweep's sequence has let go of the drive.
  if (closeAfterSweep_) QTimer::singleShot(0, this, &QWidget::close);
}

// Boxes 0 and 1 hold Kp and Ki. The gains are written with the system's decimal separator, the one
// startSweep parses the boxes with, so 0.5 written as "0,5" reads back unchanged.
void CurrentLoopWindow::useChosenGains() {
  if (!lastSweep_ || !lastSweep_->chosen()) return;
  const QChar separator = systemDecimalSeparator();
  boxes_[0]->setText(formatShortest(lastSweep_->chosen()->kp, separator));
  boxes_[1]->setText(formatShortest(lastSweep_->chosen()->ki, separator));
}

// The history must take the tick first: the readout and the drawing both fetch their runs through
// keptRuns, which would otherwise still return the previous set.
void CurrentLoopWindow::tickChanged(int run, bool ticked) {
  app_.tuningHistory.setTicked(run, ticked);
  showMarkerReadout();
  redraw();
}

void CurrentLoopWindow::refreshHistory() {
  historyList_->showRows(
      currentLoopHistoryColumns(),
      currentLoopHistoryRows(app_.tuningHistory, lastSweep_ ? lastSweep_->chosenRun() : 0,
                             systemDecimalSeparator()));
}

// Returns false before any file name is made when there are no runs, the same condition that
// disables the menu entry.
bool CurrentLoopWindow::saveHistoryCsv() {
  if (app_.tuningHistory.runs().empty()) return false;
  const QString name = exportFileName("Current Loop history", exporter_->now(), {}, "csv");
  return exporter_->saveCsv(name, tuningRunsCsv(app_.tuningHistory));
}

bool CurrentLoopWindow::saveTickedRunsCsv() {
  const std::vector<const TuningRun*> runs = keptRuns();
  if (runs.empty()) return false;
  const QString name = exportFileName("Current Loop runs", exporter_->now(), {}, "csv");
  return exporter_->saveCsv(name, runsSamplesCsv(runs));
}

}  // namespace kestrune
