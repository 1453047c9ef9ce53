#include "windows/scope/scope_window.h"

#include <QDate>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "common/numeric_text.h"
#include "link/drive_sequence.h"
#include "link/registers.h"
#include "plot/trace_export.h"
#include "session/messages.h"
#include "settings/settings_image.h"
#include "ui/widgets.h"

namespace kestrune {

namespace {

// Serves only as a colour key: no click is connected and it takes no focus. The style sheet sets
// the border too, because a natively drawn QPushButton may ignore a background colour given alone.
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
  // A twip is 1/1440 inch, so at 96 dpi this is 601 by 400 pixels.
  o.plotSize = twipsSize(9015, 6000);
  o.curves = {{kPosErr, QColor(255, 36, 255)},
              {kVelocity, QColor(128, 255, 128)},
              {kCurrent, QColor(255, 0, 0)}};
  o.emptyCurrentDecimals = 3;
  o.timeTitle = "Time(ms)";
  return o;
}

constexpr int kStartStopPollLimit = 802;

}  // namespace

// The 1000 is the delay in milliseconds before a failed opening is reported.
ScopeWindow::ScopeWindow(AppState& app, Dialogs& dialogs, QWidget* parent)
    : ToolDialog(app, dialogs, {kMarkScope, 1000}, parent) {
  setObjectName("Form5");
  setWindowTitle("Scope");
  buildControls();
  // A fixed border, as a tool window of the instrument: the size given in twips, grown only if
  // the font needs more room, shrunk (the plot gives way) on a screen too small for it.
  const QRect geometry = fitOnScreen(this, twipsSize(12900, 7740), twipsPoint(3000, 2000));
  setFixedSize(geometry.size());
  move(geometry.topLeft());
}

void ScopeWindow::buildControls() {
  auto* plotFrame = new QFrame(this);
  plotFrame->setObjectName("Frame2");
  view_ = new TraceView(app_.traces, &app_.curveColours, scopeViewOptions(), plotFrame);
  view_->setMouseGate([this] { return app_.DriveIdle(); });
  auto* plotLayout = new QVBoxLayout(plotFrame);
  plotLayout->setContentsMargins(0, 0, 0, 0);
  plotLayout->addWidget(view_);
  plotExport_ = new PlotExporter(view_, dialogs_, [this] { return plotSnapshot(); });
  plotLayout->addWidget(buildMarkerRow(plotFrame));
  plotExport_->addCopyShortcut(this);
  offerViewCommands(*plotExport_, *view_);
  view_->setTitleBarWidget(plotExport_->makeExportButton(view_));
  view_->addMarkerShortcuts(this);
  QWidget* controlStrip = buildControlStrip();

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(plotFrame, 1);
  layout->addWidget(controlStrip);

  makeLoop();
}

// Under the plot: the readout of the markers A and B.
QWidget* ScopeWindow::buildMarkerRow(QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(4, 0, 4, 0);
  // Two lines: the readout of both markers on all three channels needs them at the Scope's
  // width, and the plot keeps its size as the markers come and go.
  markerReadout_ = new MarkerReadoutLabel(row, 2);
  layout->addWidget(markerReadout_, 1);
  connect(view_, &TraceView::markersChanged, markerReadout_, &MarkerReadoutLabel::setReadout);
  return row;
}

// The channel boxes with their legend squares, the trace time, Start/Stop and the frequency box.
QWidget* ScopeWindow::buildControlStrip() {
  auto* controlStrip = new QFrame(this);
  controlStrip->setObjectName("Frame1");
  auto* strip = new QHBoxLayout(controlStrip);
  const char* captions[] = {nullptr, "Current", "Velocity", "Position Error"};
  struct Legend {
    const char* name;
    QColor colour;
    const char* text;
  };
  const Legend legends[] = {{nullptr, {}, ""},
                            {"Command4(2)", QColor(255, 0, 0), ""},
                            {"Command4(0)", QColor(0, 255, 0), ""},
                            {"Command4(1)", QColor(128, 0, 128), "..."}};
  for (int i = 1; i <= 3; ++i) {
    channelBoxes_[i] = new QCheckBox(captions[i], controlStrip);
    channelBoxes_[i]->setObjectName(QString("Check1(%1)").arg(i));
    channelBoxes_[i]->setChecked(true);
    connect(channelBoxes_[i], &QCheckBox::clicked, this, &ScopeWindow::channelClicked);
    strip->addWidget(
        legendSquare(controlStrip, legends[i].name, legends[i].colour, legends[i].text));
    strip->addWidget(channelBoxes_[i]);
  }
  strip->addStretch();
  traceTimeLabel_ = namedLabel(controlStrip, "Label2", "TraceTime:");
  traceTimeBox_ = new QComboBox(controlStrip);
  traceTimeBox_->setObjectName("Combo1");
  strip->addWidget(traceTimeLabel_);
  strip->addWidget(traceTimeBox_);
  startStopButton_ = new QPushButton("Start", controlStrip);
  startStopButton_->setObjectName("Command1");
  startStopButton_->setDefault(true);
  connect(startStopButton_, &QPushButton::clicked, this, [this] {
    if (startStopButton_->text() == "Start")
      startClicked();
    else
      stopClicked();
  });
  strip->addWidget(startStopButton_);
  frequencyBox_ = new QCheckBox("frequency characteristics", controlStrip);
  frequencyBox_->setObjectName("Check2");
  frequencyBox_->setEnabled(false);
  connect(frequencyBox_, &QCheckBox::clicked, this, &ScopeWindow::frequencyClicked);
  strip->addWidget(frequencyBox_);
  return controlStrip;
}

