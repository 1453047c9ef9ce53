// The Position Mode window against the simulated drive on the virtual clock: opening, the input
// check, Start with its gain and profile writes, the captures of a run, Stop, closing, failures.
#include "windows/position_mode/position_mode_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QShortcut>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <memory>

#include "link/registers.h"
#include "plot/cursor_readout_bar.h"
#include "plot/plot_export.h"
#include "tests/windows/position_mode/position_mode_rig.h"
#include "ui/widgets.h"
#include "windows/position_mode/position_mode_figures.h"
#include "windows/position_mode/position_mode_reference.h"

namespace kestrune {
namespace {

using test::PositionMode;
using test::Request;

TEST_F(PositionMode, ControlsCarryTheirNamesAndTheWindowFitsALaptop) {
  EXPECT_EQ(w->objectName(), "Form3");
  EXPECT_EQ(w->windowTitle(), "Position Mode");
  for (int i : {0, 1, 2, 3, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21})
    child<QLineEdit>(QString("Text1(%1)").arg(i));
  for (const char* name : {"Text5", "Text2", "Text3"}) child<QLineEdit>(name);
  for (int i = 0; i <= 8; ++i) {
    child<QCheckBox>(QString("Check1(%1)").arg(i));
    child<QPushButton>(QString("Command4(%1)").arg(i));
  }
  for (int i = 0; i <= 3; ++i)
    EXPECT_EQ(child<QPushButton>(QString("Command1(%1)").arg(i))->text(), "Start");
  EXPECT_EQ(child<QCheckBox>("Check1(1)")->text(), "Curent");
  for (int i : {0, 2, 3, 5})
    EXPECT_FALSE(child<QCheckBox>(QString("Check1(%1)").arg(i))->isEnabled());
  for (int i : {3, 5, 6, 8})
    EXPECT_FALSE(child<QPushButton>(QString("Command4(%1)").arg(i))->isEnabled());
  for (const char* name : {"Text2", "Text3"}) EXPECT_FALSE(child<QLineEdit>(name)->isEnabled());
  for (const char* name : {"Command2", "Command3"})
    EXPECT_FALSE(child<QPushButton>(name)->isEnabled());
  EXPECT_EQ(box(PositionBox::Velocity)->text(), "200");
  EXPECT_EQ(box(PositionBox::Repeats)->text(), "1");
  EXPECT_EQ(child<QTimer>("DataSource")->interval(), 50);
  EXPECT_FALSE(child<QTimer>("DataSource")->isActive());
  EXPECT_EQ(child<QTimer>("err")->interval(), 1000);
  child<QTabWidget>("SSTab1");
  EXPECT_NE(w->findChild<QWidget*>("Picture1"), nullptr);
  EXPECT_TRUE(w->readout()->isVisible());
  EXPECT_EQ(w->readout()->objectName(), "StatusBar1");
  EXPECT_LE(w->width(), 1366);
  EXPECT_LE(w->frameGeometry().height(), 768);
  EXPECT_GE(w->height(), w->minimumSizeHint().height());
}

// The engineer's typing lands in the first gain, and Tab goes through the test's boxes to the
// Start button under them and on to the gains.
TEST_F(PositionMode, TheKeyboardStartsInTheFirstGainAndTabReadsTheWindowInOrder) {
  open();
  QApplication::processEvents();
  EXPECT_EQ(w->focusWidget(), box(PositionBox::Kp1));
  std::vector<QWidget*> chain;
  for (QWidget* x = w->nextInFocusChain(); x != w.get(); x = x->nextInFocusChain())
    if (x->isEnabled() && x->isVisibleTo(w.get()) && (x->focusPolicy() & Qt::TabFocus))
      chain.push_back(x);
  const std::vector<QWidget*> expected = {
      box(PositionBox::Velocity), box(PositionBox::Acceleration), box(PositionBox::Distance),
      box(PositionBox::Interval), box(PositionBox::Repeats),      startStop(),
      box(PositionBox::Kp1)};
  const auto from = std::find(chain.begin(), chain.end(), expected.front());
  ASSERT_LE(from + static_cast<long>(expected.size()), chain.end());
  EXPECT_EQ(std::vector<QWidget*>(from, from + static_cast<long>(expected.size())), expected);
}

// Start never writes the feed-forward gains of loop 2, so their boxes take no typing: they show
// what the drive holds.
TEST_F(PositionMode, TheFeedForwardGainsOfLoop2ShowTheDrivesValuesAndTakeNoTyping) {
  rig.drive.setReg(reg::kVelocityFeedForwardLow, 61);
  rig.drive.setReg(reg::kAccelFeedForwardLow, 7);
  open();
  for (const auto& [which, shown] :
       {std::pair(PositionBox::KvffLow, "61"), std::pair(PositionBox::KaffLow, "7")}) {
    QLineEdit* b = box(which);
    EXPECT_EQ(b->text(), shown);
    b->setFocus();
    QKeyEvent key(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, "5");
    QApplication::sendEvent(b, &key);
    EXPECT_EQ(b->text(), shown);
    EXPECT_FALSE(b->toolTip().isEmpty());
  }
  // A gain the test writes still takes the same key.
  box(PositionBox::Kd1)->setFocus();
  box(PositionBox::Kd1)->selectAll();
  QKeyEvent key(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, "5");
  QApplication::sendEvent(box(PositionBox::Kd1), &key);
  EXPECT_EQ(box(PositionBox::Kd1)->text(), "5");
}

// Typing a gain and pressing Enter must not run the profile: no button of the window is its
// default, and Enter in a box (on the main keys or the keypad) sends nothing to the drive.
TEST_F(PositionMode, EnterInAnyBoxSendsNothingToTheDrive) {
  open();
  type(PositionBox::Kp1, "30");
  for (QPushButton* b : w->findChildren<QPushButton*>()) {
    EXPECT_FALSE(b->isDefault()) << b->objectName().toStdString();
    EXPECT_FALSE(b->autoDefault()) << b->objectName().toStdString();
  }
  int boxes = 0;
  for (QLineEdit* box : w->findChildren<QLineEdit*>()) {
    if (!box->isEnabled()) continue;
    ++boxes;
    box->setFocus();
    for (const auto& [key, modifiers] : {std::pair(Qt::Key_Return, Qt::NoModifier),
                                         std::pair(Qt::Key_Enter, Qt::KeypadModifier)}) {
      QKeyEvent enter(QEvent::KeyPress, key, modifiers, "\r");
      QApplication::sendEvent(box, &enter);
    }
  }
  EXPECT_GE(boxes, kPositionBoxCount);
  EXPECT_TRUE(requestsSinceOpening().empty());
  EXPECT_EQ(w->run().state(), PositionRunState::Idle);
  EXPECT_EQ(caption(), "Start");
  EXPECT_FALSE(w->isClosed());
}

// F5 starts and Shift+F5 stops, each only when the buttons offer it; the buttons' tooltip names
// the key while their caption stays "Start"/"Stop".
TEST_F(PositionMode, F5StartsAndShiftF5StopsTheMotion) {
  auto* startKey = child<QShortcut>("startKey");
  auto* stopKey = child<QShortcut>("stopKey");
  ASSERT_TRUE(startKey && stopKey);
  EXPECT_EQ(startKey->key(), QKeySequence(Qt::Key_F5));
  EXPECT_EQ(stopKey->key(), QKeySequence(Qt::SHIFT | Qt::Key_F5));
  open();
  longRun();
  EXPECT_TRUE(startStop()->toolTip().contains("F5"));
  EXPECT_FALSE(startStop()->toolTip().contains("Shift"));
  emit stopKey->activated();  // nothing runs: nothing to stop
  EXPECT_TRUE(requestsSinceOpening().empty());
  emit startKey->activated();
  EXPECT_EQ(caption(), "Stop");
  EXPECT_TRUE(startStop()->toolTip().contains("Shift+F5"));
  EXPECT_TRUE(w->capturing());
  const int stops = rig.count(6, 9);
  emit startKey->activated();  // running: F5 does not stop it
  EXPECT_EQ(caption(), "Stop");
  EXPECT_EQ(rig.count(6, 9), stops);
  emit stopKey->activated();
  EXPECT_EQ(caption(), "Start");
  EXPECT_EQ(w->run().state(), PositionRunState::Idle);
  EXPECT_TRUE(wrote(reg::kMotionCommand, reg::kMotionStop));
}

TEST_F(PositionMode, ControlsNotOnThisDriveAreDisabledAndSaySo) {
  std::vector<QWidget*> unavailable;
  for (const char* name : {"Text2", "Text3", "Command2", "Command3"})
    unavailable.push_back(child<QWidget>(name));
  for (int i : {0, 2, 3, 5}) unavailable.push_back(child<QWidget>(QString("Check1(%1)").arg(i)));
  for (QWidget* c : unavailable) {
    EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString();
    EXPECT_EQ(c->toolTip(), "Not available on this drive") << c->objectName().toStdString();
  }
}

// The fault history is read once at the opening and once after each capture whose buffer was
// read; a run that trips the drive (Kp 1 in Position Loop 1 without velocity feed-forward lags
// far behind its reference on a long move) says so in red and on the main window's line, and
// stops.
TEST_F(PositionMode, TripDuringARunIsReportedAndStopsTheRun) {
  std::vector<QString> notices;
  w->setTripNotice([&](const QString& text) { notices.push_back(text); });
  open();
  type(PositionBox::Distance, "400000");
  type(PositionBox::Kp1, "1");
  type(PositionBox::Kvff1, "0");
  click();
  for (int i = 0; i < 20 && caption() == "Stop"; ++i) w->onCaptureTick();
  EXPECT_EQ(notices, std::vector<QString>{"Drive tripped: Following Error"});
  EXPECT_EQ(w->figures()->text(), "Drive tripped: Following Error");
  EXPECT_EQ(w->figures()->palette().color(QPalette::WindowText), QColor(200, 0, 0));
  EXPECT_EQ(caption(), "Start");
  EXPECT_EQ(w->run().state(), PositionRunState::Idle);
  EXPECT_FALSE(w->capturing());
  EXPECT_EQ(rig.count(3, 0x10), 1 + blockReads());
  // The stop went out after the read that found the trip.
  const auto since = requestsSinceOpening();
  const auto lastRead = std::find(since.rbegin(), since.rend(), Request{3, 0x10, 10});
  ASSERT_NE(lastRead, since.rend());
  EXPECT_TRUE(std::find(since.rbegin(), lastRead, Request{6, 9, 0}) != lastRead);
  EXPECT_TRUE(dialogs.messages.empty());

  // The next run's first capture shows its figures in the line's own colours again.
  type(PositionBox::Kp1, "120");
  type(PositionBox::Kvff1, "80");
  click();
  EXPECT_TRUE(w->figures()->text().startsWith("Following error: peak "));
  EXPECT_NE(w->figures()->palette().color(QPalette::WindowText), QColor(200, 0, 0));
}

TEST_F(PositionMode, RunWithoutATripReadsTheHistoryOncePerCapture) {
  std::vector<QString> notices;
  w->setTripNotice([&](const QString& text) { notices.push_back(text); });
  open();
  EXPECT_EQ(rig.count(3, 0x10), 1);
  longRun();
  click();
  for (int i = 0; i < 3; ++i) w->onCaptureTick();
  EXPECT_EQ(caption(), "Stop");
  EXPECT_EQ(blockReads(), 4);
  EXPECT_EQ(rig.count(3, 0x10), 1 + blockReads());
  EXPECT_TRUE(notices.empty());
  EXPECT_TRUE(w->figures()->text().startsWith("Following error: peak "));

  // A tick of the run's timer that falls in the read's wait starts no capture inside it.
  int blocksInTheRead = -1;
  const int reads = rig.count(3, 0x10);
  when([&] { return rig.count(3, 0x10) > reads; },
       [&] {
         const int before = blockReads();
         w->onCaptureTick();
         blocksInTheRead = blockReads() - before;
       });
  w->onCaptureTick();
  EXPECT_EQ(blocksInTheRead, 0);
  EXPECT_EQ(rig.count(3, 0x10), reads + 1);
}

TEST_F(PositionMode, OpeningReadsFourteenRegistersInOrderAndStopsAnyMotion) {
  rig.drive.setReg(reg::kEncoderResolution, 5000);
  app.pulseGenerator = {450, 300, 80000, 250};
  app.traces.positionAxisSelector = 2;
  open();

  std::vector<Request> expected;
  for (int reg : {6, 33, 8, 31, 32, 19, 42, 43, 44, 46, 47, 45, 48, 13})
    expected.push_back({3, reg, 1});
  expected.push_back({6, 9, 0});
  // Then the fault history, which a trip during a run is found against.
  expected.push_back({3, 0x10, 10});
  EXPECT_EQ(rig.requests(), expected);

  for (const GainBox& g : kGainBoxes) {
    const float value = rig.drive.reg(g.reg);
    EXPECT_EQ(box(g.box)->text(), QString::number(rig.drive.reg(g.reg))) << g.reg;
    EXPECT_EQ(app.image[g.entry], value) << g.reg;
  }
  EXPECT_EQ(app.traces.encoderResolution, 5000);
  EXPECT_EQ(app.image[kEntryEncoderResolution], 5000);
  EXPECT_EQ(box(PositionBox::Velocity)->text(), "450");
  EXPECT_EQ(box(PositionBox::Acceleration)->text(), "300");
  EXPECT_EQ(box(PositionBox::Distance)->text(), "80000");
  EXPECT_EQ(box(PositionBox::Interval)->text(), "250");
  EXPECT_EQ(box(PositionBox::Repeats)->text(), "1");
  EXPECT_TRUE(app.DriveIdle());
  EXPECT_TRUE(app.OpenWindowMarks[kMarkPositionMode]);
  EXPECT_TRUE(app.ToolWindowOpen);
  EXPECT_EQ(app.traces.positionAxisSelector, 0);
  EXPECT_FALSE(w->started());
  EXPECT_EQ(child<QComboBox>("Combo1")->count(), 15);
  EXPECT_EQ(child<QComboBox>("Combo1")->currentText(), "2000ms");
  EXPECT_EQ(child<QLabel>("Label3(0)")->text(), "-2.00");
  EXPECT_EQ(child<QLabel>("Label3(1)")->text(), "-1.60");
  EXPECT_EQ(child<QLabel>("Label3(10)")->text(), "2.00");
  EXPECT_EQ(child<QLabel>("Label5(10)")->text(), "200");
  EXPECT_EQ(child<QLabel>("Label6(0)")->text(), "-400");
  EXPECT_EQ(child<QLabel>("Label4(10)")->text(), "2000");
  EXPECT_EQ(child<QLabel>("Label11")->text(), "Position Error (p)");
  EXPECT_EQ(child<QLabel>("Label8")->text(), "Time (ms)");
}

// Notes how many reads of two registers had been sent when the progress window came up.
class ProgressWatch : public QObject {
 public:
  ProgressWatch(const test::DriveRig& rig) : rig_(rig) {}
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::ChildPolished) {
      auto* child = static_cast<QChildEvent*>(e)->child();
      if (child->objectName() == "Form9") seen.push_back({rig_.count(3, 44), rig_.count(3, 46)});
    }
    return false;
  }
  std::vector<std::pair<int, int>> seen;

