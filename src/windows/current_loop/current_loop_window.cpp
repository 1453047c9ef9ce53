#include "windows/current_loop/current_loop_window.h"

#include <QApplication>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QShortcut>
#include <QVBoxLayout>
#include <algorithm>

#include "common/numeric_text.h"
#include "link/drive_sequence.h"
#include "link/registers.h"
#include "session/messages.h"
#include "settings/fault_report.h"
#include "settings/settings_image.h"
#include "ui/widgets.h"
#include "windows/current_loop/current_loop_exchanges.h"
#include "windows/current_loop/current_loop_figures.h"

namespace kestrune {

using namespace current_loop;

namespace {

// The figures line after a Test that tripped the drive.
const QColor kTripTextColour{200, 0, 0};

// The hourglass while a Test runs, back to the normal pointer however the Test ends.
class WaitCursor {
 public:
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

CurrentLoopWindow::CurrentLoopWindow(AppState& app, Dialogs& dialogs, QWidget* parent)
    : ToolDialog(app, dialogs, {kMarkCurrentLoop, 1000, false}, parent) {
  setObjectName("Form1");
  setWindowTitle("Current Loop");
  runner_ = new CurrentLoopRunner(app_.link, app_.image, app_.tuningHistory, this);
  runner_->gone = [presence = presence()] { return presence.gone(); };
  askSweep = [this](const SweepDialogSetup& setup) -> std::optional<SweepRequest> {
    SweepDialog dialog(setup, this);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.request();
  };
  buildControls();
  connectRunner();
  // The list's columns before the window takes its size, so that the history gets its width.
  refreshHistory();
  // The size given in twips, grown only if the font needs more room, on the screen whatever
  // its scaling; wider than the drive tools had it, for the history beside the plot.
  placeOnScreen(this, twipsPoint(3000, 2000), twipsSize(15000, 6800));
  // The history as wide as its columns, the plot the rest, at whatever size the screen allowed.
  layout()->activate();
  const int history = historyList_->sizeHint().width();
  splitter_->setSizes({std::max(plot_->minimumWidth(), splitter_->width() - history), history});
}

void CurrentLoopWindow::buildControls() {
  // The boxes on the left, the plot, the history on the right; the lines of figures and of the
  // markers' values run under the plot and the history, where the longest of them fits.
  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->setHorizontalSpacing(10);
  layout->setVerticalSpacing(10);
  layout->addLayout(buildBoxColumn(), 0, 0, 2, 1);
  QLayout* lines = buildPlot();
  splitter_ = new QSplitter(Qt::Horizontal, this);
  splitter_->setObjectName("plotAndHistory");
  splitter_->setChildrenCollapsible(false);
  splitter_->addWidget(plot_);
  splitter_->addWidget(buildHistoryPanel());
  splitter_->setStretchFactor(0, 1);
  splitter_->setStretchFactor(1, 0);
  layout->addWidget(splitter_, 0, 1);
  layout->addLayout(lines, 1, 1);
  layout->setColumnStretch(1, 1);
  layout->setRowStretch(0, 1);
  buildExportMenu();

  redrawTimer_ = new QTimer(this);
  redrawTimer_->setObjectName("DataSource");
  redrawTimer_->setInterval(100);
  connect(redrawTimer_, &QTimer::timeout, this, &CurrentLoopWindow::onRedrawTick);
  // M and Shift+M drop a marker where the pointer is over the plot (a box keeps its letters).
  auto* a = new QShortcut(Qt::Key_M, this);
  connect(a, &QShortcut::activated, this, [this] { markerKey(Marker::A); });
  auto* b = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_M), this);
  connect(b, &QShortcut::activated, this, [this] { markerKey(Marker::B); });
  redraw();
}

QLayout* CurrentLoopWindow::buildBoxColumn() {
  auto* column = new QVBoxLayout;
  const char* captions[] = {"Kp", "Ki", "Test Current"};
  for (int i = 0; i < 3; ++i) {
    column->addWidget(new QLabel(captions[i], this));
    boxes_[i] = new QLineEdit(this);
    boxes_[i]->setObjectName(QString("Text1(%1)").arg(i));
    boxes_[i]->setFixedWidth(twips(1200));
    boxes_[i]->installEventFilter(this);
    // Kp and Ki are drive counts; the test current is in amperes.
    column->addWidget(i == 2 ? boxWithUnit(boxes_[i], "testCurrentUnit", "A") : boxes_[i]);
    column->addSpacing(6);
  }
  boxes_[2]->setText("0.5");
  testButton_ = new QPushButton("Test", this);
  testButton_->setObjectName("cmdTest");
  testButton_->setDefault(true);
  connect(testButton_, &QPushButton::clicked, this, &CurrentLoopWindow::onTestClicked);
  column->addWidget(testButton_);
  column->addSpacing(12);
  // Neither presses on Enter: only the Test button is the window's default.
  sweepButton_ = new QPushButton("Sweep...", this);
  sweepButton_->setObjectName("sweepButton");
  sweepButton_->setAutoDefault(false);
  sweepButton_->setToolTip("Run the Test for a range of Kp or Ki and find the fastest step");
  connect(sweepButton_, &QPushButton::clicked, this, &CurrentLoopWindow::onSweepClicked);
  column->addWidget(sweepButton_);
  exportButton_ = new QPushButton("Export", this);
  exportButton_->setObjectName("exportButton");
  exportButton_->setAutoDefault(false);
  column->addWidget(exportButton_);
  column->addStretch();
  return column;
}

CurrentLoopTexts CurrentLoopWindow::texts() const {
  return {boxes_[0]->text(), boxes_[1]->text(), boxes_[2]->text()};
}

bool CurrentLoopWindow::eventFilter(QObject* watched, QEvent* event) {
  // A box that loses the focus to another control is checked at once. Focus that goes to
  // another window (the message box of a refusal among them) is not a change of box.
  if (event->type() == QEvent::FocusOut &&
      std::find(boxes_.begin(), boxes_.end(), watched) != boxes_.end() && !isClosed()) {
    const auto reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) checkInputs();
  }
  return ToolDialog::eventFilter(watched, event);
}

