// The Current Loop window against the simulated drive on the virtual clock, with scripted
// dialogs: the opening reads, the input check, Write and start with its waits, the four block
// reads of the step response, the fault history read after them, the redraw with its scales and
// the zoom, and the closing write.
#include "windows/current_loop/current_loop_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QTemporaryDir>
#include <memory>

#include "link/registers.h"
#include "plot/plot_painter.h"
#include "tests/support/unit_labels.h"
#include "tests/windows/current_loop/current_loop_rig.h"
#include "ui/widgets.h"
#include "windows/current_loop/current_loop_figures.h"
#include "windows/current_loop/current_loop_painter.h"

namespace kestrune {
namespace {

using test::CurrentLoop;
using test::kPeakCurrentLimit;
using test::kTripRed;
using test::Request;

TEST_F(CurrentLoop, ControlsCarryTheirNames) {
  EXPECT_EQ(w->objectName(), "Form1");
  EXPECT_EQ(w->windowTitle(), "Current Loop");
  EXPECT_EQ(box(2)->text(), "0.5");
  EXPECT_TRUE(child<QPushButton>("cmdTest")->isDefault());
  EXPECT_EQ(child<QPushButton>("cmdTest")->text(), "Test");
  EXPECT_NE(w->findChild<PlotSurface*>("Picture1"), nullptr);
  auto* timer = child<QTimer>("DataSource");
  EXPECT_EQ(timer->interval(), 100);
  EXPECT_FALSE(timer->isActive());
  const char* readouts[] = {"value(A):", "TimeValue(sample):", "", ""};
  for (int i = 0; i < 4; ++i) {
    QLabel* l = child<QLabel>(QString("Label3(%1)").arg(i));
    EXPECT_EQ(l->text(), readouts[i]);
    EXPECT_FALSE(l->isVisible());
  }
  EXPECT_LE(w->width(), 1366);
  EXPECT_LE(w->height(), 768);
  // At left 3000, top 2000 twips where the screen has room for it, else moved onto it.
  const QRect screen = w->screen()->availableGeometry();
  const QRect wanted(QPoint(200, 133), w->size());
  const QMargins frame(4, 30, 4, 4);
  EXPECT_TRUE(screen.contains(QRect(w->pos(), w->size().grownBy(frame))));
  if (screen.contains(QRect(wanted.topLeft(), wanted.size().grownBy(frame)))) {
    EXPECT_EQ(w->pos(), QPoint(200, 133));
  }
}

TEST(WindowPlacement, GivenGeometryIsKeptWhereItFitsAndFittedWhereItDoesNot) {
  const QMargins frame(4, 30, 4, 4);
  const QSize minimum(300, 200);
  // 1366 x 768 at 100 %: the Current Loop as given.
  EXPECT_EQ(fittedGeometry({200, 133, 800, 453}, minimum, {0, 0, 1366, 768}, frame),
            QRect(200, 133, 800, 453));
  // At 150 % the same screen is 911 x 512 logical pixels: moved up, then shrunk to the room.
  EXPECT_EQ(fittedGeometry({200, 133, 800, 453}, minimum, {0, 0, 911, 512}, frame),
            QRect(103, 25, 800, 453));
  EXPECT_EQ(fittedGeometry({200, 133, 800, 600}, minimum, {0, 0, 911, 512}, frame),
            QRect(103, 0, 800, 478));
  // Never below the minimum, even if that does not fit.
  EXPECT_EQ(fittedGeometry({0, 0, 800, 453}, minimum, {0, 0, 200, 100}, frame).size(), minimum);
}

TEST_F(CurrentLoop, OpeningReadsKpAndKiIntoTheBoxesAndTheImage) {
  w->runOpening();
  EXPECT_EQ(box(0)->text(), "1500");
  EXPECT_EQ(box(1)->text(), "40");
  EXPECT_EQ(app.image[kEntryCurrentKp], 1500);
  EXPECT_EQ(app.image[kEntryCurrentKi], 40);
  EXPECT_EQ(w->lastKp(), 1500);
  EXPECT_EQ(w->lastKi(), 40);
  // Kp, Ki, then the fault history that a Test's trip is found against.
  EXPECT_EQ(rig.requests(), (std::vector<Request>{{3, 0, 1}, {3, 1, 1}, {3, 16, 10}}));
  // Each gain read: 7 × 10 / 38 + 30 = 31 ms before the reply and again after it, with the
  // link's own 1 ms after each of the 8 request bytes and 7 / 38 + 50 ms after the reply's
  // bytes. The history read, paced as the Error Log's: 25 × 10 / 38 + 50 = 56 ms before its
  // reply, the link's 8 + 50 ms, nothing after it.
  EXPECT_EQ(rig.clock.totalDelayed(), 2 * (8 + 31 + 50 + 31) + (8 + 56 + 50));
  EXPECT_TRUE(app.DriveIdle());
  EXPECT_TRUE(app.OpenWindowMarks[kMarkCurrentLoop]);
  // The command does not consult ToolWindowOpen and the window does not raise it.
  EXPECT_FALSE(app.ToolWindowOpen);
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(CurrentLoop, OpeningReadsAnUnsignedWord) {
  rig.drive.setReg(reg::kCurrentKp, 65535);
  w->runOpening();
  EXPECT_EQ(box(0)->text(), "65535");
}

TEST_F(CurrentLoop, SilentDriveAtOpeningSkipsTheRestAndStaysOpen) {
  rig.drive.faults().silent = true;
  w->runOpening();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, kCommFailureText);
  EXPECT_EQ(dialogs.messages[0].title, kCommFailureTitle);
  EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::Error);
  EXPECT_EQ(rig.count(3, 0), 12);
  EXPECT_EQ(rig.count(3, 1), 0);
  EXPECT_EQ(rig.count(3, 16), 0);
  EXPECT_EQ(box(0)->text(), "");
  EXPECT_EQ(box(1)->text(), "");
  EXPECT_FALSE(w->isClosed());
  EXPECT_TRUE(app.DriveIdle());
}

// The message's detail line names the exchange that failed and why.
TEST_F(CurrentLoop, TheFailureMessageSaysWhichReadFailedAndWhy) {
  struct Case {
    std::function<void(sim::Faults&)> set;
    const char* detail;
  } cases[] = {
      {[](sim::Faults& f) { f.silent = true; },
       "Reading register 0 (0x0): no reply after 12 attempts."},
      {[](sim::Faults& f) { f.refuseWith = 2; },
       "The drive refused register 0 (0x0): illegal data address (exception 2)."},
  };
  for (const Case& c : cases) {
    w = std::make_unique<CurrentLoopWindow>(app, dialogs);
    c.set(rig.drive.faults());
    dialogs.messages.clear();
    w->runOpening();
    rig.drive.faults() = {};
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, kCommFailureText);
    EXPECT_EQ(dialogs.messages[0].detail.toStdString(), c.detail);
  }
}