 private:
  const test::DriveRig& rig_;
};

TEST_F(PositionMode, ProgressWindowComesUpAfterRegister44) {
  ProgressWatch watch(rig);
  w->installEventFilter(&watch);
  open();
  EXPECT_EQ(watch.seen, (std::vector<std::pair<int, int>>{{1, 0}}));
}

TEST_F(PositionMode, StartWithUnchangedGainsWritesOnlyKaffThenTheProfileAndShowsTheFirstCapture) {
  open();
  const int kaff = rig.drive.reg(13);
  click();

  const std::vector<std::pair<int, int>> expected = {{13, kaff}, {19, 4000},  {22, 1000}, {21, 20},
                                                     {23, 0},    {24, 40000}, {27, 200},  {25, 1},
                                                     {26, 20},   {17, 145},   {20, 200},  {9, 2}};
  EXPECT_EQ(writesSinceOpening(), expected);
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_EQ(caption(), "Stop");
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(child<QPushButton>(QString("Command1(%1)").arg(i))->text(), "Stop");
  EXPECT_EQ(startStop()->palette().color(QPalette::Button), QColor(255, 0, 0));
  EXPECT_FALSE(box(PositionBox::Kp1)->isEnabled());
  EXPECT_FALSE(box(PositionBox::Repeats)->isEnabled());
  EXPECT_FALSE(child<QComboBox>("Combo1")->isEnabled());
  EXPECT_FALSE(child<QCheckBox>("Check1(6)")->isEnabled());
  EXPECT_TRUE(box(PositionBox::KvffLow)->isEnabled());

  // The first capture: awaited, read in twelve blocks, decoded and drawn.
  EXPECT_EQ(blockReads(), 1);
  EXPECT_EQ(rig.count(3, 806), 1);
  EXPECT_EQ(app.traces.captureWords[5], rig.drive.buffer()[5]);
  EXPECT_TRUE(app.DriveIdle());
  EXPECT_TRUE(w->capturing());
  EXPECT_TRUE(w->started());
  EXPECT_EQ(app.traces.traceTimeCode, 20);
  EXPECT_EQ(app.traces.zoom[0].timeDivision, 200);
  EXPECT_EQ(app.traces.pulse.velocity, 1000);
  EXPECT_EQ(app.traces.pulse.acceleration, 20);
  EXPECT_EQ(app.traces.pulse.distanceLow, 40000);
  EXPECT_EQ(app.traces.pulse.dwell, 200);
  EXPECT_EQ(child<QLabel>("Label4(10)")->text(), "2000");
  EXPECT_TRUE(w->view()->curvesAllowed());
  EXPECT_FLOAT_EQ(w->runTime(), 4250);
}