bool CurrentLoopWindow::checkInputs() {
  // Handing the focus back to a refused box takes it from another box, whose own check must
  // not answer with a second message.
  if (checking_) return false;
  checking_ = true;
  const auto refusal = checkCurrentLoopInputs(texts(), systemDecimalSeparator());
  if (refusal) {
    QLineEdit* box = boxes_[int(refusal->box)];
    dialogs_.message(refusal->message);
    box->setText(refusal->replacement);
    box->setFocus(Qt::OtherFocusReason);
  }
  checking_ = false;
  return !refusal;
}

void CurrentLoopWindow::opening() {
  raiseMarks();
  DriveSequence sequence(app_.link);
  StepTest& test = runner_->stepTest();
  if (!readGain(reg::kCurrentKp, boxes_[0], test.last.kp, kEntryCurrentKp)) return;
  if (!readGain(reg::kCurrentKi, boxes_[1], test.last.ki, kEntryCurrentKi)) return;
  test.gainsKnown = true;
  // The history the first Test's trip is found against.
  const Presence presence = this->presence();
  const bool read = test.watchTrips();
  if (!read && !presence.gone()) communicationFailure();
}

bool CurrentLoopWindow::readGain(uint16_t reg, QLineEdit* box, float& last, int entry) {
  const Presence presence = this->presence();
  const bool ok = app_.link.exchange(openingRead(reg));
  if (presence.gone()) return false;
  if (!ok) {
    communicationFailure();
    return false;
  }
  last = static_cast<float>(app_.link.replyWord(0).value_or(0));
  box->setText(formatShortest(last, systemDecimalSeparator()));
  app_.image[entry] = last;
  return true;
}