TEST_F(CurrentLoop, DriveSilentAfterKpLeavesKiEmpty) {
  rig.drive.faults().stopAfterRequests = 1;
  w->runOpening();
  EXPECT_EQ(box(0)->text(), "1500");
  EXPECT_EQ(box(1)->text(), "");
  EXPECT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(rig.count(3, 16), 0);
  EXPECT_TRUE(app.DriveIdle());
}

TEST_F(CurrentLoop, UnansweredFaultHistoryAtOpeningIsReportedOnce) {
  rig.drive.faults().stopAfterRequests = 2;
  w->runOpening();
  EXPECT_EQ(box(1)->text(), "40");
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, kCommFailureText);
  EXPECT_EQ(rig.count(3, 16), 5);  // the history's own five attempts
  EXPECT_FALSE(w->isClosed());
  EXPECT_TRUE(app.DriveIdle());
}

struct BadInput {
  const char *kp, *ki, *current;
  int box;
  const char* message;
  const char* replacement;
};

TEST_F(CurrentLoop, RefusedInputWritesNothingAndPutsTheFocusBack) {
  w->runOpening();
  const BadInput cases[] = {
      {"0", "40", "0.5", 0, "Kp value should be 1-65535", "1"},
      {"abc", "40", "0.5", 0, "Kp value should be 1-65535", "1"},
      {"70000", "40", "0.5", 0, "Kp value should be 1-65535", "65535"},
      {"1500", "-1", "0.5", 1, "Ki value should be 1-32767", "1"},
      {"1500", "40", "5.1", 2, "Test current value should be 1-5 A", "5"},
      {"1500", "40", "0", 2, "Test current value should be 1-5 A", "0.5"},
  };
  for (const BadInput& c : cases) {
    SCOPED_TRACE(std::string(c.kp) + "/" + c.ki + "/" + c.current);
    dialogs.messages.clear();
    const size_t before = rig.requests().size();
    type(c.kp, c.ki, c.current);
    test();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, c.message);
    EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::Error);
    EXPECT_EQ(box(c.box)->text(), c.replacement);
    EXPECT_EQ(w->focusWidget(), box(c.box));
    EXPECT_TRUE(requestsSince(before).empty());
    EXPECT_TRUE(child<QPushButton>("cmdTest")->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  }
}

