/*
 * Drives the scope dialog: load() prepares the drive inside the modal loop, Start writes the trace
 * time and starts the timer, and a timer tick runs a capture cycle whose outcome handleCycle()
 * turns into a redraw, a stop or a failure message. DriveIdle, shared through the app state,
 * decides whether a close is accepted, so it must be true before close() is called. The window can
 * close or be deleted during a wait for the drive, so a guarded pointer and closed_ are tested
 * afterwards. drawingMark_ holds back new labels and titles until a capture has been decoded.
 */
#include "traces/scope_window.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "common/numeric_text.h"
#include "link/registers.h"
#include "shell/shell_view.h"

namespace kestrune {

namespace {

// Sizes are divided as integers: 9015 by 6000 twips make a plot of 601 by 400 pixels, and a
// remainder is dropped, as in 2000 / 15 = 133.
constexpr int kTwipsPerPixel = 15;

QPushButton* legendSquare(QWidget* parent, const char* name, QColor colour, const char* text) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  b->setFixedSize(18, 18);
  b->setFlat(true);
  b->setAutoFillBackground(true);
  b->setStyleSheet(QString("background-color: %1; border: none;").arg(colour.name()));
  b->setFocusPolicy(Qt::NoFocus);
  return b;
}

TraceViewOptions scopeViewOptions() {
  TraceViewOptions o;
  o.plotSize = {9015 / kTwipsPerPixel, 6000 / kTwipsPerPixel};
  o.curves = {{kPosErr, QColor(255, 36, 255)},
              {kVelocity, QColor(128, 255, 128)},
              {kCurrent, QColor(255, 0, 0)}};
  o.emptyCurrentDecimals = 3;
  o.timeTitle = "Time(ms)";
  return o;
}

}  // namespace

