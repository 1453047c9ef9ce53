#include "windows/position_mode/position_mode_window.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "common/numeric_text.h"
#include "link/drive_sequence.h"
#include "link/registers.h"
#include "plot/cursor_readout_bar.h"
#include "plot/curve_colour_button.h"
#include "plot/plot_export.h"
#include "plot/position_axis.h"
#include "plot/trace_export.h"
#include "session/messages.h"
#include "ui/progress_window.h"
#include "ui/widgets.h"
#include "windows/position_mode/position_mode_figures.h"
#include "windows/position_mode/position_mode_profile.h"

namespace kestrune {

namespace {

const QColor kDesignGreen(0, 192, 0);
const QColor kStartGreen(0, 255, 0);
const QColor kStopRed(255, 0, 0);

constexpr int kPollLimit = 17;
constexpr int kStopAttemptPauseMs = 200;
constexpr int kClosingWaitMs = 200;
// How much lower than its own minimum the plot may get on a small screen.
constexpr int kPlotGivesWayPx = 45;

// Check1(n) and the colour button Command4(m) beside it.
constexpr int kColourButtonOfBox[9] = {6, 7, 8, 3, 4, 5, 0, 1, 2};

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

// Counts the window's own sequences on the stack, so that a click or a close request arriving
// inside one of them can tell. Survives the window being destroyed during a wait.
class PositionModeWindow::SequenceScope {
 public:
  explicit SequenceScope(PositionModeWindow* w) : window_(w) { ++w->sequences_; }
  ~SequenceScope() {
    if (window_) --window_->sequences_;
  }
  SequenceScope(const SequenceScope&) = delete;
  SequenceScope& operator=(const SequenceScope&) = delete;