// The Scope's repeated captures: paced as the Scope polls, each stopping at the engineer's Stop.
void ScopeWindow::makeLoop() {
  loop_ = new CaptureLoop(app_.link, app_.traces, "Timer1", this);
  CaptureLoop::Run run;
  run.options = [this] {
    CaptureOptions options;
    options.pollLimit = kStartStopPollLimit;
    options.stopRequested = [this](CapturePoint) { return stopRequest_; };
    return options;
  };
  run.gone = [presence = presence()] { return presence.gone(); };
  run.ended = [this](CaptureOutcome outcome) { handleCycle(outcome); };
  loop_->setRun(std::move(run));
}

void ScopeWindow::opening() {
  stopRequest_ = frequencyMode_ = false;
  view_->clearMarkers();
  view_->setCurvesAllowed(false);
  app_.traces.clearDecoded();
  // The Scope's position axis is always the position error; Position Mode may have left the
  // shared selector on feedback or reference.
  app_.traces.positionAxisSelector = 0;
  DriveSequence sequence(app_.link);
  raiseMarks();
  traceTimeBox_->clear();
  for (const TraceTimeChoice& c : kTraceTimes) traceTimeBox_->addItem(c.text, c.code);
  traceTimeBox_->setCurrentIndex(kDefaultTraceTimeIndex);
  view_->setLabels(emptyPlotLabels(3, systemDecimalSeparator()));

  const Presence presence = this->presence();
  DriveLink& link = app_.link;
  bool ok = link.exchange(Exchange::read(reg::kEncoderResolution));
  if (presence.gone()) return;
  if (ok) {
    const float resolution = static_cast<float>(link.replyWord(0).value_or(0));
    app_.traces.encoderResolution = resolution;
    app_.image[kEntryEncoderResolution] = resolution;
    ok = link.exchange(Exchange::write(reg::kCaptureChannels, reg::kCaptureChannelSelection));
    if (presence.gone()) return;
  }
  if (!ok) {
    // Reported a second later, once the window is on screen.
    sequence.keepBusy();
    deferFailureReport();
  }
}

PlotSnapshot ScopeWindow::plotSnapshot() const {
  PlotSnapshot shot;
  shot.window = windowTitle();
  shot.traceTimeMs = traceLengthMs(app_.traces.traceTimeCode);
  shot.footer << QStringLiteral("Trace time %1 ms - %2")
                     .arg(shot.traceTimeMs)
                     .arg(QDate::currentDate().toString(Qt::ISODate));
  // Before the first capture there are no samples, only the cleared arrays.
  if (!view_->curvesAllowed()) return shot;
  shot.columns = frequencyMode_ ? spectrumColumns(app_.traces)
                                : traceColumns(app_.traces, {kCurrent, kVelocity, kPosErr});
  shot.legend = traceLegend(*view_, app_.traces);
  if (const QString zoomed = zoomedRangeText(*view_, app_.traces); !zoomed.isEmpty())
    shot.footer << zoomed;
  return shot;
}

// Falls back to 20 when no item is selected, as before opening() has filled the list.
int ScopeWindow::selectedCode() const {
  return traceTimeBox_->currentData().isValid() ? traceTimeBox_->currentData().toInt() : 20;
}

// Leaves out the Start/Stop button and the frequency box, because each mode locks the other's
// control: a running capture disables the frequency box, and the spectrum disables the button.
void ScopeWindow::setIdleControlsEnabled(bool enabled) {
  for (int i = 1; i <= 3; ++i) channelBoxes_[i]->setEnabled(enabled);
  traceTimeBox_->setEnabled(enabled);
  traceTimeLabel_->setEnabled(enabled);
}

void ScopeWindow::startClicked() {
  startStopButton_->setText("Stop");
  setIdleControlsEnabled(false);
  frequencyBox_->setEnabled(false);
  stopRequest_ = false;
  // Markers stay through the repeated captures of one time base; a new one moves the samples.
  if (selectedCode() != app_.traces.traceTimeCode) view_->clearMarkers();
  app_.traces.traceTimeCode = selectedCode();
  app_.traces.zoom[0].timeDivision = static_cast<float>(timeDivisionMs(app_.traces.traceTimeCode));

  const Presence presence = this->presence();
  DriveLink& link = app_.link;
  const bool ok = link.exchange(Exchange::write(reg::kTraceTimeCode, app_.traces.traceTimeCode));
  if (presence.gone()) return;
  if (!ok) {
    // The timer first, so that no tick runs while the message is up.
    loop_->stop();
    reportCommFailureAndClose();
    return;
  }
  link.delay(link.replyTime());
  if (presence.gone() || stopRequest_) return;
  loop_->start();
}

