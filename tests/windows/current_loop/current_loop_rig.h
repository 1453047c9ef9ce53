#pragma once
// The Current Loop window on its bench: the simulated drive on the virtual clock with Kp 1500
// and Ki 40, scripted dialogs, the history of the drive the connection reached, and helpers
// that type, click and use the mouse on the plot as the engineer does.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <functional>
#include <memory>
#include <vector>

#include "link/registers.h"
#include "tests/support/drive_rig.h"
#include "tests/support/fake_dialogs.h"
#include "windows/current_loop/current_loop_painter.h"
#include "windows/current_loop/current_loop_window.h"

namespace kestrune::test {

// The drive's peak current limit, in 1/100 A: a step that passes it trips the drive with an
// over-current, which the drive adds to its fault history.
constexpr int kPeakCurrentLimit = 0xF5;
const QColor kTripRed{200, 0, 0};

class CurrentLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    app.link.state().DriveAddress = 1;
    app.link.state().BaudFactor = 38;
    rig.drive.setReg(reg::kCurrentKp, 1500);
    rig.drive.setReg(reg::kCurrentKi, 40);
    // As the connection leaves it: the history of the drive it reached.
    app.tuningHistory.open({0x4B44, 0x0440});
    w = std::make_unique<CurrentLoopWindow>(app, dialogs);
    w->show();
  }
  template <class T>
  T* child(const QString& name) {
    T* c = w->findChild<T*>(name);
    EXPECT_NE(c, nullptr) << name.toStdString();
    return c;
  }
  QLineEdit* box(int i) { return child<QLineEdit>(QString("Text1(%1)").arg(i)); }
  void type(const QString& kp, const QString& ki, const QString& current) {
    box(0)->setText(kp);
    box(1)->setText(ki);
    box(2)->setText(current);
  }
  void test() { child<QPushButton>("cmdTest")->click(); }
  // Ticks (or unticks) the history's row of run `run`, as the engineer's click does.
  void tick(int run, bool ticked = true) {
    QTreeWidgetItem* row = w->historyList()->rowOf(run);
    ASSERT_NE(row, nullptr) << run;
    row->setCheckState(HistoryList::Time, ticked ? Qt::Checked : Qt::Unchecked);
  }
  // Runs `action` during the first wait after `condition` holds.
  void when(std::function<bool()> condition, std::function<void()> action) {
    rig.clock.when(std::move(condition), std::move(action));
  }
  std::vector<Request> requestsSince(size_t first) const {
    const auto all = rig.requests();
    return {all.begin() + std::min(first, all.size()), all.end()};
  }
  // A mouse event on Picture1 at a point of the plot's coordinates.
  void mouse(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, PlotPoint at,
             Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    PlotSurface* plot = w->plot();
    const QPointF px = stepToPixels(w->zoom().current(), plot->drawingSize(), at) +
                       QPointF(PlotSurface::kBezel, PlotSurface::kBezel);
    QMouseEvent e(type, px, plot->mapToGlobal(px), button, held, modifiers);
    QApplication::sendEvent(plot, &e);
  }
  // A left click without movement: with Ctrl a marker (Ctrl+Shift: B), plain a step back.
  void click(PlotPoint at, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
    mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, at, modifiers);
    mouse(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, at, modifiers);
  }
  void drag(PlotPoint from, PlotPoint to) {
    mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, from);
    mouse(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, to);
    mouse(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, to);
  }

  DriveRig rig;
  AppState app{rig.port, rig.clock};
  FakeDialogs dialogs;
  std::unique_ptr<CurrentLoopWindow> w;
};

}  // namespace kestrune::test
