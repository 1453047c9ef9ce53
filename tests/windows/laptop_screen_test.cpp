// The tool windows on a 1366 x 768 laptop screen at 150 % scaling, which leaves 911 x 512
// logical pixels: each opens wholly on the screen, frame included.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QScreen>
#include <memory>

#include "tests/support/drive_rig.h"
#include "tests/support/fake_dialogs.h"
#include "windows/error_log/error_log_window.h"
#include "windows/position_mode/position_mode_window.h"
#include "windows/properties/properties_window.h"

namespace kestrune {
namespace {

// Room for the window manager's title bar and rim, as the windows reckon it.
const QMargins kFrame(4, 30, 4, 4);

void expectOnScreen(QWidget& w, const QMargins& frame = kFrame) {
  const QRect screen = w.screen()->availableGeometry();
  ASSERT_EQ(screen.size(), QSize(911, 512)) << "the test runs on its own laptop screen";
  w.show();
  const QRect outer(w.pos(), w.size().grownBy(frame));
  EXPECT_TRUE(screen.contains(outer)) << w.objectName().toStdString() << " at " << outer.x() << ","
                                      << outer.y() << " " << outer.width() << "x" << outer.height();
}

TEST(LaptopScreen, PropertiesOpensWhollyOnTheScreen) {
  test::DriveRig rig;
  AppState app{rig.port, rig.clock};
  test::FakeDialogs dialogs;
  PropertiesWindow w(app, dialogs);
  expectOnScreen(w);
}

TEST(LaptopScreen, ErrorLogOpensWhollyOnTheScreen) {
  test::DriveRig rig;
  AppState app{rig.port, rig.clock};
  test::FakeDialogs dialogs;
  ErrorLogWindow w(app, dialogs);
  expectOnScreen(w);
}

TEST(LaptopScreen, PositionModeOpensWhollyOnTheScreenWithEveryControlAtFullSize) {
  test::DriveRig rig;
  AppState app{rig.port, rig.clock};
  test::FakeDialogs dialogs;
  PositionModeWindow w(app, dialogs);
  // Its title bar reckoned as two lines of its font.
  expectOnScreen(w, QMargins(4, 2 * w.fontMetrics().height(), 4, 4));
  EXPECT_GE(w.width(), w.minimumSizeHint().width());
  EXPECT_GE(w.height(), w.minimumSizeHint().height());
  for (QLineEdit* box : w.findChildren<QLineEdit*>())
    EXPECT_TRUE(w.rect().contains(QRect(box->mapTo(&w, QPoint(0, 0)), box->size())))
        << box->objectName().toStdString();
}

}  // namespace
}  // namespace kestrune

// Its own main: the offscreen platform is given the laptop's screen before the application
// starts.
int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" KESTRUNE_LAPTOP_SCREEN);
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
