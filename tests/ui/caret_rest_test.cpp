// The caret's rest: after the quiet time every caret stays lit, and the engineer's next key,
// click or change of focus gives back the platform's blink.
#include "ui/caret_rest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <functional>
#include <memory>

namespace kestrune {
namespace {

// The flash time belongs to the whole application, so one CaretRest acts on every text box at
// once.
int flashTime() {
  return QApplication::cursorFlashTime();
}

// The platform's blink for the test, whatever the offscreen platform says.
class CaretRestTest : public ::testing::Test {
 protected:
  // A flash time of 0 means no blink and would leave nothing to rest, so the tests start from 1000
  // ms and the old value is put back afterwards.
  void SetUp() override {
    platform_ = flashTime();
    QApplication::setCursorFlashTime(1000);
  }
  void TearDown() override { QApplication::setCursorFlashTime(platform_); }
  int platform_ = 0;
};

TEST_F(CaretRestTest, WaitsTheQuietTimeThenLeavesEveryCaretLit) {
  CaretRest rest(10000);
  EXPECT_TRUE(rest.quietTimer().isActive());
  EXPECT_TRUE(rest.quietTimer().isSingleShot());
  EXPECT_EQ(rest.quietTimer().interval(), 10000);
  EXPECT_FALSE(rest.resting());
  EXPECT_EQ(flashTime(), 1000);

  // Called directly, so the test need not wait out the ten seconds; a flash time of 0 then keeps
  // the caret lit.
  rest.rest();

  EXPECT_TRUE(rest.resting());
  EXPECT_EQ(flashTime(), 0);
}

TEST_F(CaretRestTest, TheEngineersNextInputBringsTheBlinkBack) {
  QLineEdit box;
  box.show();
  const struct {
    const char* what;
    std::function<void()> send;
  } inputs[] = {
      {"a key",
       [&] {
         QKeyEvent key(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, "1");
         QApplication::sendEvent(&box, &key);
       }},
      {"a click",
       [&] {
         QMouseEvent click(QEvent::MouseButtonPress, QPointF(2, 2), box.mapToGlobal(QPointF(2, 2)),
                           Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
         QApplication::sendEvent(&box, &click);
       }},
      {"the focus",
       [&] {
         QFocusEvent focus(QEvent::FocusIn, Qt::TabFocusReason);
         QApplication::sendEvent(&box, &focus);
       }},
  };
  // Each input gets a new CaretRest, which is given no widget and still has to notice events sent
  // to the box. sendEvent delivers before it returns, so the checks can follow at once.
  for (const auto& input : inputs) {
    SCOPED_TRACE(input.what);
    CaretRest rest(10000);
    rest.rest();
    // Makes sure the 1000 seen below comes from the input and was not there all along.
    ASSERT_EQ(flashTime(), 0);

    input.send();

    EXPECT_FALSE(rest.resting());
    EXPECT_EQ(flashTime(), 1000);
    EXPECT_TRUE(rest.quietTimer().isActive());  // the quiet time starts again
  }
}

TEST_F(CaretRestTest, MovingThePointerLeavesTheCaretResting) {
  QLineEdit box;
  box.show();
  CaretRest rest(10000);
  rest.rest();
  QMouseEvent move(QEvent::MouseMove, QPointF(3, 3), box.mapToGlobal(QPointF(3, 3)), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&box, &move);
  EXPECT_TRUE(rest.resting());
  EXPECT_EQ(flashTime(), 0);
}

TEST_F(CaretRestTest, GoingGivesBackTheBlink) {
  {
    // The inner block destroys the object while it rests; without the restore the application's
    // carets would stay steady.
    CaretRest rest(10000);
    rest.rest();
  }
  EXPECT_EQ(flashTime(), 1000);
}

TEST_F(CaretRestTest, APlatformThatDoesNotBlinkHasNothingToRest) {
  // This has to come before the constructor, which starts no timer when it finds no blink.
  QApplication::setCursorFlashTime(0);
  CaretRest rest(10000);
  EXPECT_FALSE(rest.quietTimer().isActive());
  rest.rest();
  EXPECT_FALSE(rest.resting());
  QKeyEvent key(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, "1");
  QLineEdit box;
  // The key must not bring in a blink that the platform did not have, so 0 stays 0.
  QApplication::sendEvent(&box, &key);
  EXPECT_EQ(flashTime(), 0);
}

}  // namespace
}  // namespace kestrune