TEST_F(CurrentLoop, BoxThatLosesTheFocusToAnotherControlIsChecked) {
  w->runOpening();
  box(0)->setText("abc");
  QFocusEvent toAnotherWindow(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
  QApplication::sendEvent(box(0), &toAnotherWindow);
  EXPECT_TRUE(dialogs.messages.empty());
  QFocusEvent tab(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(box(0), &tab);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].title, "Invalid Kp Value");
  EXPECT_EQ(box(0)->text(), "1");
  EXPECT_EQ(rig.requests().size(), 3u);  // the opening's reads only
}

struct GoodInput {
  const char *kp, *ki, *current;
  int kpWord, kiWord, currentWord;
};

TEST_F(CurrentLoop, AcceptedValuesAreWrittenAndTheStepStarted) {
  w->runOpening();
  const GoodInput cases[] = {
      {"1200", "0", "0.5", 1200, 0, 512},
      {"65535", "32767", "5", 65535, 32767, 5120},
      {"900", "25", "1", 900, 25, 1024},
  };
  for (const GoodInput& c : cases) {
    SCOPED_TRACE(std::string(c.kp) + "/" + c.ki + "/" + c.current);
    const size_t before = rig.requests().size();
    type(c.kp, c.ki, c.current);
    test();
    EXPECT_TRUE(dialogs.messages.empty());
    // The Test's sequence, then the fault history once it has ended.
    const std::vector<Request> expected{{6, 0, c.kpWord}, {6, 1, c.kiWord}, {6, 4, c.currentWord},
                                        {6, 2, 1},        {3, 256, 50},     {3, 306, 50},
                                        {3, 356, 50},     {3, 406, 50},     {3, 16, 10}};
    EXPECT_EQ(requestsSince(before), expected);
    EXPECT_EQ(app.image[kEntryCurrentKp], c.kpWord);
    EXPECT_EQ(app.image[kEntryCurrentKi], c.kiWord);
  }
}

TEST_F(CurrentLoop, TestWaitsAsTheDriveNeedsAndShowsTheWholeResponse) {
  w->runOpening();
  type("1500", "40", "1");
  const int64_t before = rig.clock.totalDelayed();
  test();
  // Kp and Ki: 52 ms before each reply and after it; the test current 50 before, 52 after;
  // the start 52 before; each block of 105 bytes 77 before; the fault history of 25 bytes 56
  // before. The link adds 8 ms for the request's bytes and L / 38 + 50 ms after each reply's
  // bytes (50 for a write and the history, 52 for a block).
  const int window = 2 * (52 + 52) + (50 + 52) + 52 + 4 * 77 + 56;
  const int link = 9 * 8 + 4 * 50 + 4 * 52 + 50;
  EXPECT_EQ(rig.clock.totalDelayed() - before, window + link);

  const auto& buffer = rig.drive.buffer();
  for (int k = 0; k < kStepSamples; ++k) ASSERT_FLOAT_EQ(w->response()[k], buffer[k] / 1024.0f);
  EXPECT_GT(w->response()[150], 0.8f);  // the simulated loop reaches its test current
  EXPECT_EQ(w->zoom().level(), 0);
  EXPECT_EQ(w->zoom().current(), (StepView{0, 199, 3, -6}));
  EXPECT_EQ(w->lastTestCurrent(), 1);
  EXPECT_TRUE(child<QTimer>("DataSource")->isActive());
  EXPECT_TRUE(child<QPushButton>("cmdTest")->isEnabled());
  EXPECT_TRUE(app.DriveIdle());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(CurrentLoop, TestButtonIsDisabledWithTheHourglassWhileTheTestRuns) {
  w->runOpening();
  bool seen = false;
  when([&] { return rig.count(6, 0) > 0; },
       [&] {
         seen = true;
         EXPECT_FALSE(child<QPushButton>("cmdTest")->isEnabled());
         ASSERT_NE(QApplication::overrideCursor(), nullptr);
         EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
         EXPECT_FALSE(app.DriveIdle());
         // A second Test cannot start inside the first.
         w->onTestClicked();
       });
  test();
  EXPECT_TRUE(seen);
  EXPECT_EQ(rig.count(6, 2), 1);
}

TEST_F(CurrentLoop, WordAbove32767IsANegativeSample) {
  w->runOpening();
  // Once the step has run, sample 5 is made a word of 65535 before the blocks are read.
  when([&] { return rig.count(6, 2) > 0; }, [&] { rig.drive.setReg(256 + 5, 65535); });
  test();
  EXPECT_FLOAT_EQ(w->response()[5], -1.0f / 1024);
}

TEST_F(CurrentLoop, DriveSilentAtTheFirstWriteEndsTheTestThere) {
  w->runOpening();
  rig.drive.faults().silent = true;
  const size_t before = rig.requests().size();
  test();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, kCommFailureText);
  const auto sent = requestsSince(before);
  EXPECT_EQ(sent.size(), 12u);
  for (const Request& r : sent) EXPECT_EQ(r, (Request{6, 0, 1500}));
  EXPECT_FALSE(child<QTimer>("DataSource")->isActive());
  EXPECT_TRUE(child<QPushButton>("cmdTest")->isEnabled());
  EXPECT_TRUE(app.DriveIdle());
}

