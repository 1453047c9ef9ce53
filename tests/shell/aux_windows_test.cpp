// Process in Progress and the progress bar window.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QScreen>

#include "shell/main_window.h"
#include "shell/waiting_window.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/scripted_port.h"
#include "tests/support/virtual_clock.h"
#include "ui/progress_window.h"

namespace kestrune {
namespace {

// Exercises two small windows that run on timers, calling tick() and fill() directly so that no
// test waits for real time. The waiting window is tested alone for its dots and step count, then
// through the main window, which shows and hides it. The progress window is filled by one call,
// which also stops its timer and closes it.
TEST(WaitingWindow, DotsCountToTenThenStartAgain) {
  WaitingWindow w("Resetting Drive", 100);
  EXPECT_EQ(w.objectName(), "frmWaitingMessage");
  EXPECT_EQ(w.windowTitle(), "Resetting Drive");
  EXPECT_EQ(w.cursor().shape(), Qt::WaitCursor);
  EXPECT_FALSE(w.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  EXPECT_EQ(w.findChild<QLabel*>("lblWwait")->text(), "Plase Wait");
  EXPECT_EQ(w.timer().interval(), 500);
  EXPECT_TRUE(w.timer().isActive());
  EXPECT_EQ(w.dots(), "");
  for (int n = 1; n <= 10; ++n) {
    w.tick();
    EXPECT_EQ(w.dots(), QString(n, '.'));
  }
  // The eleventh tick clears the dots instead of adding one, so a full round is eleven ticks, or
  // 5.5 seconds at 500 ms.
  w.tick();
  EXPECT_EQ(w.dots(), "");
  w.tick();
  EXPECT_EQ(w.dots(), ".");
}

TEST(WaitingWindow, TheStepCountAppearsUnderTheDotsWithoutResizingIt) {
  WaitingWindow w("Downloading", 100);
  // Taken before the count is set, so the window must already have room for that line.
  const QSize before = w.size();
  EXPECT_EQ(w.progress(), "");
  w.setProgress(17, 44);
  EXPECT_EQ(w.progress(), "17 / 44");
  EXPECT_EQ(w.size(), before);
}

TEST(WaitingWindow, EachShowAfterAHideStartsWithoutDots) {
  test::VirtualClock clock;
  test::ScriptedPort port(clock);
  AppState state(port, clock);
  test::FakeDialogs dialogs;
  test::FakeAppSettings settings;
  MainWindow main(state, dialogs, settings, {}, QString());

  main.showWaiting("Downloading New Settings to Drive");
  WaitingWindow* first = main.waitingWindow();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->isVisible());
  // Leaves two dots behind, so the empty text after the next show proves a new start.
  first->tick();
  first->tick();
  EXPECT_EQ(first->dots(), "..");
  main.hideWaiting();
  EXPECT_FALSE(first->isVisible());
  main.hideWaiting();  // nothing open: nothing happens

  main.showWaiting("Resetting Drive");
  ASSERT_NE(main.waitingWindow(), nullptr);
  EXPECT_EQ(main.waitingWindow()->dots(), "");
  EXPECT_EQ(main.waitingWindow()->windowTitle(), "Resetting Drive");

  // Closed by hand while an exchange runs: the next show gets a fresh window.
  WaitingWindow* second = main.waitingWindow();
  second->close();
  main.showWaiting("Reading Current Drive Settings");
  // Only the address of the closed window is compared. It is not dereferenced after close().
  EXPECT_NE(main.waitingWindow(), second);
  EXPECT_TRUE(main.waitingWindow()->isVisible());
}

// The full value is 2500, so one percent is 25, rounded to the nearest: 12 / 25 = 0.48 gives 0%,
// 13 / 25 = 0.52 gives 1%.
TEST(ProgressWindow, LabelIsTheValueInPercent) {
  struct Case {
    int value;
    const char* text;
  } cases[] = {{0, "0%"}, {12, "0%"}, {13, "1%"}, {1250, "50%"}, {2487, "99%"}, {2500, "100%"}};
  for (const Case& c : cases) EXPECT_EQ(progressLabel(c.value), c.text) << c.value;
}

TEST(ProgressWindow, OneTickFillsTheBarAndCloses) {
  QWidget parent;
  auto* w = new ProgressWindow(300, 200, &parent);
  // Shown first, since a window never shown would pass the last visibility check without fill()
  // closing it.
  w->show();
  EXPECT_EQ(w->objectName(), "Form9");
  EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(w->timer().interval(), 10);
  EXPECT_TRUE(w->timer().isActive());
  EXPECT_FALSE(w->bar()->isVisible());
  w->fill();
  // The window is still read after fill() has closed it, so closing must not destroy it at once.
  EXPECT_EQ(w->bar()->maximum(), 2500);
  EXPECT_EQ(w->bar()->value(), 2500);
  EXPECT_EQ(w->label()->text(), "100%");
  EXPECT_FALSE(w->timer().isActive());
  EXPECT_FALSE(w->isVisible());
}

// The picture on the screen as the window closes, against the window drawn afresh: the bar is
// painted strip by strip as it fills, and the strips must add up to the whole bar.
class LastPicture final : public QObject {
 public:
  explicit LastPicture(ProgressWindow* w) : w_(w) { w->installEventFilter(this); }
  QImage onScreen, drawnAfresh;
  bool labelFitsItsText = false;

 private:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::Close) return false;
    onScreen =
        w_->screen()->grabWindow(w_->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    drawnAfresh = w_->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QLabel* label = w_->label();
    labelFitsItsText = label->width() >= label->fontMetrics().horizontalAdvance(label->text());
    return false;
  }
  ProgressWindow* w_;
};

TEST(ProgressWindow, TheFilledBarOnScreenIsTheWholeBarWithTheWholeLabel) {
  QWidget parent;
  auto* w = new ProgressWindow(300, 200, &parent);
  w->timer().stop();
  w->show();
  QCoreApplication::processEvents();
  LastPicture last(w);
  w->fill();
  ASSERT_FALSE(last.onScreen.isNull());
  EXPECT_EQ(last.onScreen.size(), last.drawnAfresh.size());
  EXPECT_TRUE(last.onScreen == last.drawnAfresh);
  // The text changes while no events run, so no layout can widen the label meanwhile.
  EXPECT_TRUE(last.labelFitsItsText);
}

}  // namespace
}  // namespace kestrune
