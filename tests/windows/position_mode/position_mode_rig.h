#pragma once
// The Position Mode window on its bench: the simulated drive on the virtual clock at 4000 pulses
// a revolution, scripted dialogs, the history of the drive the connection reached, and helpers
// that type, click, tick and count pixels as the engineer's eye would.

#include <gtest/gtest.h>

#include <QImage>
#include <functional>
#include <memory>
#include <vector>

#include "link/registers.h"
#include "tests/support/drive_rig.h"
#include "tests/support/fake_dialogs.h"
#include "windows/position_mode/position_mode_window.h"

namespace kestrune::test {

class PositionMode : public ::testing::Test {
 protected:
  void SetUp() override {
    app.link.state().DriveAddress = 1;
    app.link.state().BaudFactor = 38;
    rig.drive.setReg(reg::kEncoderResolution, 4000);
    app.ToolWindowOpen = true;  // the main window's command sets it before opening
    // As the connection leaves it: the history of the drive it reached.
    app.tuningHistory.open({0x4B44, 0x0440});
    w = std::make_unique<PositionModeWindow>(app, dialogs);
    w->show();
  }
  template <class T>
  T* child(const QString& name) {
    T* c = w->findChild<T*>(name);
    EXPECT_NE(c, nullptr) << name.toStdString();
    return c;
  }
  QLineEdit* box(PositionBox b) { return w->box(b); }
  void type(PositionBox b, const QString& text) { box(b)->setText(text); }
  QPushButton* startStop() { return child<QPushButton>("Command1(3)"); }
  QString caption() { return startStop()->text(); }
  void click() { startStop()->click(); }
  void open() {
    w->runOpening();
    ASSERT_TRUE(dialogs.messages.empty());
    opened = rig.requests().size();
  }
  // Requests and writes since the opening ended.
  std::vector<Request> requestsSinceOpening() const {
    auto r = rig.requests();
    return {r.begin() + static_cast<long>(opened), r.end()};
  }
  std::vector<std::pair<int, int>> writesSinceOpening() const {
    std::vector<std::pair<int, int>> out;
    for (const Request& q : requestsSinceOpening())
      if (q.function == 6) out.emplace_back(q.address, q.value);
    return out;
  }
  int blockReads() const { return rig.count(3, 256); }
  // Runs `action` during the first wait after `condition` holds.
  void when(std::function<bool()> condition, std::function<void()> action) {
    rig.clock.when(std::move(condition), std::move(action));
  }
  bool wrote(int reg, int value) const {
    for (const auto& wr : rig.writes())
      if (wr == std::pair(reg, value)) return true;
    return false;
  }
  int pixelsOf(QColor colour) const {
    const QImage& img = w->view()->image();
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) n += img.pixelColor(x, y) == colour;
    return n;
  }
  // A run of several moves, so that the timer's captures fall inside it.
  void longRun() { type(PositionBox::Repeats, "5"); }
  // Ticks (or unticks) the history's row of run `run`, as the engineer's click does.
  void tick(int run, bool ticked = true) {
    QTreeWidgetItem* row = w->historyList()->rowOf(run);
    ASSERT_NE(row, nullptr) << run;
    row->setCheckState(HistoryList::Time, ticked ? Qt::Checked : Qt::Unchecked);
  }

  DriveRig rig;
  AppState app{rig.port, rig.clock};
  FakeDialogs dialogs;
  std::unique_ptr<PositionModeWindow> w;
  size_t opened = 0;
};

}  // namespace kestrune::test