TEST_F(PositionMode, ChangedGainsAndALongerMoveGoOutInTheirOrder) {
  open();
  const int kp1 = rig.drive.reg(6) + 7, vi2 = rig.drive.reg(47) + 3;
  type(PositionBox::Kp1, QString::number(kp1));
  type(PositionBox::Vi2, QString::number(vi2) + "abc");
  type(PositionBox::KvffLow, "12345");  // shown only, never written
  type(PositionBox::Distance, "100000");
  type(PositionBox::Velocity, "600");
  click();
  const auto writes = writesSinceOpening();
  ASSERT_GE(writes.size(), 6u);
  EXPECT_EQ(writes[0], std::pair(6, kp1));
  EXPECT_EQ(writes[1], std::pair(47, vi2));
  EXPECT_EQ(writes[2].first, 13);
  EXPECT_EQ(writes[4], std::pair(22, 2000));
  EXPECT_EQ(writes[6], std::pair(23, 1));
  EXPECT_EQ(writes[7], std::pair(24, 34464));
  EXPECT_FALSE(wrote(45, 12345));
  EXPECT_EQ(app.image[kEntryPositionHighKp], kp1);
  EXPECT_EQ(app.image[kEntryVelocityLowKi], vi2);
  EXPECT_EQ(app.pulseGenerator.distancePulses, 100000);
  EXPECT_EQ(app.pulseGenerator.velocityRpm, 600);
  EXPECT_EQ(rig.drive.reg(6), kp1);

  // A second Start after a Stop writes only what changed since.
  click();
  const size_t before = rig.writes().size();
  click();
  const auto again = rig.writes();
  EXPECT_EQ(again[before].first, 13);
}

