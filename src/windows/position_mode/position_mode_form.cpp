#include "windows/position_mode/position_mode_form.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QShortcut>
#include <QTabWidget>
#include <QVBoxLayout>

#include "common/numeric_text.h"
#include "plot/curve_colour_button.h"
#include "traces/capture_cycle.h"
#include "ui/widgets.h"

namespace kestrune {

namespace {

// The main button wears the design green from build() until the first Start is taken. After that
// it is bright green, or red while Stop is offered.
const QColor kDesignGreen(0, 192, 0);
const QColor kStartGreen(0, 255, 0);
const QColor kStopRed(255, 0, 0);

// The keys that start and stop the test motion, named on the buttons' tooltips.
const QKeySequence kStartKey(Qt::Key_F5);
const QKeySequence kStopKey(Qt::SHIFT | Qt::Key_F5);
const char* const kNotOnThisDrive = "Not available on this drive";

// How much lower than its own minimum the plot may get on a small screen.
constexpr int kPlotGivesWayPx = 45;

// Check1(n) and the colour button Command4(m) beside it.
constexpr int kColourButtonOfBox[9] = {6, 7, 8, 3, 4, 5, 0, 1, 2};

// The boxes a run locks: the test's own, not the feed-forward boxes of loop 2.
constexpr PositionBox kRunBoxes[] = {
    PositionBox::Velocity, PositionBox::Acceleration, PositionBox::Distance, PositionBox::Interval,
    PositionBox::Repeats,  PositionBox::Kp1,          PositionBox::Kvff1,    PositionBox::Kd1,
    PositionBox::Vp1,      PositionBox::Kaff1,        PositionBox::Vi1,      PositionBox::Kp2,
    PositionBox::Ki2,      PositionBox::Kd2,          PositionBox::Vp2,      PositionBox::Vi2};

}  // namespace

// The colour buttons are made here, ahead of the other controls, so that build() can place them
// beside their channel boxes through colourButton().
PositionModeForm::PositionModeForm(AppState& app, Dialogs& dialogs, QWidget* window,
                                   std::function<void()> redraw)
    : window_(window) {
  colourButtons_ =
      std::make_unique<CurveColourButtons>(app.curveColours, dialogs, std::move(redraw), window);
  for (int i = 0; i < kCurveColourButtons; ++i) {
    colourButtons_->button(i)->setObjectName(QString("Command4(%1)").arg(i));
    colourButtons_->button(i)->setAutoDefault(false);
  }
}

PositionModeForm::~PositionModeForm() = default;

// ---- Controls -------------------------------------------------------------------------------

QLineEdit* PositionModeForm::makeBox(PositionBox which, const QString& text) {
  auto* box = new QLineEdit(text, window_);
  box->setObjectName(positionBoxName(which));
  // Room for seven digits in the window's font plus 8 px for the frame. This sets the width only:
  // a longer text can still be typed and scrolls.
  box->setFixedWidth(window_->fontMetrics().horizontalAdvance("0000000") + 8);
  // test() follows this pointer for each index below kPositionBoxCount, so a value added to
  // PositionBox also needs a makeBox call during build().
  boxes_[static_cast<size_t>(which)] = box;
  return box;
}

QCheckBox* PositionModeForm::makeChannelBox(int index, const char* caption, bool enabled) {
  auto* box = new QCheckBox(caption, window_);
  box->setObjectName(QString("Check1(%1)").arg(index));
  box->setEnabled(enabled);
  if (!enabled) box->setToolTip(kNotOnThisDrive);
  if (enabled) {
    // Connected to clicked, not toggled, so that setChecked() from code ticks a box without
    // running the channel action. The callback is copied as it stands now, which is why actions_
    // must be filled first. With the window as context the connection ends when the window does.
    QObject::connect(box, &QCheckBox::clicked, window_,
                     [channel = actions_.channel, index] { channel(index); });
  }
  channelBoxes_[static_cast<size_t>(index)] = box;
  return box;
}

QPushButton* PositionModeForm::colourButton(int index) const {
  return colourButtons_->button(index);
}

// The callback gets no argument: neither the button's index nor its caption is passed on, so the
// receiver has to know itself whether the click starts or stops.
QPushButton* PositionModeForm::makeStartStopButton(int index) {
  auto* b = new QPushButton("Start", window_);
  b->setObjectName(QString("Command1(%1)").arg(index));
  b->setAutoDefault(false);
  QObject::connect(b, &QPushButton::clicked, window_,
                   [startStop = actions_.startStop] { startStop(); });
  startStopButtons_[static_cast<size_t>(index)] = b;
  return b;
}

namespace {

// The feed-forward gains of loop 2 show what the drive holds: Start never writes them, so a
// value typed there would be lost without a word. A sweep of one writes it.
QLineEdit* readOnlyGain(QLineEdit* box) {
  box->setReadOnly(true);
  // On the window's background, as a value to read rather than a box to type in.
  QPalette shown = box->palette();
  shown.setColor(QPalette::Base, shown.color(QPalette::Window));
  box->setPalette(shown);
  box->setToolTip(
      "Read from the drive as the window opened; Start does not write it, Sweep... can");
  return box;
}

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
    // The box was made as a child of the window; adding it to this grid hands it over to the
    // frame.
    grid->addWidget(widget, r, 1);
    ++r;
  }
  // The empty row after the last one takes the spare height, which keeps the rows together at the
  // top. With three rows r is 3 here, the first unused row.
  grid->setRowStretch(r, 1);
}

}  // namespace