void ScopeWindow::stopClicked() {
  startStopButton_->setText("Start");
  setIdleControlsEnabled(true);
  frequencyBox_->setEnabled(true);
  stopRequest_ = true;
  loop_->stop();
}

void ScopeWindow::handleCycle(CaptureOutcome outcome) {
  switch (outcome) {
    case CaptureOutcome::Abandoned:
    case CaptureOutcome::Closing:
      return;
    case CaptureOutcome::Failed:
      // The loop has stopped its timer, so no tick runs while the message is up.
      reportCommFailureAndClose();
      return;
    case CaptureOutcome::Stopped:
    case CaptureOutcome::Dropped:
      break;
    case CaptureOutcome::Decoded:
      app_.traces.currentOn = channelBoxes_[1]->isChecked();
      app_.traces.velocityOn = channelBoxes_[2]->isChecked();
      app_.traces.posErrOn = channelBoxes_[3]->isChecked();
      view_->setCurvesAllowed(true);
      relabel();
      draw();
      if (!stopRequest_) return;
      break;
  }
  loop_->stop();
}

// Acts on the samples already captured; nothing is sent to the drive.
void ScopeWindow::channelClicked() {
  app_.traces.currentOn = channelBoxes_[1]->isChecked();
  app_.traces.velocityOn = channelBoxes_[2]->isChecked();
  app_.traces.posErrOn = channelBoxes_[3]->isChecked();
  // Before the first capture the scales are empty: keep the labels of the empty plot.
  relabel();
  draw();
}

void ScopeWindow::frequencyClicked(bool ticked) {
  if (ticked) {
    // The spectrum needs a sampling frequency: traces of up to one second, both as chosen now
    // and as the last capture was taken.
    if (selectedCode() > 10 || app_.traces.traceTimeCode > 10) {
      // The box has no value to input: say where the trace time is chosen and how the trace
      // to analyse is taken.
      Message refused{"Please input a value of 100ms - 1s", MessageIcon::Error, "Invalid Value"};
      refused.detail =
          "The frequency characteristic needs a trace of at most 1000ms: choose it in TraceTime, "
          "then Start and Stop to capture it.";
      dialogs_.message(refused);
      frequencyBox_->setChecked(false);
      return;
    }
    setIdleControlsEnabled(false);
    startStopButton_->setEnabled(false);
    frequencyMode_ = true;
    std::copy_n(app_.traces.velocityRpm.begin() + 70, kFftPoints, frequencySamples_.begin());
    frequencyCharacteristic(frequencySamples_, app_.traces.spectrumMagnitude);
    view_->setAxisVisible(Axis::Velocity, false);
    view_->setAxisVisible(Axis::Position, false);
    draw();
  } else {
    setIdleControlsEnabled(true);
    startStopButton_->setEnabled(true);
    frequencyMode_ = false;
    view_->setSpectrum(std::nullopt);
    view_->setAxisVisible(Axis::Velocity, true);
    view_->setAxisVisible(Axis::Position, true);
    relabel();
    draw();
  }
}

void ScopeWindow::relabel() {
  if (view_->curvesAllowed()) view_->relabel();
}

// Two axes serve both displays, so their titles are set again on each draw. Before a capture the
// titles stay as they are and only the view's own drawing runs.
void ScopeWindow::draw() {
  if (view_->curvesAllowed()) {
    if (frequencyMode_) {
      view_->title(Axis::Current)->setText("Energy(J)");
      view_->title(Axis::Time)->setText("Frequency(Hz)");
      view_->setSpectrum(spectrumLayout(app_.traces.spectrumMagnitude, app_.traces.traceTimeCode,
                                        systemDecimalSeparator()));
    } else {
      view_->title(Axis::Current)->setText("Current(A)");
      view_->title(Axis::Time)->setText("Time(ms)");
    }
  }
  view_->drawTraces();
}

void ScopeWindow::toggleAcquisition() {
  if (loop_->active())
    loop_->stop();
  else
    loop_->start();
}

// Closing is refused whenever the drive is not idle, but explained only while the button reads
// "Stop". During an exchange of opening(), for example, it is refused without a message.
bool ScopeWindow::mayClose() {
  if (app_.DriveIdle()) return true;
  if (startStopButton_->text() == "Stop")
    dialogs_.message({"Please click the Stop button first before you can close this screen",
                      MessageIcon::Error, kProgramTitle});
  return false;
}

// Escape is accepted and dropped here, because a dialog's own key handling would take it as a
// request to close.
void ScopeWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  ToolDialog::keyPressEvent(event);
}

void ScopeWindow::closing() {
  loop_->stop();
}

}  // namespace kestrune