// Every gain box holds a number of its own that the drive does not hold yet, so a Start writes
// them all: each must reach its own register, in the order of the write, and be kept in its own
// settings entry. Two boxes swapped, in the table or in the order, show here.
TEST_F(PositionMode, EveryGainBoxChangedGoesToItsOwnRegisterInTheOrderOfTheWrite) {
  struct Gain {
    PositionBox box;
    int reg;
    Entry entry;
  };
  // Loop 1's position and velocity gains, then loop 2's, Kaff of loop 1 last.
  const Gain written[] = {
      {PositionBox::Kp1, 6, kEntryPositionHighKp},
      {PositionBox::Kvff1, 33, kEntryVelocityFeedForwardHigh},
      {PositionBox::Kd1, 8, kEntryPositionHighKd},
      {PositionBox::Vp1, 31, kEntryVelocityHighKp},
      {PositionBox::Vi1, 32, kEntryVelocityHighKi},
      {PositionBox::Kp2, 42, kEntryPositionLowKp},
      {PositionBox::Ki2, 43, kEntryPositionLowKi},
      {PositionBox::Kd2, 44, kEntryPositionLowKd},
      {PositionBox::Vp2, 46, kEntryVelocityLowKp},
      {PositionBox::Vi2, 47, kEntryVelocityLowKi},
      {PositionBox::Kaff1, 13, kEntryAccelFeedForwardHigh},
  };
  // The feed-forward boxes of loop 2 are shown, never written.
  const Gain shownOnly[] = {{PositionBox::KvffLow, 45, kEntryVelocityFeedForwardLow},
                            {PositionBox::KaffLow, 48, kEntryAccelFeedForwardLow}};
  open();
  const SettingsImage imageBefore = app.image;
  std::vector<int> shownOnlyBefore;
  for (const Gain& g : shownOnly) shownOnlyBefore.push_back(rig.drive.reg(g.reg));
  std::vector<std::pair<int, int>> expected;
  int value = 1001;
  for (const Gain& g : written) {
    ASSERT_NE(rig.drive.reg(g.reg), value) << g.reg;
    type(g.box, QString::number(value));
    expected.emplace_back(g.reg, value);
    value += 111;
  }
  for (const Gain& g : shownOnly) type(g.box, QString::number(value++));
  click();

  const auto writes = writesSinceOpening();
  ASSERT_GT(writes.size(), expected.size());
  EXPECT_EQ(std::vector(writes.begin(), writes.begin() + static_cast<long>(expected.size())),
            expected);
  EXPECT_EQ(writes[expected.size()], std::pair(19, 4000));  // the profile follows the gains
  for (size_t i = 0; i < std::size(written); ++i) {
    EXPECT_EQ(rig.drive.reg(written[i].reg), expected[i].second) << written[i].reg;
    EXPECT_EQ(app.image[written[i].entry], expected[i].second) << written[i].reg;
  }
  for (size_t i = 0; i < std::size(shownOnly); ++i) {
    const Gain& g = shownOnly[i];
    EXPECT_EQ(rig.count(6, g.reg), 0) << g.reg;
    EXPECT_EQ(rig.drive.reg(g.reg), shownOnlyBefore[i]) << g.reg;
    EXPECT_EQ(app.image[g.entry], imageBefore[g.entry]) << g.reg;
  }
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_EQ(caption(), "Stop");
}

TEST_F(PositionMode, KpOfLoopOneZeroIsRefusedAndOfLoopTwoAccepted) {
  open();
  type(PositionBox::Kp1, "0");
  click();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text,
            "The Kp value of Position Loop 1 should be an integer value of 0-65535");
  EXPECT_EQ(dialogs.messages[0].title, "Invalide Value");
  EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::Error);
  EXPECT_EQ(w->focusWidget(), box(PositionBox::Kp1));
  EXPECT_EQ(box(PositionBox::Kp1)->text(), "0");
  EXPECT_TRUE(requestsSinceOpening().empty());
  EXPECT_FALSE(w->started());
  EXPECT_EQ(caption(), "Start");

  type(PositionBox::Kp1, "50");
  type(PositionBox::Kp2, "0");
  click();
  EXPECT_EQ(dialogs.messages.size(), 1u);
  EXPECT_TRUE(wrote(42, 0));
  EXPECT_EQ(caption(), "Stop");
}

TEST_F(PositionMode, PulseGeneratorValueBeyondItsRegisterIsRefused) {
  open();
  type(PositionBox::Velocity, "19661");
  click();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, "Volicty value should be an integer value of 1-19660");
  EXPECT_EQ(dialogs.messages[0].title, "Invalide Value");
  EXPECT_EQ(w->focusWidget(), box(PositionBox::Velocity));
  EXPECT_TRUE(requestsSinceOpening().empty());
  type(PositionBox::Velocity, "19660");
  type(PositionBox::Ki2, "-1");
  click();
  ASSERT_EQ(dialogs.messages.size(), 2u);
  EXPECT_EQ(dialogs.messages[1].text,
            "The Ki value of Position Loop 2 should be an integer value of 0-65535");
  EXPECT_EQ(w->focusWidget(), box(PositionBox::Ki2));
  EXPECT_TRUE(requestsSinceOpening().empty());
}

TEST_F(PositionMode, DefaultRunLasts4250msAndTheFirstCaptureAfterItIsNeitherDecodedNorDrawn) {
  open();
  click();
  ASSERT_TRUE(w->capturing());
  EXPECT_FLOAT_EQ(w->runTime(), 4250);
  const auto shownWords = app.traces.captureWords;
  const QImage shownImage = w->view()->image();
  const QString shownFigures = w->figures()->text();
  ASSERT_FALSE(shownFigures.isEmpty());

  w->onCaptureTick();

  // A whole cycle ran: armed, awaited, twelve blocks read, after the run's end.
  EXPECT_EQ(blockReads(), 2);
  EXPECT_EQ(rig.count(3, 806), 2);
  EXPECT_GT(rig.clock.nowMs() - w->startTime(), 4250);
  EXPECT_NE(rig.drive.buffer(), shownWords);
  EXPECT_EQ(app.traces.captureWords, shownWords);
  EXPECT_EQ(w->view()->image(), shownImage);
  EXPECT_FALSE(w->capturing());
  EXPECT_EQ(caption(), "Stop");
  // The run time is over: the drive shows idle, and the figures line asks for the Stop; the
  // figures of the capture shown come back with it.
  EXPECT_TRUE(app.DriveIdle());
  EXPECT_EQ(w->figures()->text(), "Run finished – press Stop");
  EXPECT_EQ(writesSinceOpening().back(), std::pair(20, 200));  // the tick's arm, no stop
  EXPECT_TRUE(dialogs.messages.empty());

  // The engineer ends the run with Stop; the capture shown stays.
  click();
  EXPECT_EQ(caption(), "Start");
  EXPECT_EQ(writesSinceOpening().back(), std::pair(9, 0));
  EXPECT_EQ(blockReads(), 2);
  EXPECT_TRUE(app.DriveIdle());
  EXPECT_EQ(w->figures()->text(), shownFigures);
  EXPECT_TRUE(box(PositionBox::Kp1)->isEnabled());
  EXPECT_EQ(startStop()->palette().color(QPalette::Button), QColor(0, 255, 0));
}