// The drive goes away after the four writes and the first block: silent, or its adapter pulled.
struct GoneMidRead {
  const char* name;
  std::function<void(test::DriveRig&)> inject;
};

TEST_F(CurrentLoop, DriveGoneMidReadStopsTheTestWithOneMessage) {
  const GoneMidRead cases[] = {
      {"silent", [](test::DriveRig& r) { r.drive.faults().stopAfterRequests = 5; }},
      {"adapter pulled", [](test::DriveRig& r) { r.port.unplugAfterRequests(5); }},
  };
  w->runOpening();
  test();  // a first response, so the timer runs when the drive goes
  for (const GoneMidRead& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(rig.port.isOpen());
    ASSERT_TRUE(child<QTimer>("DataSource")->isActive());
    dialogs.messages.clear();
    bool timerStopped = false;
    dialogs.onMessage = [&](const Message&) {
      timerStopped = !child<QTimer>("DataSource")->isActive();
    };
    const size_t before = rig.requests().size();
    c.inject(rig);
    test();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, kCommFailureText);
    EXPECT_TRUE(timerStopped);
    // Neither the last two blocks nor the fault history are asked of a drive that has gone.
    for (const Request& r : requestsSince(before))
      EXPECT_TRUE(r.address <= 306) << r.function << " " << r.address;
    for (int k = 0; k < 50; ++k) ASSERT_FLOAT_EQ(w->response()[k], rig.drive.buffer()[k] / 1024.0f);
    for (int k = 50; k < kStepSamples; ++k) ASSERT_EQ(w->response()[k], 0) << k;
    // The Test still ends as usual: the timer draws the response with its zeros.
    EXPECT_TRUE(child<QTimer>("DataSource")->isActive());
    EXPECT_TRUE(child<QPushButton>("cmdTest")->isEnabled());
    EXPECT_TRUE(app.DriveIdle());
    EXPECT_EQ(w->zoom().level(), 0);
    // The drive is back for the next case.
    rig.drive.faults() = {};
    rig.port.replug();
    if (!rig.port.isOpen()) rig.port.open("/dev/ttyKD0", 38400, nullptr);
  }
}

TEST_F(CurrentLoop, BlocksAnsweredBadlyAreEachTriedAndReported) {
  w->runOpening();
  // Once the step runs, every read reply carries a wrong byte count.
  when([&] { return rig.count(6, 2) > 0; }, [&] { rig.drive.faults().wrongByteCount = true; });
  test();
  // One message for each block; the fault history, spoiled as well, adds none.
  ASSERT_EQ(dialogs.messages.size(), 4u);
  for (const Message& m : dialogs.messages) EXPECT_EQ(m.text, kCommFailureText);
  for (int start : {256, 306, 356, 406}) EXPECT_EQ(rig.count(3, start), 12) << start;
  EXPECT_EQ(rig.count(3, 16), 1 + 5);
  for (int k = 0; k < kStepSamples; ++k) ASSERT_EQ(w->response()[k], 0) << k;
  EXPECT_TRUE(child<QTimer>("DataSource")->isActive());
  EXPECT_TRUE(app.DriveIdle());
}

