// The Position Mode window on a 1366 x 768 laptop screen at 150 % scaling (911 x 512 logical
// pixels): it opens wholly on the screen, frame included, with every control at its full size.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QScreen>

#include "tests/support/drive_rig.h"
#include "tests/support/fake_dialogs.h"
#include "windows/position_mode_window.h"

namespace kestrune {
namespace {

TEST(PositionModeOnALaptop, OpensWhollyOnTheScreen) {
  test::DriveRig rig;
  AppState app{rig.port, rig.clock};
  test::FakeDialogs dialogs;
  PositionModeWindow w(app, dialogs);
  const QRect screen = w.screen()->availableGeometry();
  ASSERT_EQ(screen.size(), QSize(911, 512)) << "the test runs on its own laptop screen";
  w.show();
  const QMargins frame(4, 2 * w.fontMetrics().height(), 4, 4);
  const QRect outer(w.pos(), w.size().grownBy(frame));
  EXPECT_TRUE(screen.contains(outer))
      << outer.x() << "," << outer.y() << " " << outer.width() << "x" << outer.height();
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