// The motion ends long before the capture that outlasts it has been awaited and read (a trace
// time and a poll pause): the engineer is told at the first poll after the end, and may stop.
TEST_F(PositionMode, RunFinishedIsSaidAtThePollAfterTheRunTimeBeforeTheLastCaptureIsRead) {
  open();
  click();
  ASSERT_TRUE(w->capturing());
  const QString shownFigures = w->figures()->text();
  const int polls = rig.count(3, reg::kCaptureStatus);
  QString atFirstPoll, atLastBuffer;
  int64_t firstPollAt = 0;
  bool idleAtLastBuffer = true;
  when([&] { return rig.count(3, reg::kCaptureStatus) == polls + 1; },
       [&] {
         atFirstPoll = w->figures()->text();
         firstPollAt = rig.drive.lastRequestAtMs() - w->startTime();
       });
  when([&] { return blockReads() == 2; },
       [&] {
         atLastBuffer = w->figures()->text();
         idleAtLastBuffer = app.DriveIdle();
       });

  w->onCaptureTick();

  // Inside the run time the capture's figures stand; after it, before the buffer is read, the
  // note, while the capture still keeps the line busy.
  ASSERT_LT(firstPollAt, 4250);
  EXPECT_EQ(atFirstPoll, shownFigures);
  EXPECT_EQ(atLastBuffer, "Run finished – press Stop");
  EXPECT_FALSE(idleAtLastBuffer);
  EXPECT_EQ(rig.count(3, 806), 2);
  EXPECT_TRUE(app.DriveIdle());
  EXPECT_EQ(w->figures()->text(), "Run finished – press Stop");
  click();
  EXPECT_EQ(w->figures()->text(), shownFigures);
}

// A Stop as soon as the note comes ends the run without waiting for the last capture.
TEST_F(PositionMode, AStopOnTheRunFinishedNoteEndsTheRunAtOnce) {
  open();
  click();
  const int polls = rig.count(3, reg::kCaptureStatus);
  when([&] { return w->figures()->text() == "Run finished – press Stop"; }, [&] { click(); });

  w->onCaptureTick();

  EXPECT_EQ(caption(), "Start");
  EXPECT_EQ(writesSinceOpening().back(), std::pair(9, 0));
  EXPECT_EQ(blockReads(), 1);  // the capture that outlasted the motion is not read
  EXPECT_EQ(rig.count(3, reg::kCaptureStatus), polls + 2);
  EXPECT_TRUE(app.DriveIdle());
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(PositionMode, FiguresLineSaysTheFirstCaptureIsAwaitedUntilItIsShown) {
  open();
  longRun();
  QString whileAwaited;
  when([&] { return rig.count(3, reg::kCaptureStatus) > 0; },
       [&] { whileAwaited = w->figures()->text(); });
  click();
  EXPECT_EQ(whileAwaited, "Waiting for the first capture…");
  EXPECT_FALSE(w->figures()->text().isEmpty());
  EXPECT_FALSE(w->figures()->text().contains("Waiting"));
  // Inside the run time the drive shows busy.
  w->onCaptureTick();
  EXPECT_TRUE(w->capturing());
  EXPECT_FALSE(app.DriveIdle());
}

TEST_F(PositionMode, TicksInsideTheRunDrawEachCaptureWithThePositionErrorOnly) {
  open();
  longRun();
  click();
  // The engineer looks at the reference meanwhile.
  child<QCheckBox>("Check1(8)")->click();
  ASSERT_TRUE(app.traces.posRefOn);
  const auto first = app.traces.captureWords;

  w->onCaptureTick();

  EXPECT_EQ(blockReads(), 2);
  EXPECT_NE(app.traces.captureWords, first);
  EXPECT_EQ(app.traces.captureWords, rig.drive.buffer());
  EXPECT_TRUE(w->capturing());
  EXPECT_FALSE(app.DriveIdle());
  EXPECT_TRUE(child<QCheckBox>("Check1(6)")->isChecked());
  EXPECT_FALSE(child<QCheckBox>("Check1(8)")->isChecked());
  EXPECT_FALSE(app.traces.posRefOn);
  EXPECT_EQ(app.traces.positionAxisSelector, 0);
  EXPECT_EQ(child<QLabel>("Label5(10)")->text(),
            QString::number(app.traces.scale[kPosErr].fullScale));
}

TEST_F(PositionMode, StopInTheStartingStateEndsTheStartAtItsNextCheck) {
  open();
  when([&] { return rig.count(6, 23) > 0; }, [&] { click(); });
  click();
  // The Stop's write, then the Start's own at its next check; nothing of the profile after the
  // write the click came in.
  const auto writes = writesSinceOpening();
  EXPECT_EQ(std::count(writes.begin(), writes.end(), std::pair(9, 0)), 2);
  EXPECT_EQ(writes.back(), std::pair(9, 0));
  for (int reg : {24, 27, 25, 26, 17, 20}) EXPECT_EQ(rig.count(6, reg), 0) << reg;
  EXPECT_FALSE(wrote(9, 2));
  // Nothing was armed: nothing is awaited, and no failure is reported.
  EXPECT_EQ(rig.count(3, reg::kCaptureStatus), 0);
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_EQ(caption(), "Start");
  EXPECT_FALSE(w->capturing());
  EXPECT_TRUE(app.DriveIdle());
  EXPECT_FALSE(w->isClosed());
}

TEST_F(PositionMode, StopAfterTheMotionStartedShowsTheArmedCapture) {
  open();
  when([&] { return rig.count(6, 9) > 1; }, [&] { click(); });  // during the start write
  click();
  EXPECT_EQ(blockReads(), 1);
  EXPECT_EQ(app.traces.captureWords, rig.drive.buffer());
  EXPECT_EQ(writesSinceOpening().back(), std::pair(9, 0));
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_EQ(caption(), "Start");
  EXPECT_FALSE(w->capturing());
  EXPECT_TRUE(app.DriveIdle());
  EXPECT_FALSE(rig.drive.pulseRunActive());
}

TEST_F(PositionMode, StopWhileTheFirstCaptureIsAwaitedLetsThatCaptureEndTheRun) {
  open();
  when([&] { return rig.count(3, reg::kCaptureStatus) > 0; }, [&] { click(); });
  click();
  EXPECT_EQ(blockReads(), 1);  // one capture read, the one the Start armed
  EXPECT_EQ(app.traces.captureWords, rig.drive.buffer());
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_EQ(caption(), "Start");
  EXPECT_EQ(writesSinceOpening().back(), std::pair(9, 0));
  EXPECT_FALSE(rig.drive.pulseRunActive());
  // The timer the Start still started ends at its first tick, without a capture.
  w->onCaptureTick();
  EXPECT_FALSE(w->capturing());
  EXPECT_TRUE(app.DriveIdle());
  EXPECT_EQ(blockReads(), 1);
}

TEST_F(PositionMode, StopDuringATickStopsTheMotionAtTheNextCheck) {
  open();
  longRun();
  click();
  when([&] { return rig.count(3, reg::kCaptureStatus) > 2; }, [&] { click(); });
  w->onCaptureTick();
  EXPECT_EQ(blockReads(), 1);  // the tick read no buffer
  EXPECT_EQ(writesSinceOpening().back(), std::pair(9, 0));
  EXPECT_FALSE(w->capturing());
  EXPECT_TRUE(app.DriveIdle());
  EXPECT_EQ(caption(), "Start");
}

TEST_F(PositionMode, CloseDuringARunIsRefusedAndAfterStopTheWindowCloses) {
  open();
  longRun();
  click();
  app.curveColours.velocity = QColor(1, 2, 3);
  rig.clock.after(100, [&] { w->close(); });
  w->onCaptureTick();

  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, "Please click Stop button first before you can close it");
  EXPECT_EQ(dialogs.messages[0].title, "Orvane Kestrune for KD440");
  EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::Information);
  EXPECT_FALSE(w->isClosed());
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(app.curveColours.velocity, CurveColours{}.velocity);
  // The run went on: this tick's capture was read and drawn.
  EXPECT_EQ(blockReads(), 2);
  EXPECT_EQ(app.traces.captureWords, rig.drive.buffer());
  EXPECT_TRUE(w->capturing());

  click();
  w->close();
  EXPECT_TRUE(w->isClosed());
  EXPECT_EQ(dialogs.messages.size(), 1u);
  EXPECT_FALSE(app.OpenWindowMarks[kMarkPositionMode]);
  EXPECT_FALSE(app.ToolWindowOpen);
  EXPECT_FALSE(w->capturing());
}