TEST_F(CurrentLoop, OneBadBlockIsReportedAndTheBlocksAfterItAreRead) {
  w->runOpening();
  // The drive answers as a request arrives: from the wait after the first block's request to
  // the wait after the second block's twelfth, its read replies carry a wrong byte count.
  std::function<void()> watch = [&] {
    rig.drive.faults().wrongByteCount = rig.count(3, 256) > 0 && rig.count(3, 306) < 12;
    if (rig.count(3, 356) == 0) rig.clock.after(1, watch);
  };
  rig.clock.after(1, watch);
  test();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, kCommFailureText);
  EXPECT_EQ(rig.count(3, 306), 12);
  EXPECT_EQ(rig.count(3, 356), 1);
  EXPECT_EQ(rig.count(3, 406), 1);
  EXPECT_EQ(rig.count(3, 16), 2);
  const auto& buffer = rig.drive.buffer();
  for (int k = 0; k < kStepSamples; ++k) {
    const float expected = k >= 50 && k < 100 ? 0.0f : buffer[k] / 1024.0f;
    ASSERT_FLOAT_EQ(w->response()[k], expected) << k;
  }
  EXPECT_TRUE(child<QTimer>("DataSource")->isActive());
  EXPECT_TRUE(app.DriveIdle());
}

TEST_F(CurrentLoop, TickDrawsTheViewAndItsReadouts) {
  w->runOpening();
  type("1500", "40", "1");
  test();
  EXPECT_EQ(w->lineWidth(), 1);
  w->onRedrawTick();
  EXPECT_EQ(w->lineWidth(), 2);
  EXPECT_EQ(child<QLabel>("Label3(2)")->text(), "6.00");
  EXPECT_EQ(child<QLabel>("Label3(3)")->text(), "199");
  const QImage& image = w->plot()->image();
  ASSERT_EQ(image.size(), w->plot()->drawingSize());
  const StepView view = w->zoom().current();
  auto pixelAt = [&](double x, double y) {
    const QPointF p = stepToPixels(view, image.size(), {x, y});
    return image.pixelColor(int(p.x()), int(p.y()));
  };
  EXPECT_EQ(pixelAt(100, 0), kZeroLineColour);
  EXPECT_EQ(pixelAt(100, 1), kTestCurrentLineColour);
  EXPECT_EQ(pixelAt(110, 2.3), kStepScreenColour);
}

TEST_F(CurrentLoop, TickRepaintsOnlyAFrameThatChanged) {
  w->runOpening();
  type("1500", "40", "1");
  test();
  w->onRedrawTick();
  w->onRedrawTick();
  // A mark in the corner of the kept image stays while nothing the frame is drawn from changes.
  w->plot()->canvas().setPixelColor(1, 1, Qt::yellow);
  w->onRedrawTick();
  EXPECT_EQ(w->plot()->image().pixelColor(1, 1), QColor(Qt::yellow));
  // A run ticked in the history (by the list or another window) is a change of the frame.
  ASSERT_TRUE(app.tuningHistory.setTicked(1, true));
  w->onRedrawTick();
  EXPECT_NE(w->plot()->image().pixelColor(1, 1), QColor(Qt::yellow));
}

TEST_F(CurrentLoop, DragZoomsRightClickReturnsAndABusyDriveIgnoresTheMouse) {
  w->runOpening();
  type("1500", "40", "1");
  test();
  drag({40, 2}, {120, -0.5});
  EXPECT_EQ(w->zoom().level(), 1);
  EXPECT_EQ(w->zoom().current(), (StepView{40, 80, 2, -2.5f}));
  w->onRedrawTick();
  EXPECT_EQ(child<QLabel>("Label3(2)")->text(), "2.50");
  EXPECT_EQ(child<QLabel>("Label3(3)")->text(), "80");
  drag({50, 1.5}, {60, 1});
  EXPECT_EQ(w->zoom().level(), 2);

  app.DriveIdle() = false;
  drag({51, 1.4}, {55, 1.2});
  mouse(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, {52, 1.3});
  EXPECT_EQ(w->zoom().level(), 2);
  app.DriveIdle() = true;

  mouse(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, {52, 1.3});
  EXPECT_EQ(w->zoom().level(), 0);
  // A click without movement at the whole response changes nothing.
  drag({52, 1.3}, {52, 1.3});
  EXPECT_EQ(w->zoom().level(), 0);
}