// The gain boxes start out empty and are filled one at a time by showGain().
QWidget* PositionModeForm::buildGainFrames() {
  auto* strip = new QWidget(window_);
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

QWidget* PositionModeForm::buildPulseFrame() {
  auto* f = frame("Kestrune Pulse Generator Settings", window_);
  addRows(f, {{"Veocity (rpm)", makeBox(PositionBox::Velocity, "200")},
              {"Acceleration (r/s^s)", makeBox(PositionBox::Acceleration, "200")},
              {"Distance (p)", makeBox(PositionBox::Distance, "40000")},
              {"Interval (ms)", makeBox(PositionBox::Interval, "100")},
              {"Repeat times", makeBox(PositionBox::Repeats, "1")}});
  return f;
}

QWidget* PositionModeForm::buildScopeFrame() {
  auto* f = frame("Scope Settings", window_);
  auto* grid = new QGridLayout(f);
  grid->setContentsMargins(6, 4, 6, 4);
  grid->setVerticalSpacing(3);
  // Each number is a channel: the n of Check1(n), the slot in channelBoxes_ and the index into
  // kColourButtonOfBox. Channel 6, for example, gets colour button 0, and channel 1 gets button 7.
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
  // The code travels as the item's data and test() reads it back from there, so the text can be
  // reworded freely.
  for (const TraceTimeChoice& c : kTraceTimes) traceTimeBox_->addItem(c.text, c.code);
  traceTimeBox_->setCurrentIndex(kDefaultTraceTimeIndex);
  grid->addWidget(namedLabel(f, "Label2", "TraceTime"), r, 0, 1, 2);
  grid->addWidget(traceTimeBox_, r, 2);
  // After three channels r is 3: the trace time sits in row 3 and row 4 takes the spare height.
  grid->setRowStretch(r + 1, 1);
  return f;
}

QWidget* PositionModeForm::buildTabs() {
  tabs_ = new QTabWidget(window_);
  tabs_->setObjectName("SSTab1");
  tabs_->addTab(buildFeedForwardPage(), "Feedforward");
  tabs_->addTab(buildCurvesPage(), "Position Curves");
  tabs_->addTab(buildJogPage(), "Jog");
  // A fixed height leaves the window's extra height to the plot.
  tabs_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  return tabs_;
}

QWidget* PositionModeForm::buildFeedForwardPage() {
  auto* page = new QWidget(tabs_);
  auto* row = new QHBoxLayout(page);
  auto* feed = frame("Feedforward control", page);
  auto* feedBoxes = new QHBoxLayout(feed);
  feedBoxes->setContentsMargins(6, 2, 6, 4);
  feedBoxes->addWidget(new QLabel("Kvff_L:", feed));
  feedBoxes->addWidget(readOnlyGain(makeBox(PositionBox::KvffLow, "")));
  feedBoxes->addSpacing(12);
  feedBoxes->addWidget(new QLabel("Kaff_L:", feed));
  feedBoxes->addWidget(readOnlyGain(makeBox(PositionBox::KaffLow, "")));
  row->addWidget(feed);
  row->addStretch();
  row->addWidget(makeStartStopButton(0));
  return page;
}

QWidget* PositionModeForm::buildCurvesPage() {
  auto* page = new QWidget(tabs_);
  auto* row = new QHBoxLayout(page);
  // Together with channels 1, 4 and 6 of the scope frame these cover 0 to 8, so ticked() finds a
  // box for each of them. An entry marked false gets a disabled box with no connection.
  const std::tuple<int, const char*, bool> curves[] = {{7, "P_Bak", true},  {8, "P_Ref", true},
                                                       {3, "V_Err", false}, {5, "V_Ref", false},
                                                       {0, "I_Err", false}, {2, "I_Ref", false}};
  for (const auto& [index, caption, enabled] : curves) {
    row->addWidget(colourButton(kColourButtonOfBox[index]));
    if (!enabled) colourButton(kColourButtonOfBox[index])->setToolTip(kNotOnThisDrive);
    row->addWidget(makeChannelBox(index, caption, enabled));
    row->addSpacing(8);
  }
  row->addStretch();
  row->addWidget(makeStartStopButton(1));
  return page;
}

// The jog panel is part of the drive's design but has no function in this tool.
QWidget* PositionModeForm::buildJogPage() {
  auto* page = new QWidget(tabs_);
  auto* row = new QHBoxLayout(page);
  auto* jogSpeed = new QLineEdit("50", page);
  jogSpeed->setObjectName("Text2");
  auto* jogAccel = new QLineEdit("300", page);
  jogAccel->setObjectName("Text3");
  auto* cw = new QPushButton("CW", page);
  cw->setObjectName("Command2");
  auto* ccw = new QPushButton("CCW", page);
  ccw->setObjectName("Command3");
  for (QWidget* w :
       std::initializer_list<QWidget*>{new QLabel("Jog_V(rpm):", page), jogSpeed,
                                       new QLabel("Jog_Accel(r/s/s):", page), jogAccel, cw, ccw}) {
    w->setEnabled(false);
    row->addWidget(w);
  }
  // Borrows the width of a box made earlier, so this page must be built after the frame that makes
  // box 0.
  for (QLineEdit* e : {jogSpeed, jogAccel}) e->setFixedWidth(boxes_[0]->width());
  for (QPushButton* b : {cw, ccw}) b->setAutoDefault(false);
  for (QWidget* w : std::initializer_list<QWidget*>{jogSpeed, jogAccel, cw, ccw})
    w->setToolTip(kNotOnThisDrive);
  row->addStretch();
  row->addWidget(makeStartStopButton(2));
  return page;
}

void PositionModeForm::build(QWidget* plot, QWidget* statusBar, const Actions& actions) {
  actions_ = actions;
  QPushButton* start = makeStartStopButton(3);
  start->setMinimumWidth(twips(1500));
  setBackColour(start, kDesignGreen);

  // The plot with the test's settings and its button beside it, the gains and the scope
  // settings below: the window fits a laptop screen also at 150 % scaling, where the plot
  // gives way down to a small one.
  plot->setMinimumHeight(plot->minimumSizeHint().height() - kPlotGivesWayPx);
  auto* beside = new QVBoxLayout;
  beside->addWidget(buildPulseFrame());
  beside->addWidget(start, 0, Qt::AlignHCenter);
  beside->addStretch();
  auto* plotRow = new QHBoxLayout;
  plotRow->addWidget(plot, 1);
  plotRow->addLayout(beside);
  auto* settingsRow = new QHBoxLayout;
  settingsRow->addWidget(buildGainFrames());
  settingsRow->addWidget(buildScopeFrame());
  settingsRow->addStretch();

  auto* layout = new QVBoxLayout(window_);
  layout->setContentsMargins(6, 6, 6, 2);
  layout->setSpacing(4);
  layout->addLayout(plotRow, 1);
  layout->addLayout(settingsRow);
  layout->addWidget(buildTabs());
  layout->addWidget(statusBar);
  guardAgainstStrayKeys();
  // Tab reaches the Start button below the test's boxes, where it stands, not before them. The
  // window opens with the keyboard in the first gain, not in the history list beside the plot.
  QWidget::setTabOrder(box(PositionBox::Repeats), start);
  box(PositionBox::Kp1)->setFocus();
}

// Enter in a box only commits that box: no button of the window is its default, so the dialog
// finds none to click (a dialog makes its first auto-default button the default as it shows).
// The motion starts and stops on a click, on Space on the focused button, or on its own key.
void PositionModeForm::guardAgainstStrayKeys() {
  // The search is recursive, so it also reaches the buttons inside the frames and tab pages.
  for (QPushButton* b : window_->findChildren<QPushButton*>()) {
    b->setAutoDefault(false);
    b->setDefault(false);
  }
  QPushButton* main = startStopButtons_[3];
  auto* startKey = new QShortcut(kStartKey, window_);
  startKey->setObjectName("startKey");
  // Each key checks the caption first, so F5 during a run cannot stop it and Shift+F5 while idle
  // cannot start one. Going through click() means a disabled button also disables its key, as
  // during the opening reads.
  QObject::connect(startKey, &QShortcut::activated, window_, [this, main] {
    if (showsStart()) main->click();
  });
  auto* stopKey = new QShortcut(kStopKey, window_);
  stopKey->setObjectName("stopKey");
  QObject::connect(stopKey, &QShortcut::activated, window_, [this, main] {
    if (!showsStart()) main->click();
  });
  showKeyOnButtons(true);
}

void PositionModeForm::showKeyOnButtons(bool start) {
  const QString tip = start ? QString("Start the test motion (%1)").arg(kStartKey.toString())
                            : QString("Stop the motion (%1)").arg(kStopKey.toString());
  for (QPushButton* b : startStopButtons_) b->setToolTip(tip);
}

// ---- What the window shows in the controls --------------------------------------------------

bool PositionModeForm::showsStart() const {
  // The caption serves as state, so this literal must match the one showStopOffered() sets. If
  // they differ, the Start key goes dead and the Stop key starts the motion.
  return startStopButtons_[3]->text() == "Start";
}

// Reads the boxes as they stand, without judging them: range checks and messages belong to the
// controller's start(). oneCapture keeps its default of false.
PositionTest PositionModeForm::test() const {
  PositionTest t;
  const QChar sep = systemDecimalSeparator();
  for (int i = 0; i < kPositionBoxCount; ++i)
    t.boxes[static_cast<size_t>(i)] = boxValue(boxes_[i]->text(), sep);
  // With no item selected the data is invalid, and the code falls back to 20, the same default
  // PositionTest has.
  t.traceTimeCode =
      traceTimeBox_->currentData().isValid() ? traceTimeBox_->currentData().toInt() : 20;
  return t;
}

// Within this class only showOpened() enables the buttons again, so after a failed opening they
// stay disabled.
void PositionModeForm::resetForOpening() {
  traceTimeBox_->setCurrentIndex(kDefaultTraceTimeIndex);
  // Nothing to start until the gains are read: the buttons say so while the reads run.
  for (QPushButton* b : startStopButtons_) b->setEnabled(false);
}

// The repeat count is not among these settings; its box keeps the text it has.
void PositionModeForm::showOpened(const PulseGeneratorSettings& p) {
  const QChar sep = systemDecimalSeparator();
  box(PositionBox::Velocity)->setText(formatShortest(p.velocityRpm, sep));
  box(PositionBox::Acceleration)->setText(formatShortest(p.accelerationRps2, sep));
  box(PositionBox::Distance)->setText(formatShortest(p.distancePulses, sep));
  box(PositionBox::Interval)->setText(formatShortest(p.intervalMs, sep));
  for (QPushButton* b : startStopButtons_) b->setEnabled(true);
}

// The gain is an index into kGainBoxes and is not checked here, so the caller must keep it from 0
// to kGainCount - 1.
void PositionModeForm::showGain(int gain, float value) {
  box(kGainBoxes[gain].box)->setText(formatShortest(value));
}

void PositionModeForm::focusBox(PositionBox which) {
  box(which)->setFocus();
}

// Only the colour changes yet. The caption goes on saying Start until showStopOffered(true), so
// showsStart() still holds while the gains are being written.
void PositionModeForm::showStartTaken() {
  setBackColour(startStopButtons_[3], kStartGreen);
}

// Captions, tooltips, colour and locks change together here, so the keys, which go by the caption,
// agree with what the engineer sees. Passing false after a run restores Start and unlocks the
// test's boxes.
void PositionModeForm::showStopOffered(bool offered) {
  for (QPushButton* b : startStopButtons_) b->setText(offered ? "Stop" : "Start");
  showKeyOnButtons(!offered);
  setBackColour(startStopButtons_[3], offered ? kStopRed : kStartGreen);
  setRunControlsEnabled(!offered);
}

void PositionModeForm::setRunControlsEnabled(bool enabled) {
  traceTimeBox_->setEnabled(enabled);
  for (PositionBox b : kRunBoxes) box(b)->setEnabled(enabled);
  // Channels 0, 2, 3 and 5 must stay off this list: enabling it after a run would also enable
  // boxes that were built as unavailable. Channels 7 and 8 can still be ticked during a run.
  for (int i : {1, 4, 6}) channelBoxes_[static_cast<size_t>(i)]->setEnabled(enabled);
}

// Set from code, so no clicked signal follows and the channel action does not run.
void PositionModeForm::tickPositionErrorOnly() {
  channelBoxes_[6]->setChecked(true);
  channelBoxes_[7]->setChecked(false);
  channelBoxes_[8]->setChecked(false);
}

bool PositionModeForm::ticked(int channel) const {
  return channelBoxes_[static_cast<size_t>(channel)]->isChecked();
}

PositionCurves PositionModeForm::positionCurves() const {
  // Filled by position, so the order 6, 7, 8 (position error, P_Bak, P_Ref) has to match the order
  // of the members in PositionCurves.
  return {ticked(6), ticked(7), ticked(8)};
}

}  // namespace kestrune