TEST_F(PositionMode, StartWaitsForTheOpeningReads) {
  bool enabledDuringReads = true;
  when([&] { return rig.count(3, 31) > 0; },
       [&] {
         enabledDuringReads = startStop()->isEnabled();
         click();
       });
  open();
  EXPECT_FALSE(enabledDuringReads);
  EXPECT_TRUE(startStop()->isEnabled());
  EXPECT_TRUE(requestsSinceOpening().empty());
  EXPECT_EQ(caption(), "Start");
  EXPECT_FALSE(w->started());
}

// The close waits for the opening's end and is then carried out without a second request.
TEST_F(PositionMode, CloseDuringTheOpeningReadsWaitsForTheirEnd) {
  bool putOff = false;
  when([&] { return rig.count(3, 31) > 0; },
       [&] {
         w->close();
         putOff = !w->isClosed();
       });
  open();
  EXPECT_TRUE(putOff);
  EXPECT_EQ(rig.count(6, 9), 1);  // the opening went to its end
  EXPECT_TRUE(app.DriveIdle());
  EXPECT_TRUE(w->isClosed());
  EXPECT_FALSE(app.OpenWindowMarks[kMarkPositionMode]);
  EXPECT_FALSE(app.ToolWindowOpen);
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(PositionMode, SecondOpeningShowsTheValuesOfTheLastStart) {
  open();
  type(PositionBox::Velocity, "450");
  type(PositionBox::Acceleration, "300");
  type(PositionBox::Distance, "80000");
  type(PositionBox::Interval, "250");
  type(PositionBox::Repeats, "3");
  click();
  click();
  w->close();
  ASSERT_TRUE(w->isClosed());

  // What the "Position Loop" command does before it opens the window again.
  app.PositionModeClosing = false;
  app.ToolWindowOpen = true;
  w = std::make_unique<PositionModeWindow>(app, dialogs);
  w->show();
  w->runOpening();
  EXPECT_EQ(box(PositionBox::Velocity)->text(), "450");
  EXPECT_EQ(box(PositionBox::Acceleration)->text(), "300");
  EXPECT_EQ(box(PositionBox::Distance)->text(), "80000");
  EXPECT_EQ(box(PositionBox::Interval)->text(), "250");
  EXPECT_EQ(box(PositionBox::Repeats)->text(), "1");
}

TEST_F(PositionMode, DriveThatGoesSilentMidRunClosesTheWindowWithOneMessage) {
  open();
  longRun();
  click();
  when([&] { return rig.count(3, 356) > 1; }, [&] { rig.drive.faults().silent = true; });
  w->onCaptureTick();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, kCommFailureText);
  EXPECT_EQ(dialogs.messages[0].title, kCommFailureTitle);
  EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::Error);
  EXPECT_TRUE(w->isClosed());
  EXPECT_FALSE(w->capturing());
  EXPECT_TRUE(app.DriveIdle());
  EXPECT_FALSE(app.OpenWindowMarks[kMarkPositionMode]);
  EXPECT_FALSE(app.ToolWindowOpen);
  EXPECT_EQ(rig.count(3, 406), 12 + 1);  // the first capture's, then twelve attempts
  EXPECT_EQ(rig.count(3, 456), 1);
  const size_t sent = rig.drive.requests().size();
  w->onCaptureTick();  // a stray tick after the close
  EXPECT_EQ(rig.drive.requests().size(), sent);
}

TEST_F(PositionMode, SilentDriveAtOpeningIsReportedASecondLater) {
  rig.drive.faults().silent = true;
  w->runOpening();
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_TRUE(child<QTimer>("err")->isActive());
  EXPECT_FALSE(app.DriveIdle());
  EXPECT_EQ(rig.count(3, 6), 12);
  EXPECT_EQ(rig.count(3, 33), 0);
  w->flushDeferredReport();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, kCommFailureText);
  EXPECT_TRUE(w->isClosed());
  EXPECT_FALSE(app.OpenWindowMarks[kMarkPositionMode]);
  EXPECT_FALSE(app.ToolWindowOpen);
  EXPECT_TRUE(app.DriveIdle());
}