TEST_F(CurrentLoop, LaterTestReturnsToTheWholeResponse) {
  w->runOpening();
  type("1500", "40", "1");
  test();
  drag({40, 2}, {120, -0.5});
  ASSERT_EQ(w->zoom().level(), 1);
  type("1500", "40", "2");
  test();
  EXPECT_EQ(w->zoom().level(), 0);
  EXPECT_EQ(w->zoom().current(), (StepView{0, 199, 6, -12}));
  EXPECT_TRUE(child<QTimer>("DataSource")->isActive());
}

TEST_F(CurrentLoop, ClosingEndsTheStepTestModeAndClearsTheMarks) {
  w->runOpening();
  test();
  ASSERT_TRUE(rig.drive.stepTestMode());
  app.ToolWindowOpen = true;
  const int64_t before = rig.clock.totalDelayed();
  w->close();
  EXPECT_TRUE(w->isClosed());
  EXPECT_EQ(rig.writes().back(), std::make_pair(2, 0));
  EXPECT_FALSE(rig.drive.stepTestMode());
  // 8 / 38 + 50 ms before the reply, the link's 8 ms for the request and 50 ms after the
  // reply's bytes, nothing after that.
  EXPECT_EQ(rig.clock.totalDelayed() - before, 8 + 50 + 50);
  EXPECT_FALSE(app.OpenWindowMarks[kMarkCurrentLoop]);
  EXPECT_FALSE(app.ToolWindowOpen);
  EXPECT_FALSE(child<QTimer>("DataSource")->isActive());
  EXPECT_TRUE(app.DriveIdle());
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(CurrentLoop, SilentDriveAtClosingStillCloses) {
  w->runOpening();
  rig.drive.faults().silent = true;
  w->close();
  EXPECT_TRUE(w->isClosed());
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, kCommFailureText);
  EXPECT_EQ(rig.count(6, 2), 12);
  EXPECT_FALSE(app.OpenWindowMarks[kMarkCurrentLoop]);
  EXPECT_TRUE(app.DriveIdle());
}

TEST_F(CurrentLoop, CloseDuringATestWaitsUntilTheTestHasEnded) {
  w->runOpening();
  when([&] { return rig.count(6, 4) > 0; }, [&] { w->close(); });
  test();
  EXPECT_FALSE(w->isClosed());
  EXPECT_EQ(rig.count(3, 406), 1);  // the Test ran to its end
  EXPECT_EQ(rig.count(6, 2), 1);    // and no closing write cut into it
  w->close();
  EXPECT_TRUE(w->isClosed());
  EXPECT_EQ(rig.writes().back(), std::make_pair(2, 0));
}

TEST_F(CurrentLoop, FiguresOfTheResponseUnderThePlot) {
  w->runOpening();
  QLabel* line = child<QLabel>("stepFigures");
  EXPECT_EQ(line->text(), "");
  type("1500", "40", "1");
  test();
  const auto figures = stepFigures(w->response());
  ASSERT_TRUE(figures.has_value());
  EXPECT_EQ(line->text(), stepFiguresLine(figures, kDefaultStepSamplePeriodMs));
  EXPECT_TRUE(line->text().startsWith("Rise 10-90 %: ")) << line->text().toStdString();
  w->setSamplePeriodMs(0.1);
  test();
  EXPECT_EQ(line->text(), stepFiguresLine(stepFigures(w->response()), 0.1));
}

TEST_F(CurrentLoop, KeptResponseStaysAsAFaintReferenceUnderLaterTests) {
  w->runOpening();
  EXPECT_EQ(w->historyList()->topLevelItemCount(), 0);
  type("300", "40", "1");
  test();
  const StepResponse first = w->response();
  ASSERT_EQ(w->historyList()->topLevelItemCount(), 1);
  tick(1);
  ASSERT_EQ(w->keptRuns().size(), 1u);
  EXPECT_TRUE(
      std::equal(first.begin(), first.end(), w->keptRuns()[0]->currentLoop()->responseA.begin()));
  type("3000", "40", "1");
  test();
  EXPECT_NE(w->response(), first);
  ASSERT_EQ(w->keptRuns().size(), 1u);
  EXPECT_EQ(w->keptRuns()[0]->number, 1);
  w->onRedrawTick();
  const QImage& image = w->plot()->image();
  int faint = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) faint += image.pixelColor(x, y) == kStepReferenceColour;
  EXPECT_GT(faint, 100);
  // Each curve keeps the gains it was recorded with, for the legend.
  EXPECT_EQ(w->keptRuns()[0]->gain("Kp"), 300);
  EXPECT_EQ(w->keptRuns()[0]->gain("Ki"), 40);
  EXPECT_EQ(w->responseGains(), (CurrentLoopValues{3000, 40, 1}));
  tick(1, false);
  EXPECT_TRUE(w->keptRuns().empty());
}