 private:
  QPointer<PositionModeWindow> window_;
};

PositionModeWindow::PositionModeWindow(AppState& app, Dialogs& dialogs, QWidget* parent)
    : ToolDialog(app, dialogs, {kMarkPositionMode, 1000}, parent) {
  setObjectName("Form3");
  setWindowTitle("Position Mode");
  buildControls();
  // At left 3000, top 2000 twips with the size its layout asks for; on a screen too small for
  // that (150 % scaling on a laptop) moved in and shrunk, the plot giving way.
  const QRect geometry = fitOnScreen(this, sizeHint(), twipsPoint(3000, 2000));
  resize(geometry.size());
  place_ = geometry.topLeft();
  move(place_);
}

PositionModeWindow::~PositionModeWindow() = default;

// ---- Controls -------------------------------------------------------------------------------

QLineEdit* PositionModeWindow::makeBox(PositionBox which, const QString& text) {
  auto* box = new QLineEdit(text, this);
  box->setObjectName(positionBoxName(which));
  box->setFixedWidth(fontMetrics().horizontalAdvance("0000000") + 8);
  boxes_[static_cast<size_t>(which)] = box;
  return box;
}

QCheckBox* PositionModeWindow::makeChannelBox(int index, const char* caption, bool enabled) {
  auto* box = new QCheckBox(caption, this);
  box->setObjectName(QString("Check1(%1)").arg(index));
  box->setEnabled(enabled);
  if (enabled) {
    connect(box, &QCheckBox::clicked, this, [this, index] { channelClicked(index); });
  }
  channelBoxes_[static_cast<size_t>(index)] = box;
  return box;
}

QPushButton* PositionModeWindow::colourButton(int index) {
  return colourButtons_->button(index);
}

QPushButton* PositionModeWindow::makeStartStopButton(int index) {
  auto* b = new QPushButton("Start", this);
  b->setObjectName(QString("Command1(%1)").arg(index));
  b->setAutoDefault(false);
  connect(b, &QPushButton::clicked, this, &PositionModeWindow::onStartStopClicked);
  startStopButtons_[static_cast<size_t>(index)] = b;
  return b;
}

namespace {

QGroupBox* frame(const QString& caption, QWidget* parent) {
  auto* f = new QGroupBox(caption, parent);
  return f;
}

// Rows of caption and box in a frame.
void addRows(QGroupBox* f, const std::vector<std::pair<QString, QWidget*>>& rows) {
  auto* grid = new QGridLayout(f);
  grid->setContentsMargins(6, 4, 6, 4);
  grid->setVerticalSpacing(3);
  int r = 0;
  for (const auto& [caption, widget] : rows) {
    grid->addWidget(new QLabel(caption, f), r, 0);
    grid->addWidget(widget, r, 1);
    ++r;
  }
  grid->setRowStretch(r, 1);
}

}  // namespace

QWidget* PositionModeWindow::buildGainFrames() {
  auto* strip = new QWidget(this);
  auto* row = new QHBoxLayout(strip);
  row->setContentsMargins(0, 0, 0, 0);

  auto* loop1 = frame("Position Loop 1", strip);
  auto* loop1Row = new QHBoxLayout(loop1);
  loop1Row->setContentsMargins(4, 2, 4, 4);
  auto* pos1 = frame("Position Loop Settings", loop1);
  addRows(pos1, {{"Kp", makeBox(PositionBox::Kp1, "")},
                 {"Kvff", makeBox(PositionBox::Kvff1, "")},
                 {"Kd", makeBox(PositionBox::Kd1, "")}});
  auto* vel1 = frame("Velocity Loop Settings", loop1);
  addRows(vel1, {{"Vp", makeBox(PositionBox::Vp1, "")},
                 {"Vi", makeBox(PositionBox::Vi1, "")},
                 {"Kaff", makeBox(PositionBox::Kaff1, "")}});
  loop1Row->addWidget(pos1);
  loop1Row->addWidget(vel1);

  auto* loop2 = frame("Position Loop 2", strip);
  auto* loop2Row = new QHBoxLayout(loop2);
  loop2Row->setContentsMargins(4, 2, 4, 4);
  auto* pos2 = frame("Position Loop Settings", loop2);
  addRows(pos2, {{"Kp", makeBox(PositionBox::Kp2, "")},
                 {"Ki", makeBox(PositionBox::Ki2, "")},
                 {"Kd", makeBox(PositionBox::Kd2, "")}});
  auto* vel2 = frame("Velocity Loop Settings", loop2);
  addRows(vel2, {{"Vp", makeBox(PositionBox::Vp2, "")}, {"Vi", makeBox(PositionBox::Vi2, "")}});
  loop2Row->addWidget(pos2);
  loop2Row->addWidget(vel2);

  row->addWidget(loop1);
  row->addWidget(loop2);
  return strip;
}

QWidget* PositionModeWindow::buildPulseFrame() {
  auto* f = frame("Kestrune Pulse Generator Settings", this);
  addRows(f, {{"Veocity (rpm)", makeBox(PositionBox::Velocity, "200")},
              {"Acceleration (r/s^s)", makeBox(PositionBox::Acceleration, "200")},
              {"Distance (p)", makeBox(PositionBox::Distance, "40000")},
              {"Interval (ms)", makeBox(PositionBox::Interval, "100")},
              {"Repeat times", makeBox(PositionBox::Repeats, "1")}});
  return f;
}

QWidget* PositionModeWindow::buildScopeFrame() {
  auto* f = frame("Scope Settings", this);
  auto* grid = new QGridLayout(f);
  grid->setContentsMargins(6, 4, 6, 4);
  grid->setVerticalSpacing(3);
  const std::pair<int, const char*> shown[] = {
      {1, "Curent"}, {4, "Velocity"}, {6, "Position Error"}};
  int r = 0;
  for (const auto& [index, caption] : shown) {
    QCheckBox* box = makeChannelBox(index, caption, true);
    box->setChecked(true);
    grid->addWidget(colourButton(kColourButtonOfBox[index]), r, 0);
    grid->addWidget(box, r, 1, 1, 2);
    ++r;
  }
  traceTimeBox_ = new QComboBox(f);
  traceTimeBox_->setObjectName("Combo1");
  for (const TraceTimeChoice& c : kTraceTimes) traceTimeBox_->addItem(c.text, c.code);
  traceTimeBox_->setCurrentIndex(kDefaultTraceTimeIndex);
  grid->addWidget(namedLabel(f, "Label2", "TraceTime"), r, 0, 1, 2);
  grid->addWidget(traceTimeBox_, r, 2);
  grid->setRowStretch(r + 1, 1);
  return f;
}

QWidget* PositionModeWindow::buildTabs() {
  tabs_ = new QTabWidget(this);
  tabs_->setObjectName("SSTab1");

  auto* feedPage = new QWidget(tabs_);
  auto* feedRow = new QHBoxLayout(feedPage);
  auto* feed = frame("Feedforward control", feedPage);
  auto* feedBoxes = new QHBoxLayout(feed);
  feedBoxes->setContentsMargins(6, 2, 6, 4);
  feedBoxes->addWidget(new QLabel("Kvff_L:", feed));
  feedBoxes->addWidget(makeBox(PositionBox::KvffLow, ""));
  feedBoxes->addSpacing(12);
  feedBoxes->addWidget(new QLabel("Kaff_L:", feed));
  feedBoxes->addWidget(makeBox(PositionBox::KaffLow, ""));
  feedRow->addWidget(feed);
  feedRow->addStretch();
  feedRow->addWidget(makeStartStopButton(0));
  tabs_->addTab(feedPage, "Feedforward");

  auto* curvePage = new QWidget(tabs_);
  auto* curveRow = new QHBoxLayout(curvePage);
  const std::tuple<int, const char*, bool> curves[] = {{7, "P_Bak", true},  {8, "P_Ref", true},
                                                       {3, "V_Err", false}, {5, "V_Ref", false},
                                                       {0, "I_Err", false}, {2, "I_Ref", false}};
  for (const auto& [index, caption, enabled] : curves) {
    curveRow->addWidget(colourButton(kColourButtonOfBox[index]));
    curveRow->addWidget(makeChannelBox(index, caption, enabled));
    curveRow->addSpacing(8);
  }
  curveRow->addStretch();
  curveRow->addWidget(makeStartStopButton(1));
  tabs_->addTab(curvePage, "Position Curves");

  // The jog panel is part of the drive's design but has no function in this tool.
  auto* jogPage = new QWidget(tabs_);
  auto* jogRow = new QHBoxLayout(jogPage);
  auto* jogSpeed = new QLineEdit("50", jogPage);
  jogSpeed->setObjectName("Text2");
  auto* jogAccel = new QLineEdit("300", jogPage);
  jogAccel->setObjectName("Text3");
  auto* cw = new QPushButton("CW", jogPage);
  cw->setObjectName("Command2");
  auto* ccw = new QPushButton("CCW", jogPage);
  ccw->setObjectName("Command3");
  for (QWidget* w : std::initializer_list<QWidget*>{new QLabel("Jog_V(rpm):", jogPage), jogSpeed,
                                                    new QLabel("Jog_Accel(r/s/s):", jogPage),
                                                    jogAccel, cw, ccw}) {
    w->setEnabled(false);
    jogRow->addWidget(w);
  }
  for (QLineEdit* e : {jogSpeed, jogAccel}) e->setFixedWidth(boxes_[0]->width());
  for (QPushButton* b : {cw, ccw}) b->setAutoDefault(false);
  jogRow->addStretch();
  jogRow->addWidget(makeStartStopButton(2));
  tabs_->addTab(jogPage, "Jog");

  tabs_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  return tabs_;
}

void PositionModeWindow::buildControls() {
  colourButtons_ = std::make_unique<CurveColourButtons>(
      app_.curveColours, dialogs_, [this] { view_->drawTraces(); }, this);
  for (int i = 0; i < kCurveColourButtons; ++i) {
    colourButtons_->button(i)->setObjectName(QString("Command4(%1)").arg(i));
    colourButtons_->button(i)->setAutoDefault(false);
  }

  view_ = new TraceView(app_.traces, &app_.curveColours, positionViewOptions(), this);
  view_->setMouseGate([this] { return app_.DriveIdle() && started_; });
  plotExport_ = new PlotExporter(view_, dialogs_, [this] { return plotSnapshot(); });
  plotExport_->addCopyShortcut(this);
  readout_ = new CursorReadoutBar(this);
  readout_->follow(view_);
  // In the status bar's free end, so the window's own controls keep their places.
  figures_ = new QLabel(readout_);
  figures_->setObjectName("lblTuningFigures");
  readout_->addPermanentWidget(figures_);

  QPushButton* start = makeStartStopButton(3);
  start->setAutoDefault(true);
  start->setDefault(true);
  start->setMinimumWidth(twips(1500));
  setBackColour(start, kDesignGreen);
  // Under the Start button, in the room the plot leaves beside it, so that it moves none of the
  // window's own controls; usable once a capture is shown.
  keepReferenceBox_ = new QCheckBox("Keep as reference", this);
  keepReferenceBox_->setObjectName("keepReference");
  keepReferenceBox_->setEnabled(false);
  connect(keepReferenceBox_, &QCheckBox::clicked, this, &PositionModeWindow::keepReferenceClicked);

  // The plot with the test's settings and its button beside it, the gains and the scope
  // settings below: the window fits a laptop screen also at 150 % scaling, where the plot
  // gives way down to a small one.
  view_->setMinimumHeight(view_->minimumSizeHint().height() - kPlotGivesWayPx);
  auto* beside = new QVBoxLayout;
  beside->addWidget(buildPulseFrame());
  beside->addWidget(start, 0, Qt::AlignHCenter);
  beside->addWidget(keepReferenceBox_, 0, Qt::AlignHCenter);
  beside->addStretch();
  auto* plotRow = new QHBoxLayout;
  plotRow->addWidget(view_, 1);
  plotRow->addLayout(beside);
  auto* settingsRow = new QHBoxLayout;
  settingsRow->addWidget(buildGainFrames());
  settingsRow->addWidget(buildScopeFrame());
  settingsRow->addStretch();

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 2);
  layout->setSpacing(4);
  layout->addLayout(plotRow, 1);
  layout->addLayout(settingsRow);
  layout->addWidget(buildTabs());
  layout->addWidget(readout_);