TEST_F(PositionMode, OpenedWhileItsClosingMarkIsSetClosesAtOnce) {
  app.PositionModeClosing = true;
  w->runOpening();
  EXPECT_TRUE(w->isClosed());
  EXPECT_TRUE(rig.requests().empty());
  EXPECT_FALSE(app.ToolWindowOpen);
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(PositionMode, CurvesColoursAndTheReadoutAfterARun) {
  open();
  click();
  click();  // stopped: the mouse works again
  ASSERT_TRUE(app.DriveIdle());

  child<QCheckBox>("Check1(7)")->click();  // P_Bak with the position error
  EXPECT_TRUE(app.traces.posBakOn);
  EXPECT_TRUE(app.traces.posErrOn);
  child<QCheckBox>("Check1(6)")->click();  // P_Bak alone
  EXPECT_EQ(child<QLabel>("Label11")->text(), "P_Bak(P)");
  EXPECT_EQ(app.traces.positionAxisSelector, 1);
  child<QCheckBox>("Check1(1)")->click();
  EXPECT_FALSE(app.traces.currentOn);

  dialogs.colours = {QColor(10, 20, 250)};
  child<QPushButton>("Command4(1)")->click();
  EXPECT_EQ(app.curveColours.posBak, QColor(10, 20, 250));
  EXPECT_EQ(child<QLabel>("Label5(10)")->palette().color(QPalette::WindowText),
            QColor(10, 20, 250));

  QWidget* plot = w->findChild<QWidget*>("Picture1");
  QMouseEvent move(QEvent::MouseMove, QPointF(plot->width() / 2.0, plot->height() / 4.0),
                   plot->mapToGlobal(QPointF(0, 0)), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(plot, &move);
  EXPECT_TRUE(w->readout()->panelText(2).startsWith("Current:"));
  EXPECT_TRUE(w->readout()->panelText(4).startsWith("Velocity:"));
  EXPECT_TRUE(w->readout()->panelText(6).startsWith("P_Bak:"));
  EXPECT_TRUE(w->readout()->panelText(8).startsWith("Time:"));
}

TEST_F(PositionMode, NoReadoutBeforeTheFirstStart) {
  open();
  QWidget* plot = w->findChild<QWidget*>("Picture1");
  QMouseEvent move(QEvent::MouseMove, QPointF(20, 20), plot->mapToGlobal(QPointF(0, 0)),
                   Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(plot, &move);
  EXPECT_EQ(w->readout()->panelText(2), "");
  child<QCheckBox>("Check1(7)")->click();
  EXPECT_EQ(child<QLabel>("Label11")->text(), "Position Error (p)");
}

TEST_F(PositionMode, FiguresOfTheShownCaptureSitBesideTheReadout) {
  open();
  EXPECT_EQ(w->figures()->text(), "");
  longRun();
  click();
  const auto shownFigures = [&] {
    return positionFiguresText(positionFigures(app.traces.posErr, app.traces.currentMa));
  };
  EXPECT_TRUE(w->figures()->text().startsWith("Following error: peak "));
  EXPECT_EQ(w->figures()->text(), shownFigures());
  // The next capture of the run writes its own figures over whatever the line holds.
  w->figures()->setText("stale");
  const int blocksBefore = blockReads();
  w->onCaptureTick();
  EXPECT_GT(blockReads(), blocksBefore);
  EXPECT_EQ(w->figures()->text(), shownFigures());

  // Its own place in the status bar: none of the window's own controls is covered, the panels keep
  // room.
  w->readout()->showReadout(
      {"Current:-10.0000", "Velocity:-3000.000", "P_Err:-40000.000", "Time:2999.5"});
  const QRect mine(w->figures()->mapTo(w.get(), QPoint(0, 0)), w->figures()->size());
  EXPECT_TRUE(w->rect().contains(mine));
  EXPECT_GE(w->figures()->width(),
            w->figures()->fontMetrics().horizontalAdvance(w->figures()->text()));
  for (QWidget* other : w->findChildren<QWidget*>()) {
    if (other == w->figures() || !other->isVisible() || other->isAncestorOf(w->figures()) ||
        other->objectName().isEmpty())
      continue;
    const QRect theirs(other->mapTo(w.get(), QPoint(0, 0)), other->size());
    EXPECT_FALSE(mine.intersects(theirs)) << other->objectName().toStdString();
  }
  for (int panel : {2, 4, 6, 8}) {
    auto* label = w->readout()->findChild<QLabel*>(QString("Panel%1").arg(panel));
    ASSERT_NE(label, nullptr);
    EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text())) << panel;
  }
}

// A ticked run of the history stays faint under the later captures, in its own colour, until it
// is unticked.
TEST_F(PositionMode, TickedRunStaysFaintUnderLaterCapturesUntilUnticked) {
  open();
  type(PositionBox::Kp1, "97");
  click();
  click();  // Stop
  const Samples firstErr = app.traces.posErr;
  ASSERT_EQ(w->historyList()->topLevelItemCount(), 1);
  tick(1);
  ASSERT_EQ(w->view()->references().size(), 1u);
  const QColor faint = positionRunColour(1);
  EXPECT_EQ(w->view()->references()[0].colour, faint);
  EXPECT_GT(pixelsOf(faint), 0);

  type(PositionBox::Kp1, "30");
  longRun();
  click();
  w->onCaptureTick();
  ASSERT_NE(app.traces.posErr, firstErr);
  const std::vector<ReferenceCurves>& kept = w->view()->references();
  ASSERT_EQ(kept.size(), 1u);
  for (Channel c : {kCurrent, kVelocity, kPosErr}) EXPECT_TRUE(kept[0].shown[c]) << c;
  EXPECT_FALSE(kept[0].shown[kPosBak]);
  const float factor = app.traces.scale[kPosErr].factor;
  for (int i = 0; i < kSamples; i += 25)
    EXPECT_NEAR(kept[0].plot[kPosErr][i], firstErr[i] * factor, 0.01) << i;
  EXPECT_GT(pixelsOf(faint), 0);
  EXPECT_GT(pixelsOf(app.curveColours.posErr), 0);
  EXPECT_NE(positionRunColour(2), faint);

  tick(1, false);
  EXPECT_TRUE(w->view()->references().empty());
  EXPECT_EQ(pixelsOf(faint), 0);
  EXPECT_GT(pixelsOf(app.curveColours.posErr), 0);
}

// A ticked slow run stays at its own values when a faster run widens the velocity axis: its
// curves follow the axes shown, in plot units (+400 the top edge) of the axis' full scale. The
// legend names it by its gains.
TEST_F(PositionMode, TickedRunIsDrawnInTheUnitsOfTheAxesShownNow) {
  open();
  type(PositionBox::Velocity, "300");
  type(PositionBox::Kp1, "97");
  click();
  const Samples slowRpm = app.traces.velocityRpm;
  const Samples slowErr = app.traces.posErr;
  const float slowScale = app.traces.scale[kVelocity].fullScale;
  click();  // Stop
  tick(1);

  type(PositionBox::Velocity, "3000");
  type(PositionBox::Distance, "200000");
  click();
  const float fastScale = app.traces.scale[kVelocity].fullScale;
  ASSERT_GT(fastScale, 2 * slowScale);
  const std::vector<ReferenceCurves>& kept = w->view()->references();
  ASSERT_EQ(kept.size(), 1u);
  const float errScale = app.traces.scale[kPosErr].fullScale;
  for (int i = 0; i < kSamples; i += 20) {
    EXPECT_NEAR(kept[0].plot[kVelocity][i], slowRpm[i] * 400 / fastScale, 0.01) << i;
    EXPECT_NEAR(kept[0].plot[kPosErr][i], slowErr[i] * 400 / errScale, 0.01) << i;
  }
  EXPECT_EQ(kept[0].label, "Run 1: Kp1 97");
  // The picture's legend names it beside the live curves.
  const PlotSnapshot shot = w->plotExport()->snapshot();
  ASSERT_FALSE(shot.legend.empty());
  EXPECT_EQ(shot.legend.back().first, "Run 1: Kp1 97");
  EXPECT_EQ(shot.legend.back().second, positionRunColour(1));
}

// Beside the plot, in room of its own: the history covers none of the window's own controls and
// leaves them where they are, at the size the window opens at and at its smallest.
TEST_F(PositionMode, HistoryBesideThePlotCoversNoOtherControl) {
  QWidget* panel = child<QWidget>("historyPanel");
  for (QSize size : {w->size(), w->minimumSizeHint()}) {
    w->resize(size);
    QApplication::processEvents();
    const QRect mine(panel->mapTo(w.get(), QPoint(0, 0)), panel->size());
    EXPECT_TRUE(w->rect().contains(mine));
    for (QWidget* other : w->findChildren<QWidget*>()) {
      if (other == panel || !other->isVisible() || other->isAncestorOf(panel) ||
          panel->isAncestorOf(other) || other->objectName().isEmpty())
        continue;
      const QRect theirs(other->mapTo(w.get(), QPoint(0, 0)), other->size());
      EXPECT_FALSE(mine.intersects(theirs)) << other->objectName().toStdString();
    }
    // The plot's right, the Start button's left.
    const QRect plot(w->view()->mapTo(w.get(), QPoint(0, 0)), w->view()->size());
    const QRect start(startStop()->mapTo(w.get(), QPoint(0, 0)), startStop()->size());
    EXPECT_GE(mine.left(), plot.right());
    EXPECT_LE(mine.right(), start.left());
  }
}

// The markers' readout sits above the status bar while a marker stands; the next Start clears
// the markers, and the cursor readout keeps working beside them.
TEST_F(PositionMode, MarkersShowTheirReadoutUntilTheNextStart) {
  open();
  click();
  auto* readout = w->findChild<QLabel*>("markerReadout");
  ASSERT_NE(readout, nullptr);
  EXPECT_FALSE(readout->isVisibleTo(w.get()));
  w->view()->dropMarker(Marker::A, 20);
  w->view()->dropMarker(Marker::B, 120);
  EXPECT_TRUE(readout->isVisibleTo(w.get()));
  const double periodMs = app.traces.traceTimeCode * 0.5;
  EXPECT_TRUE(readout->text().startsWith(QStringLiteral("A %1 ms  B %2 ms")
                                             .arg(20 * periodMs, 0, 'f', 2)
                                             .arg(120 * periodMs, 0, 'f', 2)))
      << readout->text().toStdString();
  EXPECT_TRUE(readout->text().contains("Position Error A ")) << readout->text().toStdString();
  ASSERT_EQ(caption(), "Stop");
  click();
  EXPECT_EQ(w->view()->markers().a, 20) << "a Stop keeps them";
  click();
  EXPECT_FALSE(w->view()->markers().a);
  EXPECT_FALSE(readout->isVisibleTo(w.get()));
}

TEST_F(PositionMode, PlotAndSamplesOfTheShownCaptureExport) {
  open();
  QTemporaryDir dir;
  const QString csv = dir.filePath("move.csv"), png = dir.filePath("move.png");
  // Nothing captured in this window yet: no samples to save, nothing asked.
  EXPECT_FALSE(w->plotExport()->saveSamplesCsv());
  EXPECT_TRUE(dialogs.filters.empty());

  click();
  dialogs.saveNames = {csv, png};
  ASSERT_TRUE(w->plotExport()->saveSamplesCsv());
  ASSERT_TRUE(w->plotExport()->savePlotPng());
  QFile file(csv);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 1 + kSamples);
  for (const char* column :
       {"Time", "Current", "Velocity", "Position Error", "Position Feedback", "Position Reference"})
    EXPECT_TRUE(lines[0].contains(column)) << column;
  EXPECT_EQ(lines[1].split(',').size(), 6);
  const QImage picture(png);
  ASSERT_FALSE(picture.isNull());
  EXPECT_GT(picture.width(), w->view()->image().width());
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(PositionMode, FitsALaptopScreenAt150Percent) {
  // 1366 x 768 at 150 % is 911 x 512 logical pixels, less the window manager's frame.
  const int titleBar = 2 * w->fontMetrics().height();
  const QSize room(911 - 8, 512 - titleBar - 4);
  const QSize needed = w->minimumSizeHint();
  EXPECT_LE(needed.width(), room.width());
  EXPECT_LE(needed.height(), room.height());
  const QRect fitted = fitInside({0, 0, 911, 512}, QMargins(4, titleBar, 4, 4), w->sizeHint(),
                                 needed, twipsPoint(3000, 2000));
  // Frame and all on the screen: the place is the frame's corner, the size the inside's.
  const QRect outer(fitted.topLeft(), fitted.size() + QSize(8, titleBar + 4));
  EXPECT_TRUE(QRect(0, 0, 911, 512).contains(outer));
  EXPECT_GE(fitted.width(), needed.width());
  EXPECT_GE(fitted.height(), needed.height());
}

}  // namespace
}  // namespace kestrune