TEST_F(CurrentLoop, DragRectangleIsDottedInItsDarkOliveOnTheLightScreen) {
  w->runOpening();
  type("1500", "40", "1");
  test();
  w->onRedrawTick();
  mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {40, 2.3});
  mouse(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, {120, -0.7});
  ASSERT_TRUE(w->zoom().dragging());
  const QImage shown = w->plot()->grab().toImage();
  const QSize size = w->plot()->drawingSize();
  const QPointF b(PlotSurface::kBezel, PlotSurface::kBezel);
  const QPointF from = stepToPixels(w->zoom().current(), size, {40, 2.3}) + b;
  const QPointF to = stepToPixels(w->zoom().current(), size, {120, -0.7}) + b;
  // Along the top edge, between grid lines and away from the curves: dots of the rectangle's colour
  // with gaps between.
  int dots = 0, gaps = 0;
  for (int x = int(from.x()) + 4; x < int(to.x()) - 4; ++x) {
    const QColor c = shown.pixelColor(x, int(from.y()));
    dots += c == kDragRectangleColour;
    gaps += c == kStepScreenColour;
  }
  EXPECT_GT(dots, 10);
  EXPECT_GT(gaps, 10);
  mouse(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, {120, -0.7});
  EXPECT_EQ(w->zoom().level(), 1);
}

TEST_F(CurrentLoop, TheTestCurrentBoxShowsItsUnitWithoutMovingAControl) {
  test::expectUnitBesideBox(w.get(), box(2), child<QLabel>("testCurrentUnit"), "A");
  // Box and unit together take the room of the other two boxes, in their column, so the
  // buttons below and the plot beside keep their places.
  const QRect ki = test::rectIn(w.get(), box(1));
  const QRect pair = test::rectIn(w.get(), box(2)->parentWidget());
  EXPECT_EQ(pair.size(), ki.size());
  EXPECT_EQ(pair.left(), ki.left());
  EXPECT_EQ(test::rectIn(w.get(), box(2)).left(), ki.left());
  EXPECT_EQ(test::rectIn(w.get(), box(2)).height(), ki.height());
  EXPECT_GE(box(2)->width(), box(2)->fontMetrics().horizontalAdvance("0.000"));
  // Kp and Ki are drive counts without a physical unit.
  EXPECT_EQ(box(0)->parentWidget(), w.get());
  EXPECT_EQ(box(1)->parentWidget(), w.get());
}

TEST_F(CurrentLoop, ATripDuringATestIsShownInRedAndToldToTheMainWindow) {
  std::vector<QString> notices;
  w->setTripNotice([&](const QString& text) { notices.push_back(text); });
  w->runOpening();
  QLabel* line = child<QLabel>("stepFigures");
  const QColor usual = line->palette().color(QPalette::WindowText);
  rig.drive.setReg(kPeakCurrentLimit, 100);  // 1 A
  type("1500", "40", "5");
  const size_t before = rig.requests().size();
  test();
  ASSERT_EQ(rig.drive.errorHistory()[0], sim::kOverCurrentFault);
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_EQ(requestsSince(before).back(), (Request{3, 16, 10}));
  EXPECT_EQ(w->lastTrip(), std::optional<uint16_t>(sim::kOverCurrentFault));
  // The bridge cut the current, so the response has no step, and the line says why.
  EXPECT_EQ(line->text(), "No step: the drive tripped (Over Current)");
  EXPECT_EQ(line->palette().color(QPalette::WindowText), kTripRed);
  EXPECT_EQ(notices, std::vector<QString>{"Drive tripped: Over Current"});

  // Within the limit the next Test trips nothing, and the line is back in its usual colour.
  rig.drive.setReg(kPeakCurrentLimit, 0);
  type("1500", "40", "1");
  test();
  EXPECT_EQ(w->lastTrip(), std::nullopt);
  EXPECT_TRUE(line->text().startsWith("Rise 10-90 %: ")) << line->text().toStdString();
  EXPECT_EQ(line->palette().color(QPalette::WindowText), usual);
  EXPECT_EQ(notices.size(), 1u);
}