  captureTimer_ = new QTimer(this);
  captureTimer_->setObjectName("DataSource");
  captureTimer_->setInterval(50);
  connect(captureTimer_, &QTimer::timeout, this, &PositionModeWindow::onCaptureTick);
}

// ---- Opening --------------------------------------------------------------------------------

void PositionModeWindow::opening() {
  // Created again while it is being closed: nothing to open.
  if (app_.positionModeClosing) {
    closeAtOnce_ = true;
    close();
    return;
  }
  move(place_);
  SequenceScope scope(this);
  DriveSequence sequence(app_.link);
  captureFailed_ = false;
  raiseMarks();
  started_ = false;
  updateDrawingMark();
  app_.traces.positionAxisSelector = 0;
  view_->setLabels(emptyPlotLabels(2, systemDecimalSeparator()));
  figures_->clear();
  anyCaptureDrawn_ = false;
  traceTimeBox_->setCurrentIndex(kDefaultTraceTimeIndex);
  // Nothing to start until the gains are read: the buttons say so while the reads run.
  for (QPushButton* b : startStopButtons_) b->setEnabled(false);

  const Presence presence = this->presence();
  bool ok = readOpeningRegisters();
  if (presence.gone()) return;
  // No motion may be left running from an earlier test.
  if (ok) ok = app_.link.exchange(Exchange::write(reg::kMotionCommand, reg::kMotionStop));
  if (presence.gone()) return;
  if (!ok) {
    // Reported a second later, once the window is on screen.
    sequence.keepBusy();
    deferFailureReport();
    return;
  }
  const PulseGeneratorSettings& p = app_.pulseGenerator;
  const QChar sep = systemDecimalSeparator();
  box(PositionBox::Velocity)->setText(formatShortest(p.velocityRpm, sep));
  box(PositionBox::Acceleration)->setText(formatShortest(p.accelerationRps2, sep));
  box(PositionBox::Distance)->setText(formatShortest(p.distancePulses, sep));
  box(PositionBox::Interval)->setText(formatShortest(p.intervalMs, sep));
  captureShown_ = false;
  for (QPushButton* b : startStopButtons_) b->setEnabled(true);
}

bool PositionModeWindow::readOpeningRegisters() {
  const Presence presence = this->presence();
  DriveLink& link = app_.link;
  for (uint16_t reg : kOpeningReads) {
    const bool ok = link.exchange(Exchange::read(reg));
    if (presence.gone() || !ok) return false;
    const float value = static_cast<float>(link.replyWord(0).value_or(0));
    if (reg == reg::kEncoderResolution) {
      app_.traces.encoderResolution = value;
      app_.image[kEntryEncoderResolution] = value;
    } else if (const int g = gainIndexOfRegister(reg); g >= 0) {
      lastGains_[static_cast<size_t>(g)] = value;
      app_.image[kGainBoxes[g].entry] = value;
      box(kGainBoxes[g].box)->setText(formatShortest(value));
    }
    if (reg == kProgressAfterRegister) showProgress();
  }
  return true;
}

void PositionModeWindow::showProgress() {
  QWidget* owner = parentWidget() ? parentWidget() : this;
  auto* progress = new ProgressWindow(app_.screenQuarterWidth, app_.screenQuarterHeight, owner);
  progress->show();
}

// ---- Start and Stop -------------------------------------------------------------------------

bool PositionModeWindow::captionIsStart() const {
  return startStopButtons_[3]->text() == "Start";
}

void PositionModeWindow::setCaptions(const char* caption) {
  for (QPushButton* b : startStopButtons_) b->setText(caption);
}

void PositionModeWindow::setRunControlsEnabled(bool enabled) {
  traceTimeBox_->setEnabled(enabled);
  for (PositionBox b :
       {PositionBox::Velocity, PositionBox::Acceleration, PositionBox::Distance,
        PositionBox::Interval, PositionBox::Repeats, PositionBox::Kp1, PositionBox::Kvff1,
        PositionBox::Kd1, PositionBox::Vp1, PositionBox::Kaff1, PositionBox::Vi1, PositionBox::Kp2,
        PositionBox::Ki2, PositionBox::Kd2, PositionBox::Vp2, PositionBox::Vi2})
    box(b)->setEnabled(enabled);
  for (int i : {1, 4, 6}) channelBoxes_[static_cast<size_t>(i)]->setEnabled(enabled);
}

PositionBoxValues PositionModeWindow::boxValues() const {
  PositionBoxValues v{};
  const QChar sep = systemDecimalSeparator();
  for (int i = 0; i < kPositionBoxCount; ++i)
    v[static_cast<size_t>(i)] = boxValue(boxes_[i]->text(), sep);
  return v;
}

namespace {

PulseGeneratorSettings pulseSettingsOf(const PositionBoxValues& v) {
  return {valueOf(v, PositionBox::Velocity), valueOf(v, PositionBox::Acceleration),
          valueOf(v, PositionBox::Distance), valueOf(v, PositionBox::Interval)};
}

}  // namespace

bool PositionModeWindow::inputsAccepted(const PositionBoxValues& values) {
  const auto failure = checkPositionInputs(values, app_.traces.encoderResolution);
  if (!failure) return true;
  dialogs_.message({failure->message, MessageIcon::Error, kPositionInvalidValueTitle});
  box(failure->box)->setFocus();
  return false;
}

void PositionModeWindow::onStartStopClicked() {
  // A second Start while one of the window's own sequences runs (the opening reads, a Start
  // still writing its gains, a Stop) would run two sequences into each other; a Stop is always
  // taken, it is what the running sequences look for.
  if (captionIsStart() && sequences_ > 0) return;
  const PositionBoxValues values = boxValues();
  if (!inputsAccepted(values)) return;
  app_.positionModeClosing = false;
  runTimeMs_ = runTimeMs(pulseSettingsOf(values), valueOf(values, PositionBox::Repeats),
                         app_.traces.encoderResolution);
  started_ = true;
  updateDrawingMark();
  if (captionIsStart())
    startSequence(values);
  else
    stopSequence();
}

void PositionModeWindow::stopSequence() {
  SequenceScope scope(this);
  const Presence presence = this->presence();
  captureTimer_->stop();
  setCaptions("Start");
  setBackColour(startStopButtons_[3], kStartGreen);
  setRunControlsEnabled(true);
  Exchange stop = Exchange::write(reg::kMotionCommand, reg::kMotionStop);
  stop.extraBeforeEachAttemptMs = kStopAttemptPauseMs;
  if (!talk(stop)) return;
  app_.DriveIdle() = true;
  // Stopped before the first capture was shown: show the one that was armed. Without an armed
  // capture there is nothing to wait for, and the poll would end in a false failure report; a
  // capture already being awaited below this click shows it and ends the motion itself.
  if (!captureShown_ && captureArmed_ && !awaitingCapture_) {
    singleCapture();
    if (presence.gone()) return;
    captureShown_ = false;
  }
}

void PositionModeWindow::startSequence(const PositionBoxValues& values) {
  SequenceScope scope(this);
  const Presence presence = this->presence();
  captureArmed_ = false;
  app_.DriveIdle() = false;
  setBackColour(startStopButtons_[3], kStartGreen);
  if (!writeGains(values)) return;
  setCaptions("Stop");
  setBackColour(startStopButtons_[3], kStopRed);
  setRunControlsEnabled(false);
  view_->setCurvesAllowed(false);
  view_->drawTraces();
  updateDrawingMark();
  if (!writeProfile(values)) return;
  startTimeMs_ = app_.link.clock().nowMs();
  if (!singleCapture()) return;
  app_.DriveIdle() = true;
  captureTimer_->start();
}

bool PositionModeWindow::writeGains(const PositionBoxValues& values) {
  for (const GainWrite& w : gainWrites(values, lastGains_)) {
    const GainBox& gain = kGainBoxes[w.gain];
    if (!talk(Exchange::write(gain.reg, w.value))) return false;
    // Kept only once the drive has it, so the image never holds a gain the drive refused.
    lastGains_[static_cast<size_t>(w.gain)] = w.value;
    app_.image[gain.entry] = w.value;
  }
  app_.pulseGenerator = pulseSettingsOf(values);
  return true;
}

bool PositionModeWindow::writeProfile(const PositionBoxValues& values) {
  const auto writes = profileWrites(pulseSettingsOf(values), valueOf(values, PositionBox::Repeats),
                                    app_.traces.encoderResolution, selectedCode());
  for (const ProfileWrite& w : writes) {
    if (!talk(Exchange::write(w.reg, w.value))) return false;
    noteProfileWrite(w.reg, w.value);
    // A Stop clicked meanwhile has put "Start" back: end the motion that may have begun.
    if (captionIsStart()) {
      if (!talk(Exchange::write(reg::kMotionCommand, reg::kMotionStop))) return false;
      setBackColour(startStopButtons_[3], kStartGreen);
      app_.DriveIdle() = true;
      return false;
    }
  }
  return true;
}

void PositionModeWindow::noteProfileWrite(uint16_t reg, float value) {
  TraceState& t = app_.traces;
  switch (reg) {
    case reg::kEncoderResolution:
      app_.image[kEntryEncoderResolution] = value;
      break;
    case reg::kPulseVelocity:
      t.pulse.velocity = value;
      break;
    case reg::kPulseAcceleration:
      t.pulse.acceleration = value;
      break;
    case reg::kPulseDistanceHigh:
      t.pulse.distanceHigh = value;
      break;
    case reg::kPulseDistanceLow:
      t.pulse.distanceLow = value;
      break;
    case reg::kPulseDwell:
      t.pulse.dwell = value;
      break;
    case reg::kTraceTimeCode:
      t.traceTimeCode = static_cast<int>(value);
      t.zoom[0].timeDivision = value * 10;
      break;
    case reg::kCaptureArm:
      captureArmed_ = true;
      break;
    default:
      break;
  }
}

int PositionModeWindow::selectedCode() const {
  return traceTimeBox_->currentData().isValid() ? traceTimeBox_->currentData().toInt() : 20;
}

// ---- Captures -------------------------------------------------------------------------------

CaptureOptions PositionModeWindow::captureOptions() {
  CaptureOptions o;
  // One poll per trace length: the capture cannot be complete sooner.
  o.pollPauseMs = traceLengthMs(app_.traces.traceTimeCode);
  o.pollLimit = kPollLimit;
  AppState* app = &app_;
  o.closing = [app] { return app->positionModeClosing; };
  const Presence presence = this->presence();
  o.abandoned = [presence] { return presence.gone(); };
  return o;
}

bool PositionModeWindow::singleCapture() {
  CaptureOptions o = captureOptions();
  o.arm = false;  // the Start sequence armed it
  const Presence presence = this->presence();
  awaitingCapture_ = true;
  const CaptureOutcome outcome = runCaptureCycle(app_.link, app_.traces, o);
  if (presence.gone()) return false;
  awaitingCapture_ = false;
  switch (outcome) {
    case CaptureOutcome::Abandoned:
      return false;
    case CaptureOutcome::Failed:
      captureFailed_ = true;
      updateDrawingMark();
      communicationFailure();
      return false;
    case CaptureOutcome::Closing:
      // The window is being closed; with the run stopped, nothing of it is running any more.
      if (captionIsStart()) app_.DriveIdle() = true;
      return true;
    case CaptureOutcome::Stopped:
    case CaptureOutcome::Dropped:
      return true;  // not asked for: this capture has no stop points
    case CaptureOutcome::Decoded:
      break;
  }
  captureArmed_ = false;
  captureShown_ = true;
  showPositionErrorOnly();
  drawCapture();
  if (captionIsStart()) {
    // The run was stopped meanwhile or before: make sure the motion is over.
    if (!talk(Exchange::write(reg::kMotionCommand, reg::kMotionStop))) return false;
    startStopButtons_[2]->setText("Start");
    app_.DriveIdle() = true;
  }
  return true;
}

void PositionModeWindow::onCaptureTick() {
  // Ticks that fall due while a cycle waits for the drive start nothing.
  if (tickRunning_ || isClosed()) return;
  if (captionIsStart()) {
    stopRun();
    return;
  }
  SequenceScope scope(this);
  tickRunning_ = true;
  tickEnd_ = TickEnd::None;
  CaptureOptions o = captureOptions();
  o.stopRequested = [this](CapturePoint point) {
    if (captionIsStart()) {
      tickEnd_ = TickEnd::Stopped;
    } else if (point == CapturePoint::AfterBuffer &&
               app_.link.clock().nowMs() - startTimeMs_ > runTimeMs_) {
      tickEnd_ = TickEnd::RunOver;
    }
    return tickEnd_ != TickEnd::None;
  };
  const Presence presence = this->presence();
  const CaptureOutcome outcome = runCaptureCycle(app_.link, app_.traces, o);
  if (presence.gone()) return;
  tickRunning_ = false;
  handleTick(outcome);
}

void PositionModeWindow::handleTick(CaptureOutcome outcome) {
  switch (outcome) {
    case CaptureOutcome::Abandoned:
    case CaptureOutcome::Closing:
      return;
    case CaptureOutcome::Failed:
      captureFailed_ = true;
      updateDrawingMark();
      communicationFailure();
      return;
    case CaptureOutcome::Stopped:
    case CaptureOutcome::Dropped:
      if (tickEnd_ == TickEnd::RunOver) {
        // The run is over: the last capture is not shown, the button keeps "Stop" and the
        // engineer ends the run with it.
        captureTimer_->stop();
        return;
      }
      stopRun();
      return;
    case CaptureOutcome::Decoded:
      showPositionErrorOnly();
      drawCapture();
      return;
  }
}

void PositionModeWindow::stopRun() {
  // The timer first, so that no tick starts while the stop is written.
  captureTimer_->stop();
  if (!talk(Exchange::write(reg::kMotionCommand, reg::kMotionStop))) return;
  setBackColour(startStopButtons_[3], kStartGreen);
  app_.DriveIdle() = true;
}

void PositionModeWindow::showPositionErrorOnly() {
  TraceState& t = app_.traces;
  channelBoxes_[6]->setChecked(true);
  channelBoxes_[7]->setChecked(false);
  channelBoxes_[8]->setChecked(false);
  t.posErrOn = true;
  t.posBakOn = t.posRefOn = false;
  t.currentOn = channelBoxes_[1]->isChecked();
  t.velocityOn = channelBoxes_[4]->isChecked();
  // The position axis goes back to the position error with the boxes, so the labels and the
  // scale of the curve agree.
  if (t.positionAxisSelector != 0) {
    t.positionAxisSelector = 0;
    view_->title(Axis::Position)->setText("P_Err(P)");
  }
}

void PositionModeWindow::drawCapture() {
  view_->relabel();
  view_->drawTraces();
  const TraceState& t = app_.traces;
  figures_->setText(
      positionFiguresText(positionFigures(t.posErr, t.currentMa), systemDecimalSeparator()));
  anyCaptureDrawn_ = true;
  keepReferenceBox_->setEnabled(true);
}

// Ticked, the capture shown now (its curves as they are plotted) stays as faint curves under
// the captures that follow, so a gain change is judged before and after on one plot.
void PositionModeWindow::keepReferenceClicked(bool keep) {
  if (keep && anyCaptureDrawn_)
    view_->setReference(referenceOf(app_.traces));
  else
    view_->setReference(std::nullopt);
}

PlotSnapshot PositionModeWindow::plotSnapshot() const {
  PlotSnapshot shot{windowTitle(), traceLengthMs(app_.traces.traceTimeCode), {}};
  // Before the first capture of this opening the arrays hold no samples of this window's test.
  if (anyCaptureDrawn_)
    shot.columns = traceColumns(app_.traces, {kCurrent, kVelocity, kPosErr, kPosBak, kPosRef});
  return shot;
}

void PositionModeWindow::updateDrawingMark() {
  view_->setCurvesAllowed(started_ && !captureFailed_);
}

void PositionModeWindow::channelClicked(int index) {
  TraceState& t = app_.traces;
  const bool ticked = channelBoxes_[static_cast<size_t>(index)]->isChecked();
  const PositionCurves positions{channelBoxes_[6]->isChecked(), channelBoxes_[7]->isChecked(),
                                 channelBoxes_[8]->isChecked()};
  if (index == 1) t.currentOn = ticked;
  if (index == 4) t.velocityOn = ticked;
  if (index == 6 || index == 7 || index == 8) {
    t.posErrOn = positions.posErr;
    t.posBakOn = positions.posBak;
    t.posRefOn = positions.posRef;
  }
  if (!started_) return;
  if (index == 6 || index == 7 || index == 8) {
    applyPositionAxis(*view_, t, positions);
    return;
  }
  view_->relabel();
  if (!positions.posErr && !positions.posBak && !positions.posRef)
    for (int i = 0; i < 11; ++i) view_->label(Axis::Position, i)->setText("0");
  view_->drawTraces();
}

// ---- Failures and closing -------------------------------------------------------------------

bool PositionModeWindow::talk(const Exchange& exchange) {
  const Presence presence = this->presence();
  const bool ok = app_.link.exchange(exchange);
  if (presence.gone()) return false;
  if (!ok) communicationFailure();
  return ok;
}

void PositionModeWindow::communicationFailure() {
  // The timer goes first so that no tick runs while the message is up.
  captureTimer_->stop();
  reportCommFailureAndClose();
}

bool PositionModeWindow::mayClose() {
  if (closeAtOnce_) return true;
  // A capture running below this request sees the mark before its next block and ends.
  app_.positionModeClosing = true;
  const Presence presence = this->presence();
  app_.link.delay(kClosingWaitMs);
  if (presence.gone()) return false;
  colourButtons_->restoreDefaults();
  if (app_.DriveIdle()) return true;
  if (!captionIsStart()) {
    dialogs_.message({"Please click Stop button first before you can close it",
                      MessageIcon::Information, kProgramTitle});
    // The run goes on; its captures must not stop at the mark.
    app_.positionModeClosing = false;
    return false;
  }
  // An exchange of this window is still running (the opening reads, a Stop and its capture):
  // the window closes once it has ended. Otherwise nothing runs, and DriveIdle was only left
  // clear by a failed opening whose report is still due.
  return sequences_ == 0;
}

void PositionModeWindow::closing() {
  captureTimer_->stop();
}

}  // namespace kestrune