void CurrentLoopWindow::communicationFailure() {
  redrawTimer_->stop();
  showCommFailure(dialogs_, app_.link);
}

void CurrentLoopWindow::connectRunner() {
  connect(runner_, &CurrentLoopRunner::exchangeFailed, this, &CurrentLoopWindow::runnerFailed);
  connect(runner_, &CurrentLoopRunner::responseRead, this, &CurrentLoopWindow::responseRead);
  connect(runner_, &CurrentLoopRunner::tripChecked, this, &CurrentLoopWindow::tripChecked);
  connect(runner_, &CurrentLoopRunner::stateChanged, this, &CurrentLoopWindow::runnerStateChanged);
  connect(runner_, &CurrentLoopRunner::sweepProgress, this, &CurrentLoopWindow::sweepProgressed);
  connect(runner_, &CurrentLoopRunner::sweepEnded, this, &CurrentLoopWindow::sweepEnded);
}

void CurrentLoopWindow::setSamplePeriodMs(double ms) {
  samplePeriodMs_ = ms;
  runner_->samplePeriodMs = ms;
}

void CurrentLoopWindow::onTestClicked() {
  if (!testButton_->isEnabled() || runner_->busy()) return;
  const Presence presence = this->presence();
  testButton_->setEnabled(false);
  WaitCursor hourglass;
  if (checkInputs()) runner_->test(currentLoopValues(texts(), systemDecimalSeparator()));
  if (presence.gone()) return;
  testButton_->setEnabled(!runner_->busy());
}

// The Test's own exchanges stop the drawing while they are reported; the fault history read
// after the response, and a gain put back after a sweep, leave the response on screen.
void CurrentLoopWindow::runnerFailed(CurrentLoopRunner::Failure failure) {
  if (failure == CurrentLoopRunner::Failure::TestExchange)
    communicationFailure();
  else
    showCommFailure(dialogs_, app_.link);
}

void CurrentLoopWindow::responseRead(const StepTest::Result& result, int /*run*/) {
  response_ = result.response;
  responseGains_ = result.values;
  zoom_.reset(stepFullScale(result.values.testCurrent));
  responseShown_ = true;
  trip_.reset();
  markers_.clear();
  showMarkerReadout();
  showFigures();
  refreshHistory();
  redrawTimer_->start();
}

void CurrentLoopWindow::tripChecked(std::optional<uint16_t> newFaults) {
  trip_ = newFaults;
  if (!trip_) return;
  showFigures();
  if (tripNotice_) tripNotice_(tripText(*trip_));
}

void CurrentLoopWindow::showFigures() {
  const auto figures = stepFigures(response_);
  const QChar separator = systemDecimalSeparator();
  const QString line = trip_ ? trippedFiguresLine(figures, *trip_, samplePeriodMs_, separator)
                             : stepFiguresLine(figures, samplePeriodMs_, separator);
  figuresLine_->setText(line);
  figuresLine_->setToolTip(line);
  QPalette palette = figuresPalette_;
  if (trip_) palette.setColor(QPalette::WindowText, kTripTextColour);
  figuresLine_->setPalette(palette);
}

void CurrentLoopWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && (markers_.a || markers_.b)) {
    clearMarkers();
    event->accept();
    return;
  }
  ToolDialog::keyPressEvent(event);
}

bool CurrentLoopWindow::mayClose() {
  // Closing during a sweep stops it; the window closes once the drive has its gains back.
  if (runner_->state() == CurrentLoopRunner::State::Sweeping) {
    runner_->stop();
    closeAfterSweep_ = true;
  }
  return app_.DriveIdle();
}

void CurrentLoopWindow::closing() {
  redrawTimer_->stop();
  DriveSequence sequence(app_.link);
  // The window closes whether or not the drive heard it.
  if (!app_.link.exchange(unpaced(Exchange::write(reg::kCurrentStepTest, 0), kShortWrite)))
    showCommFailure(dialogs_, app_.link);
}

}  // namespace kestrune