TEST_F(CurrentLoop, AFaultHistoryUnreadAfterATestIsReportedAndItsTripFoundNextTime) {
  w->runOpening();
  rig.drive.setReg(kPeakCurrentLimit, 100);
  type("1500", "40", "5");
  // The drive answers as a request arrives: from the last block on, its read replies are spoiled.
  when([&] { return rig.count(3, 406) > 0; }, [&] { rig.drive.faults().wrongByteCount = true; });
  test();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, kCommFailureText);
  EXPECT_EQ(rig.count(3, 16), 1 + 5);
  EXPECT_EQ(w->lastTrip(), std::nullopt);
  EXPECT_EQ(child<QLabel>("stepFigures")->text(), "No step in the response");
  // The response was read whole and is drawn on.
  EXPECT_TRUE(child<QTimer>("DataSource")->isActive());
  EXPECT_TRUE(app.DriveIdle());

  rig.drive.faults() = {};
  rig.drive.setReg(kPeakCurrentLimit, 0);
  type("1500", "40", "1");
  test();
  EXPECT_EQ(dialogs.messages.size(), 1u);
  // Against the history of the opening, the over-current of the Test before is new.
  EXPECT_EQ(w->lastTrip(), std::optional<uint16_t>(sim::kOverCurrentFault));
  EXPECT_TRUE(
      child<QLabel>("stepFigures")->text().startsWith("Drive tripped: Over Current   Rise"));
}

TEST_F(CurrentLoop, TheResponseIsSavedAsCsvInAmperesAndMilliseconds) {
  w->runOpening();
  EXPECT_FALSE(w->plotExport()->saveSamplesCsv());  // nothing recorded yet
  type("1500", "40", "1");
  test();
  QTemporaryDir folder;
  dialogs.saveNames = {folder.filePath("step.csv")};
  ASSERT_TRUE(w->plotExport()->saveSamplesCsv());
  QFile file(folder.filePath("step.csv"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 1 + kStepSamples);
  EXPECT_EQ(lines[0].trimmed(), "Time (ms),Current (A)");
  // The last sample of the settled response: near the test current, 199 periods in.
  const QStringList last = lines.back().trimmed().split(',');
  ASSERT_EQ(last.size(), 2);
  EXPECT_DOUBLE_EQ(last[0].toDouble(), 199 * kDefaultStepSamplePeriodMs);
  EXPECT_NEAR(last[1].toDouble(), w->response()[kStepSamples - 1], 1e-4);
  EXPECT_NEAR(last[1].toDouble(), 1.0, 0.1);
}

TEST_F(CurrentLoop, ExtraControlsSitBelowThePlotAndCoverNothing) {
  w->runOpening();
  const QRect plotBefore = w->plot()->geometry();
  const QSize windowBefore = w->size();
  test();
  QApplication::processEvents();
  // The figures' line does not make room for itself by moving the plot.
  EXPECT_EQ(w->size(), windowBefore);
  EXPECT_EQ(w->plot()->geometry(), plotBefore);
  QWidget* below[] = {child<QLabel>("stepFigures"), child<QLabel>("markerReadout")};
  QWidget* beside[] = {child<QPushButton>("sweepButton"), child<QPushButton>("exportButton"),
                       w->historyList(), child<QLabel>("sweepStatus"),
                       child<QPushButton>("useSweepGains")};
  QWidget* named[] = {box(0), box(1), box(2), child<QPushButton>("cmdTest"), w->plot()};
  // Where each lies in the window, whatever holds it.
  const auto inWindow = [this](QWidget* c) {
    return QRect(c->mapTo(w.get(), QPoint(0, 0)), c->size());
  };
  for (QWidget* e : below)
    EXPECT_GE(inWindow(e).top(), inWindow(w->plot()).bottom()) << e->objectName().toStdString();
  std::vector<QWidget*> extras(std::begin(below), std::end(below));
  extras.insert(extras.end(), std::begin(beside), std::end(beside));
  for (QWidget* e : extras) {
    EXPECT_TRUE(e->isVisible()) << e->objectName().toStdString();
    for (QWidget* s : named)
      EXPECT_FALSE(inWindow(e).intersects(inWindow(s)))
          << e->objectName().toStdString() << " " << s->objectName().toStdString();
  }
}

}  // namespace
}  // namespace kestrune