ScopeWindow::ScopeWindow(AppState& app, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      app_(app),
      dialogs_(dialogs) {
  setObjectName("Form5");
  setWindowTitle("Scope");
  buildControls();
  // A fixed border, as a tool window of the instrument: the size given in twips, grown only if
  // the font needs more room.
  setFixedSize(QSize(12900 / kTwipsPerPixel, 7740 / kTwipsPerPixel).expandedTo(minimumSizeHint()));
  move(3000 / kTwipsPerPixel, 2000 / kTwipsPerPixel);
}

// Lowers the marks when the window is deleted without an accepted close; closeEvent() clears
// marksRaised_, so marks raised since by another window are left alone.
ScopeWindow::~ScopeWindow() {
  if (marksRaised_) {
    app_.openWindowMarks[kMarkScope] = false;
    app_.ToolWindowOpen = false;
  }
}

void ScopeWindow::buildControls() {
  auto* frame2 = new QFrame(this);
  frame2->setObjectName("Frame2");
  view_ = new TraceView(app_.traces, &app_.curveColours, scopeViewOptions(), frame2);
  view_->setMouseGate([this] { return app_.DriveIdle(); });
  auto* plotLayout = new QVBoxLayout(frame2);
  plotLayout->setContentsMargins(0, 0, 0, 0);
  plotLayout->addWidget(view_);

  auto* frame1 = new QFrame(this);
  frame1->setObjectName("Frame1");
  auto* strip = new QHBoxLayout(frame1);
  const char* captions[] = {nullptr, "Current", "Velocity", "Position Error"};
  struct Legend {
    const char* name;
    QColor colour;
    const char* text;
  };
  // Entry 0 is a filler, so that legends, captions and check1_ share the indices 1 to 3.
  const Legend legends[] = {{nullptr, {}, ""},
                            {"Command4(2)", QColor(255, 0, 0), ""},
                            {"Command4(0)", QColor(0, 255, 0), ""},
                            {"Command4(1)", QColor(128, 0, 128), "..."}};
  for (int i = 1; i <= 3; ++i) {
    check1_[i] = new QCheckBox(captions[i], frame1);
    check1_[i]->setObjectName(QString("Check1(%1)").arg(i));
    check1_[i]->setChecked(true);
    connect(check1_[i], &QCheckBox::clicked, this, &ScopeWindow::channelClicked);
    strip->addWidget(legendSquare(frame1, legends[i].name, legends[i].colour, legends[i].text));
    strip->addWidget(check1_[i]);
  }
  strip->addStretch();
  label2_ = new QLabel("TraceTime:", frame1);
  label2_->setObjectName("Label2");
  combo1_ = new QComboBox(frame1);
  combo1_->setObjectName("Combo1");
  strip->addWidget(label2_);
  strip->addWidget(combo1_);
  command1_ = new QPushButton("Start", frame1);
  command1_->setObjectName("Command1");
  command1_->setDefault(true);
  // The caption is the button's state: closeEvent() compares it with "Stop" as well, so a changed
  // text must be changed in every place that sets or tests it.
  connect(command1_, &QPushButton::clicked, this, [this] {
    if (command1_->text() == "Start")
      startClicked();
    else
      stopClicked();
  });
  strip->addWidget(command1_);
  check2_ = new QCheckBox("frequency characteristics", frame1);
  check2_->setObjectName("Check2");
  check2_->setEnabled(false);
  // clicked, unlike toggled, is not emitted by setChecked(), so frequencyClicked() can take the
  // tick back without calling itself.
  connect(check2_, &QCheckBox::clicked, this, &ScopeWindow::frequencyClicked);
  strip->addWidget(check2_);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(frame2, 1);
  layout->addWidget(frame1);

  timer1_ = new QTimer(this);
  timer1_->setObjectName("Timer1");
  timer1_->setInterval(50);
  connect(timer1_, &QTimer::timeout, this, &ScopeWindow::timer1Tick);
  err_ = new QTimer(this);
  err_->setObjectName("err");
  err_->setInterval(1000);
  connect(err_, &QTimer::timeout, this, &ScopeWindow::errTick);
}

int ScopeWindow::openModal() {
  setModal(true);
  // The zero timer fires once exec() has its event loop running, which puts the opening exchanges
  // inside that loop.
  QTimer::singleShot(0, this, &ScopeWindow::load);
  return exec();
}

void ScopeWindow::load() {
  // Closed before the opening got its turn: nothing to open, and no marks to raise.
  if (closed_) return;
  blockFailed_ = stopRequest_ = frequencyMode_ = drawingMark_ = false;
  app_.traces.clearDecoded();
  // The Scope's position axis is always the position error; Position Mode may have left the
  // shared selector on feedback or reference.
  app_.traces.positionAxisSelector = 0;
  // Blocks closing during the opening exchanges. After a failure it stays false until errTick()
  // has reported it.
  app_.DriveIdle() = false;
  openingFailed_ = false;
  app_.openWindowMarks[kMarkScope] = true;
  app_.ToolWindowOpen = true;
  marksRaised_ = true;
  combo1_->clear();
  // The code travels as the item's data, where selectedCode() reads it back; the text is for
  // display.
  for (const TraceTimeChoice& c : kTraceTimes) combo1_->addItem(c.text, c.code);
  combo1_->setCurrentIndex(kDefaultTraceTimeIndex);
  view_->setLabels(emptyPlotLabels(3, systemDecimalSeparator()));

  QPointer<ScopeWindow> self(this);
  DriveLink& link = app_.link;
  bool ok = link.exchange(Exchange::read(reg::kEncoderResolution));
  if (!self || closed_) return;
  if (ok) {
    // A reply without the word counts as a resolution of 0.
    const float resolution = static_cast<float>(link.replyWord(0).value_or(0));
    app_.traces.encoderResolution = resolution;
    app_.image[20] = resolution;
    ok = link.exchange(Exchange::write(reg::kCaptureChannels, reg::kCaptureChannelSelection));
    if (!self || closed_) return;
  }
  if (ok) {
    app_.DriveIdle() = true;
  } else {
    // Reported a second later, once the window is on screen.
    openingFailed_ = true;
    err_->start();
  }
}

void ScopeWindow::errTick() {
  // The timer repeats every second, so it is stopped before the message, whose own event loop
  // would otherwise let further ticks in.
  err_->stop();
  if (!openingFailed_) return;
  dialogs_.message({kCommFailureText, MessageIcon::Error, kCommFailureTitle});
  app_.DriveIdle() = true;
  close();
}

// Falls back to 20 while the list is empty, as it is before load() has filled it.
int ScopeWindow::selectedCode() const {
  return combo1_->currentData().isValid() ? combo1_->currentData().toInt() : 20;
}

void ScopeWindow::setIdleControlsEnabled(bool enabled) {
  for (int i = 1; i <= 3; ++i) check1_[i]->setEnabled(enabled);
  combo1_->setEnabled(enabled);
  label2_->setEnabled(enabled);
}

void ScopeWindow::startClicked() {
  command1_->setText("Stop");
  setIdleControlsEnabled(false);
  check2_->setEnabled(false);
  stopRequest_ = false;
  app_.traces.traceTimeCode = selectedCode();
  // Ten divisions span the trace: code 20 gives 200 ms each, the step that the empty plot's time
  // axis also has.
  app_.traces.zoom[0].timeDivision = static_cast<float>(app_.traces.traceTimeCode * 10);

  QPointer<ScopeWindow> self(this);
  DriveLink& link = app_.link;
  const bool ok = link.exchange(Exchange::write(reg::kTraceTimeCode, app_.traces.traceTimeCode));
  if (!self || closed_) return;
  if (!ok) {
    communicationFailure();
    return;
  }
  link.delay(link.replyTime());
  // Stop may have been clicked during the delay. Starting the timer then would resume a run whose
  // button already reads "Start".
  if (!self || closed_ || stopRequest_) return;
  timer1_->start();
}

void ScopeWindow::stopClicked() {
  command1_->setText("Start");
  setIdleControlsEnabled(true);
  check2_->setEnabled(true);
  // A cycle that is waiting for the drive sees this flag through its stopRequested option;
  // stopping the timer does not end that cycle.
  stopRequest_ = true;
  timer1_->stop();
}

void ScopeWindow::timer1Tick() {
  // Ticks that fall due while a cycle waits for the drive start nothing.
  if (cycleRunning_ || closed_) return;
  cycleRunning_ = true;
  QPointer<ScopeWindow> self(this);
  CaptureOptions options;
  options.pollLimit = 802;
  // Both callbacks hold the guarded pointer instead of `this`, because the cycle may call them
  // after the window is gone. A deleted window counts as stopped and as abandoned.
  options.stopRequested = [self](CapturePoint) { return !self || self->stopRequest_; };
  options.abandoned = [self] { return !self || self->closed_; };
  blockFailed_ = false;
  const CaptureOutcome outcome = runCaptureCycle(app_.link, app_.traces, options);
  if (!self) return;
  cycleRunning_ = false;
  handleCycle(outcome);
}

// A decoded capture without a stop request returns early and leaves the timer running for the next
// one. Stopped, Dropped, and Decoded with a stop request reach the common end, which stops the
// timer and marks the drive idle. Abandoned and Closing change nothing here.
void ScopeWindow::handleCycle(CaptureOutcome outcome) {
  switch (outcome) {
    case CaptureOutcome::Abandoned:
    case CaptureOutcome::Closing:
      return;
    case CaptureOutcome::Failed:
      blockFailed_ = true;
      communicationFailure();
      return;
    case CaptureOutcome::Stopped:
    case CaptureOutcome::Dropped:
      break;
    case CaptureOutcome::Decoded:
      app_.DriveIdle() = true;
      app_.traces.currentOn = check1_[1]->isChecked();
      app_.traces.velocityOn = check1_[2]->isChecked();
      app_.traces.posErrOn = check1_[3]->isChecked();
      // Set before relabel() and draw(), which hold back labels and titles while it is false.
      drawingMark_ = true;
      view_->setCurvesAllowed(true);
      relabel();
      draw();
      if (!stopRequest_) return;
      break;
  }
  timer1_->stop();
  app_.DriveIdle() = true;
}

void ScopeWindow::communicationFailure() {
  // The timer goes first so that no tick runs while the message is up.
  timer1_->stop();
  dialogs_.message({kCommFailureText, MessageIcon::Error, kCommFailureTitle});
  // closeEvent() refuses to close while this is false, so it has to be set before close().
  app_.DriveIdle() = true;
  close();
}

void ScopeWindow::channelClicked() {
  app_.traces.currentOn = check1_[1]->isChecked();
  app_.traces.velocityOn = check1_[2]->isChecked();
  app_.traces.posErrOn = check1_[3]->isChecked();
  // Before the first capture the scales are empty: keep the labels of the empty plot.
  if (drawingMark_) relabel();
  draw();
}

void ScopeWindow::frequencyClicked(bool ticked) {
  if (ticked) {
    // The spectrum needs a sampling frequency: traces of up to one second, both as chosen now
    // and as the last capture was taken.
    if (selectedCode() > 10 || app_.traces.traceTimeCode > 10) {
      dialogs_.message({"Please input a value of 100ms - 1s", MessageIcon::Error, "Invalid Value"});
      check2_->setChecked(false);
      return;
    }
    setIdleControlsEnabled(false);
    command1_->setEnabled(false);
    frequencyMode_ = true;
    // Skips the first 70 velocity samples and copies the next kFftPoints, so the trace must hold
    // at least 70 + kFftPoints values. Working on a copy leaves the trace as it was for the return
    // to the time view.
    std::copy_n(app_.traces.velocityRpm.begin() + 70, kFftPoints, frequencySamples_.begin());
    frequencyCharacteristic(frequencySamples_, app_.traces.spectrumMagnitude);
    // The spectrum takes over the current and time axes, for energy and frequency; the other two
    // have nothing to show.
    view_->setAxisVisible(Axis::Velocity, false);
    view_->setAxisVisible(Axis::Position, false);
    draw();
  } else {
    setIdleControlsEnabled(true);
    command1_->setEnabled(true);
    frequencyMode_ = false;
    // draw() sets a spectrum but does not remove one, so it is cleared here before the curves are
    // drawn again.
    view_->setSpectrum(std::nullopt);
    view_->setAxisVisible(Axis::Velocity, true);
    view_->setAxisVisible(Axis::Position, true);
    relabel();
    draw();
  }
}

void ScopeWindow::relabel() {
  if (drawingMark_) view_->relabel();
}

// Retitles the two shared axes for the mode in force, so a change of frequencyMode_ must come
// before the call. Before the first capture it passes straight to the view.
void ScopeWindow::draw() {
  if (drawingMark_) {
    if (frequencyMode_) {
      view_->title(Axis::Current)->setText("Energy(J)");
      view_->title(Axis::Time)->setText("Frequency(Hz)");
      view_->setSpectrum(spectrumLayout(app_.traces.spectrumMagnitude, app_.traces.traceTimeCode));
    } else {
      view_->title(Axis::Current)->setText("Current(A)");
      view_->title(Axis::Time)->setText("Time(ms)");
    }
  }
  view_->drawTraces();
}

// Switches the timer alone; a cycle already waiting for the drive is not asked to stop.
void ScopeWindow::toggleAcquisition() {
  if (timer1_->isActive())
    timer1_->stop();
  else
    timer1_->start();
}

void ScopeWindow::closeEvent(QCloseEvent* event) {
  // Escape ends up here too, since reject() calls close(). With the caption at "Start", as during
  // the opening, the refusal is silent.
  if (!app_.DriveIdle()) {
    event->ignore();
    if (command1_->text() == "Stop")
      dialogs_.message({"Please click the Stop button first before you can close this screen",
                        MessageIcon::Error, kProgramTitle});
    return;
  }
  timer1_->stop();
  err_->stop();
  app_.openWindowMarks[kMarkScope] = false;
  app_.ToolWindowOpen = false;
  marksRaised_ = false;
  // Read after their waits by load(), startClicked() and the cycle's abandoned callback, which
  // then leave the window alone.
  closed_ = true;
  // Hiding ends the dialog's loop; the opener deletes the window once it has returned.
  event->accept();
}

}  // namespace kestrune
