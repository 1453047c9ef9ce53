// The Error Log window against the simulated drive on the virtual clock: the table and its
// names, the lamps from the ten-register read, the blink pass of the newest entry, the erase
// commands, the close during a pass and every message path.
#include "windows/error_log/error_log_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <memory>

#include "session/messages.h"
#include "sim/sim_drive.h"
#include "sim/sim_port.h"
#include "tests/support/drive_rig.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/paint_recorder.h"
#include "tests/support/virtual_clock.h"
#include "ui/widgets.h"

namespace kestrune {
namespace {

using test::Request;

constexpr Request kHistoryRead{3, 0x10, 10};
constexpr Request kEraseAll{6, 0x10, 1};
constexpr Request kEraseCurrent{6, 0x10, 0};

class ErrorLog : public ::testing::Test {
 protected:
  void SetUp() override {
    w.reset();
    b = std::make_unique<Bench>();
    ASSERT_TRUE(b->port.open("/dev/ttyKD0", 38400, nullptr));
    b->app.link.state().DriveAddress = 1;
    b->app.link.state().BaudFactor = 38;
    b->drive.setErrorHistory({});
    b->app.ToolWindowOpen = true;  // the main window's command sets it before opening
    w = std::make_unique<ErrorLogWindow>(b->app, b->dialogs);
    w->show();
  }
  void open(const FaultHistory& history) {
    b->drive.setErrorHistory(history);
    w->runOpening();
  }
  std::vector<Request> requests() const {
    std::vector<Request> r;
    for (const auto& f : b->drive.requests()) r.push_back(test::decodeRequest(f));
    return r;
  }
  // The lamps shown red, as "entry:bit".
  std::vector<std::string> redLamps() const {
    std::vector<std::string> red;
    for (int c = 0; c < 10; ++c)
      for (int b = 0; b < 16; ++b)
        if (w->lampShape(c, b)->lamp() == Lamp::Red)
          red.push_back(std::to_string(c) + ":" + std::to_string(b));
    return red;
  }
  // Entry 0's shown lamps that are dark now, by bit.
  std::vector<int> darkLamps() const {
    std::vector<int> dark;
    for (int b = 0; b < 10; ++b)
      if (w->lampShape(0, b)->isDark()) dark.push_back(b);
    return dark;
  }
  QTimer* timer() const { return w->findChild<QTimer*>("Timer1"); }
  QPushButton* button(const char* name) {
    auto* b = w->findChild<QPushButton*>(name);
    EXPECT_NE(b, nullptr) << name;
    return b;
  }
  void expectCommFailureMessage() {
    ASSERT_EQ(b->dialogs.messages.size(), 1u);
    EXPECT_EQ(b->dialogs.messages[0].text, kCommFailureText);
    EXPECT_EQ(b->dialogs.messages[0].title, kCommFailureTitle);
    EXPECT_EQ(b->dialogs.messages[0].icon, MessageIcon::Error);
    EXPECT_EQ(b->dialogs.messages[0].buttons, MessageButtons::Ok);
  }
  // Entry 0's dark lamps halfway through each 200 ms wait of the next blink pass.
  std::vector<std::vector<int>> blinkPass() {
    // The look-out stops with the pass: it is left queued on the clock.
    auto seen = std::make_shared<std::vector<std::vector<int>>>();
    auto active = std::make_shared<bool>(true);
    auto look = std::make_shared<std::function<void()>>();
    *look = [this, seen, active, weak = std::weak_ptr(look)] {
      if (!*active) return;
      seen->push_back(darkLamps());
      if (auto again = weak.lock()) b->clock.after(200, *again);
    };
    b->clock.after(100, *look);
    w->onBlinkTick();
    *active = false;
    return *seen;
  }

  // Runs `action` during the first wait after `condition` holds.
  void when(std::function<bool()> condition, std::function<void()> action) {
    watch_ = [this, condition, action] {
      if (condition())
        action();
      else
        b->clock.after(1, watch_);
    };
    b->clock.after(1, watch_);
  }

  // A fresh drive, line and state for each case of a table.
  struct Bench {
    test::VirtualClock clock;
    sim::SimDrive drive;
    sim::SimPort port{drive, clock};
    AppState app{port, clock};
    test::FakeDialogs dialogs;
  };
  std::unique_ptr<Bench> b;
  std::unique_ptr<ErrorLogWindow> w;
  std::function<void()> watch_;
};

TEST_F(ErrorLog, TheTableItsCaptionsAndItsNames) {
  EXPECT_EQ(w->objectName(), "Form4");
  EXPECT_EQ(w->windowTitle(), "Error Log");
  const char* const kinds[] = {"Over Current",   "Over Voltage", "Low Voltage",     "Phase Error",
                               "Encoder Error",  "Limit  Error", "Following Error", "Brake   Error",
                               "Sampling Error", "EEprom  Error"};
  int previousTop = -1;
  for (int b = 0; b < 10; ++b) {
    auto* caption = w->findChild<QLabel*>(QString("kindCaption(%1)").arg(b));
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text(), kinds[b]);
    EXPECT_EQ(caption->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    // Top to bottom in bit order, each level with its row of lamps.
    const int top = caption->mapTo(w.get(), QPoint(0, 0)).y();
    EXPECT_GT(top, previousTop);
    previousTop = top;
    EXPECT_EQ(w->lampShape(0, b)->mapTo(w.get(), QPoint(0, 0)).y() / 2,
              (top + (caption->height() - w->lampShape(0, b)->height()) / 2) / 2);
  }
  auto* counter = w->findChild<QLabel*>("counterCaption");
  ASSERT_NE(counter, nullptr);
  EXPECT_EQ(counter->text(), "Error Counter:");
  for (int c = 0; c < 10; ++c) {
    auto* label = w->findChild<QLabel*>(QString("counterCaption(%1)").arg(c));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QString::number(c));
    // Under its own column of lamps.
    const QWidget* lamp = w->lampShape(c, 0);
    const int lampMiddle = lamp->mapTo(w.get(), lamp->rect().center()).x();
    const int labelMiddle = label->mapTo(w.get(), label->rect().center()).x();
    EXPECT_LE(std::abs(lampMiddle - labelMiddle), 1) << c;
  }
  for (int i = 0; i < 160; ++i)
    EXPECT_NE(w->findChild<LampShape*>(QString("Shape1(%1)").arg(i)), nullptr) << i;
  EXPECT_EQ(w->findChild<LampShape*>("Shape1(54)"), w->lampShape(3, 6));
  EXPECT_EQ(w->lampShape(0, 0)->width(), twips(255));
  // The lamps of bits 10..15 are not on the window.
  for (int c = 0; c < 10; ++c)
    for (int b = 0; b < 16; ++b) EXPECT_EQ(w->lampShape(c, b)->isVisible(), b < 10) << c << b;

  EXPECT_TRUE(button("Command1(1)")->isVisible());
  EXPECT_EQ(button("Command1(1)")->text(), "Erase All Errors");
  EXPECT_FALSE(button("Command1(0)")->isVisible());
  EXPECT_EQ(button("Command1(0)")->text(), "Erase Current Error");
  auto* timer = w->findChild<QTimer*>("Timer1");
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(timer->interval(), 200);
  EXPECT_FALSE(timer->isActive());
  EXPECT_EQ(w->pos(), twipsPoint(3000, 2000));
  EXPECT_EQ(w->minimumSize(), w->maximumSize());
  EXPECT_LE(w->x() + w->width(), 1366);
  EXPECT_LE(w->y() + w->height(), 768);
  EXPECT_TRUE(redLamps().empty());
}

TEST_F(ErrorLog, ANewestEntryOfOverCurrentAndEepromBlinksTopFirst) {
  open({0x0201});
  EXPECT_EQ(requests(), std::vector<Request>{kHistoryRead});
  EXPECT_EQ(redLamps(), (std::vector<std::string>{"0:0", "0:9"}));
  EXPECT_TRUE(w->blinking());
  // The Error Log raises ToolWindowOpen and leaves its own mark down.
  EXPECT_FALSE(b->app.OpenWindowMarks[kMarkErrorLog]);
  EXPECT_TRUE(b->app.ToolWindowOpen);
  EXPECT_TRUE(b->app.DriveIdle());

  const int64_t start = b->clock.nowMs();
  // Timer1 waits while the pass runs, so the lamps stay lit a whole interval after it.
  EXPECT_TRUE(timer()->isActive());
  bool timerDuringPass = true;
  b->clock.at(start + 300, [&] { timerDuringPass = timer()->isActive(); });
  EXPECT_EQ(blinkPass(), (std::vector<std::vector<int>>{{0}, {9}}));
  EXPECT_EQ(b->clock.nowMs() - start, 400);  // each dark for 200 ms, one after the other
  EXPECT_FALSE(timerDuringPass);
  EXPECT_TRUE(timer()->isActive());
  EXPECT_GT(timer()->remainingTime(), 100);
  EXPECT_TRUE(darkLamps().empty());
  EXPECT_EQ(redLamps(), (std::vector<std::string>{"0:0", "0:9"}));
  EXPECT_TRUE(w->blinking());
  EXPECT_EQ(requests().size(), 1u);  // blinking never talks to the drive
  EXPECT_TRUE(b->dialogs.messages.empty());
}

TEST_F(ErrorLog, TheBlinkRepaintsOnlyTheLampsThatChange) {
  open({0x0201});
  test::PaintRecorder::settle();
  test::PaintRecorder recorder;
  std::vector<QWidget*> paintedWhileDark;
  b->clock.after(100, [&] {
    test::PaintRecorder::settle();
    paintedWhileDark = recorder.widgets();
  });
  w->onBlinkTick();
  test::PaintRecorder::settle();

  // The first red lamp went dark by itself, and each red lamp repainted alone, whole.
  EXPECT_EQ(paintedWhileDark, std::vector<QWidget*>{w->lampShape(0, 0)});
  ASSERT_EQ(recorder.widgets(), (std::vector<QWidget*>{w->lampShape(0, 0), w->lampShape(0, 9)}));
  for (int bit : {0, 9}) {
    const LampShape* lamp = w->lampShape(0, bit);
    EXPECT_EQ(recorder.regionOf(lamp), QRegion(lamp->rect())) << bit;
    EXPECT_FALSE(lamp->isDark()) << bit;
  }
}

TEST_F(ErrorLog, ADarkLampShowsTheBackgroundALitOneItsColour) {
  open({0x0001});
  LampShape* lamp = w->lampShape(0, 0);
  const QColor background = w->palette().color(QPalette::Window);
  const QPoint centre = lamp->rect().center();
  EXPECT_EQ(lamp->grab().toImage().pixelColor(centre), lamp->shownColour());
  EXPECT_EQ(lamp->grab().toImage().pixelColor(0, 0), background);
  lamp->setDark(true);
  EXPECT_EQ(lamp->grab().toImage().pixelColor(centre), background);
  EXPECT_EQ(lamp->grab().toImage().pixelColor(0, 0), background);
  // Each lamp in the colour it has now, the lit ones drawn once and copied after.
  lamp->setDark(false);
  const QColor red = lamp->shownColour();
  LampShape* green = w->lampShape(0, 1);
  ASSERT_NE(green->shownColour(), red);
  EXPECT_EQ(green->grab().toImage().pixelColor(centre), green->shownColour());
  EXPECT_EQ(lamp->grab().toImage().pixelColor(centre), red);
  lamp->setLamp(Lamp::Green);
  EXPECT_EQ(lamp->grab().toImage().pixelColor(centre), green->shownColour());
}

TEST_F(ErrorLog, OlderEntriesStaySteadyAndUnshownBitsChangeNothing) {
  struct Case {
    const char* what;
    FaultHistory history;
    std::vector<std::string> red;
    std::vector<std::vector<int>> pass;
  };
  const Case cases[] = {
      {"no faults recorded: a hundred green lamps", {}, {}, {}},
      {"a phase error three entries back", {0, 0, 0, 0x0008}, {"3:3"}, {}},
      {"the newest entry blinks, the older one not", {0x0040, 0x0040}, {"0:6", "1:6"}, {{6}}},
      {"bits 10 to 15 everywhere",
       {0xFC00, 0xFC00, 0xFC00, 0xFC00, 0xFC00, 0xFC00, 0xFC00, 0xFC00, 0xFC00, 0xFC00},
       {},
       {}},
      {"every bit of the newest entry",
       {0xFFFF},
       {"0:0", "0:1", "0:2", "0:3", "0:4", "0:5", "0:6", "0:7", "0:8", "0:9"},
       {{0}, {1}, {2}, {3}, {4}, {5}, {6}, {7}, {8}, {9}}},
  };
  for (const Case& c : cases) {
    SetUp();
    open(c.history);
    EXPECT_EQ(redLamps(), c.red) << c.what;
    EXPECT_EQ(blinkPass(), c.pass) << c.what;
    for (int entry = 0; entry < 10; ++entry)
      for (int b = 0; b < 16; ++b)
        EXPECT_EQ(w->lampShape(entry, b)->isVisible(), b < 10) << c.what << entry << ":" << b;
  }
}

TEST_F(ErrorLog, LampsShowTheirFillMaskedWithTheWindowBackground) {
  open({0x0001});
  const QColor back = w->palette().color(QPalette::Window);
  const QColor red(back.red() & 255, 0, 0), green(0, back.green() & 255, 0);
  EXPECT_EQ(w->lampShape(0, 0)->shownColour(), red);
  EXPECT_EQ(w->lampShape(0, 1)->shownColour(), green);
  // What is drawn: the middle of each lamp.
  const QImage image = w->grab().toImage();
  const auto middle = [&](int entry, int bit) {
    const LampShape* lamp = w->lampShape(entry, bit);
    return image.pixelColor(lamp->mapTo(w.get(), lamp->rect().center()) * image.devicePixelRatio());
  };
  EXPECT_EQ(middle(0, 0), red);
  EXPECT_EQ(middle(0, 1), green);
  EXPECT_EQ(middle(9, 9), green);
}

TEST_F(ErrorLog, EraseAllThenReadsAndShowsWhatTheDriveNowReports) {
  open({0x0201, 0x0040, 0x0004});
  button("Command1(1)")->click();
  EXPECT_EQ(requests(), (std::vector<Request>{kHistoryRead, kEraseAll, kHistoryRead}));
  EXPECT_TRUE(redLamps().empty());
  EXPECT_EQ(b->drive.errorHistory(), FaultHistory{});
  EXPECT_TRUE(w->blinking());
  EXPECT_TRUE(blinkPass().empty());
  EXPECT_TRUE(b->dialogs.messages.empty());
  EXPECT_TRUE(b->app.DriveIdle());
  EXPECT_FALSE(w->isClosed());
}

// No key erases the history: the erase button never takes the focus, Enter and Escape go
// elsewhere; only a click erases.
TEST_F(ErrorLog, NoKeyErasesTheHistory) {
  open({0x0201, 0x0040});
  QPushButton* erase = button("Command1(1)");
  EXPECT_EQ(erase->focusPolicy(), Qt::NoFocus);
  EXPECT_FALSE(erase->autoDefault());
  EXPECT_FALSE(erase->isDefault());
  QWidget* focus = w->focusWidget();
  EXPECT_NE(focus, erase);
  for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space, Qt::Key_Escape}) {
    SCOPED_TRACE(key);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(focus ? focus : static_cast<QWidget*>(w.get()), &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(focus ? focus : static_cast<QWidget*>(w.get()), &release);
  }
  EXPECT_EQ(requests(), (std::vector<Request>{kHistoryRead}));
  EXPECT_EQ(b->drive.errorHistory()[0], 0x0201);
}

// Before erasing, the engineer can keep the history: as text on the clipboard, or as CSV.
TEST_F(ErrorLog, TheHistoryIsCopiedAndSavedBeforeItIsErased) {
  EXPECT_FALSE(button("copyHistory")->isEnabled());  // nothing read yet
  open({0x0201, 0, 0, 0x0040});
  button("copyHistory")->click();
  const QStringList lines = QGuiApplication::clipboard()->text().split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 10);
  EXPECT_EQ(lines[0], "Entry 0: 0x0201  Over Current, EEprom  Error");
  EXPECT_EQ(lines[3], "Entry 3: 0x0040  Following Error");

  QTemporaryDir dir;
  const QString path = dir.filePath("history.csv");
  b->dialogs.saveNames = {path, std::nullopt};
  button("saveHistory")->click();
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QStringList rows = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(rows.size(), 11);
  EXPECT_EQ(rows[1], "0,0x0201,1,0,0,0,0,0,0,0,0,1,Over Current; EEprom  Error");
  button("saveHistory")->click();  // cancelled: nothing happens
  EXPECT_TRUE(b->dialogs.messages.empty());
  EXPECT_EQ(requests(), (std::vector<Request>{kHistoryRead}));

  // A folder that cannot be written: the message, and no file.
  b->dialogs.saveNames = {dir.filePath("missing/history.csv")};
  button("saveHistory")->click();
  ASSERT_EQ(b->dialogs.messages.size(), 1u);
  EXPECT_EQ(b->dialogs.messages[0].text, "The fault history could not be saved.");
  EXPECT_TRUE(b->dialogs.messages[0].detail.contains("missing/history.csv"));
  EXPECT_FALSE(QFile::exists(dir.filePath("missing/history.csv")));
}

// A disk that fills up while the history is saved: the message, and the old file whole.
TEST_F(ErrorLog, ASaveOnAFullDiskKeepsTheOldFile) {
  open({0x0201});
  QTemporaryDir dir;
  const QString path = dir.filePath("history.csv");
  ASSERT_TRUE(test::writeFileBytes(path, "keep me"));
  b->dialogs.saveNames = {path};
  b->dialogs.answers = {Answer::Yes};  // replace it
  {
    test::FileSizeLimit disk(16);
    button("saveHistory")->click();
  }
  ASSERT_EQ(b->dialogs.messages.size(), 2u);
  EXPECT_EQ(b->dialogs.messages[1].text, "The fault history could not be saved.");
  EXPECT_EQ(b->dialogs.messages[1].detail, path + ": " + qt_error_string(EFBIG));
  EXPECT_EQ(test::fileBytes(path), "keep me");
  EXPECT_EQ(test::folderEntries(dir.path()), QStringList{"history.csv"});
}

// As the plot exports: a name typed without ".csv" gets it, and a file of that name is replaced
// only after a Yes (the save dialog itself does not ask).
TEST_F(ErrorLog, AnExistingHistoryFileIsReplacedOnlyAfterAYes) {
  open({0x0201});
  QTemporaryDir dir;
  const QString path = dir.filePath("history.csv");
  ASSERT_TRUE(test::writeFileBytes(path, "yesterday's drive"));
  b->dialogs.saveNames = {path, dir.filePath("history"), path};
  b->dialogs.answers = {Answer::No, Answer::No, Answer::Yes};
  for (int save = 0; save < 3; ++save) button("saveHistory")->click();
  ASSERT_EQ(b->dialogs.messages.size(), 3u);
  for (const Message& m : b->dialogs.messages) {
    EXPECT_EQ(m.text, kExportOverwriteQuestion);
    EXPECT_EQ(m.buttons, MessageButtons::YesNo);
    EXPECT_EQ(m.defaultButton, Answer::No);
  }
  EXPECT_EQ(test::fileBytes(path).split('\n').size(), 12);  // the header, ten entries, the end
  EXPECT_EQ(test::folderEntries(dir.path()), QStringList{"history.csv"});
}

TEST_F(ErrorLog, TheHiddenEraseCurrentErrorDropsTheNewestEntry) {
  open({0x0201, 0x0040, 0x0004});
  button("Command1(0)")->click();
  EXPECT_EQ(requests(), (std::vector<Request>{kHistoryRead, kEraseCurrent, kHistoryRead}));
  // The simulated drive moves the older entries up.
  EXPECT_EQ(redLamps(), (std::vector<std::string>{"0:6", "1:2"}));
  EXPECT_EQ(blinkPass(), (std::vector<std::vector<int>>{{6}}));
}

TEST_F(ErrorLog, ClosingDuringABlinkPassClosesAfterTheCurrentLamp) {
  open({0x0201});
  const int64_t start = b->clock.nowMs();
  b->clock.at(start + 50, [&] {
    w->close();
    EXPECT_FALSE(w->isClosed());
    EXPECT_EQ(darkLamps(), std::vector<int>{0});
  });
  w->onBlinkTick();
  EXPECT_TRUE(w->isClosed());
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(b->clock.nowMs() - start, 200);  // the first lamp's step, not the second
  EXPECT_TRUE(darkLamps().empty());          // the lamp came back before the window went
  EXPECT_FALSE(w->blinking());
  EXPECT_FALSE(b->app.OpenWindowMarks[kMarkErrorLog]);
  EXPECT_FALSE(b->app.ToolWindowOpen);
  EXPECT_TRUE(b->dialogs.messages.empty());
}

TEST_F(ErrorLog, ASecondCloseDuringTheSameLampClosesAtOnce) {
  open({0x0201});
  b->clock.at(b->clock.nowMs() + 50, [&] { w->close(); });
  b->clock.at(b->clock.nowMs() + 80, [&] {
    w->close();
    EXPECT_TRUE(w->isClosed());
  });
  w->onBlinkTick();
  EXPECT_TRUE(w->isClosed());
  EXPECT_FALSE(b->app.ToolWindowOpen);
}

TEST_F(ErrorLog, ClosingOutsideAPassClosesAtOnceAndStopsTheTimer) {
  open({0x0201});
  w->close();
  EXPECT_TRUE(w->isClosed());
  EXPECT_FALSE(w->blinking());
  EXPECT_FALSE(b->app.OpenWindowMarks[kMarkErrorLog]);
  EXPECT_FALSE(b->app.ToolWindowOpen);
  // A tick that was already queued does nothing.
  const int64_t now = b->clock.nowMs();
  w->onBlinkTick();
  EXPECT_EQ(b->clock.nowMs(), now);
}

TEST_F(ErrorLog, ClosingDuringTheOpeningReadTouchesNothingAfterIt) {
  b->drive.setErrorHistory({0x0201});
  b->clock.after(10, [&] { w->close(); });
  w->runOpening();
  EXPECT_TRUE(w->isClosed());
  EXPECT_FALSE(w->blinking());
  EXPECT_TRUE(redLamps().empty());
  EXPECT_EQ(requests().size(), 1u);
  EXPECT_FALSE(b->app.ToolWindowOpen);
  EXPECT_TRUE(b->app.DriveIdle());
}

TEST_F(ErrorLog, AnEraseDuringABlinkPassIsBlinkedAsTheHistoryNowIs) {
  open({0x0201});
  std::vector<std::vector<int>> seen;
  b->clock.at(b->clock.nowMs() + 50, [&] {
    seen.push_back(darkLamps());
    w->onBlinkTick();  // a tick that falls due inside the pass starts nothing
    button("Command1(1)")->click();
    seen.push_back(darkLamps());
  });
  w->onBlinkTick();
  EXPECT_EQ(seen, (std::vector<std::vector<int>>{{0}, {0}}));
  EXPECT_EQ(requests(), (std::vector<Request>{kHistoryRead, kEraseAll, kHistoryRead}));
  // The EEPROM lamp turned green before the pass reached it.
  EXPECT_TRUE(redLamps().empty());
  EXPECT_TRUE(darkLamps().empty());
  EXPECT_FALSE(w->isClosed());
  EXPECT_TRUE(w->blinking());
}

TEST_F(ErrorLog, AClickDuringAnEraseStartsNoSecondExchange) {
  open({0x0201});
  b->clock.after(20, [&] { button("Command1(1)")->click(); });
  b->clock.after(30, [&] { button("Command1(0)")->click(); });
  button("Command1(1)")->click();
  EXPECT_EQ(requests(), (std::vector<Request>{kHistoryRead, kEraseAll, kHistoryRead}));
  // Once the erase is over the buttons work again.
  button("Command1(1)")->click();
  EXPECT_EQ(requests().size(), 5u);
}

TEST_F(ErrorLog, AFailedAttemptIsRepeated) {
  b->drive.faults().failNext = 3;
  open({0x0010});
  EXPECT_EQ(requests(), (std::vector<Request>(4, kHistoryRead)));
  EXPECT_EQ(redLamps(), std::vector<std::string>{"0:4"});
  EXPECT_TRUE(w->blinking());
  EXPECT_TRUE(b->dialogs.messages.empty());
}

// A drive that refuses the erase: five attempts, then the message with the drive's reason, and
// the window closes as after any failed erase.
TEST_F(ErrorLog, ARefusedEraseClosesWithTheDrivesReason) {
  open({0x0201});
  b->drive.faults().refuseWith = 4;
  button("Command1(1)")->click();
  EXPECT_EQ(requests().size(), 1u + 5u);
  expectCommFailureMessage();
  EXPECT_EQ(b->dialogs.messages[0].detail.toStdString(),
            "The drive refused register 16 (0x10): server device failure (exception 4).");
  EXPECT_TRUE(w->isClosed());
  EXPECT_EQ(b->drive.errorHistory()[0], 0x0201);  // nothing was erased
}

// The read, the erase and the blink pass against every way a drive can answer badly: five
// attempts, then the communication message; a failed read leaves the window open with its
// lamps and without blinking, a failed erase closes it, also in the middle of a blink pass.
TEST_F(ErrorLog, FaultMatrix) {
  struct Fault {
    const char* what;
    std::function<void(sim::Faults&)> set;
    bool breaksRead;
    bool breaksErase;
  };
  const Fault faults[] = {
      {"silent", [](sim::Faults& f) { f.silent = true; }, true, true},
      {"bad CRC", [](sim::Faults& f) { f.badCrc = true; }, true, true},
      {"late last byte", [](sim::Faults& f) { f.lateLastByteMs = 500; }, true, true},
      {"extra byte", [](sim::Faults& f) { f.extraByte = true; }, true, true},
      {"wrong byte count", [](sim::Faults& f) { f.wrongByteCount = true; }, true, false},
      {"wrong echo", [](sim::Faults& f) { f.wrongEcho = true; }, false, true},
  };
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.what);
    if (fault.breaksRead) {
      // The opening read: the lamps stay green and nothing blinks; the window stays open.
      SetUp();
      fault.set(b->drive.faults());
      open({0x0201});
      EXPECT_EQ(requests(), (std::vector<Request>(5, kHistoryRead)));
      expectCommFailureMessage();
      EXPECT_TRUE(redLamps().empty());
      EXPECT_FALSE(w->blinking());
      EXPECT_FALSE(w->isClosed());
      EXPECT_TRUE(b->app.ToolWindowOpen);
      EXPECT_TRUE(b->app.DriveIdle());

      // The read behind a good erase: the lamps keep what the last good read showed.
      SetUp();
      open({0x0201});
      when([&] { return !b->drive.writes().empty(); }, [&] { fault.set(b->drive.faults()); });
      button("Command1(1)")->click();
      EXPECT_EQ(requests().size(), 7u);
      EXPECT_EQ(requests()[1], kEraseAll);
      expectCommFailureMessage();
      EXPECT_EQ(redLamps(), (std::vector<std::string>{"0:0", "0:9"}));
      EXPECT_FALSE(w->blinking());
      EXPECT_FALSE(timer()->isActive());
      EXPECT_FALSE(w->isClosed());
      EXPECT_TRUE(b->app.DriveIdle());

      // The same read failing while a blink pass waits: the pass ends and nothing blinks.
      SetUp();
      open({0x0201});
      when([&] { return !b->drive.writes().empty(); }, [&] { fault.set(b->drive.faults()); });
      b->clock.at(b->clock.nowMs() + 50, [&] { button("Command1(1)")->click(); });
      w->onBlinkTick();
      expectCommFailureMessage();
      EXPECT_FALSE(w->blinking());
      EXPECT_FALSE(timer()->isActive());
      EXPECT_FALSE(w->isClosed());
    }
    if (fault.breaksErase) {
      // The erase: the message, then the window closes and clears its marks.
      SetUp();
      open({0x0201});
      fault.set(b->drive.faults());
      button("Command1(1)")->click();
      EXPECT_EQ(requests().size(), 6u);
      EXPECT_EQ(requests().back(), kEraseAll);
      expectCommFailureMessage();
      EXPECT_TRUE(w->isClosed());
      EXPECT_FALSE(w->blinking());
      EXPECT_FALSE(b->app.OpenWindowMarks[kMarkErrorLog]);
      EXPECT_FALSE(b->app.ToolWindowOpen);
      EXPECT_TRUE(b->app.DriveIdle());

      // The same erase clicked while the first red lamp is dark: the pass ends with the window.
      SetUp();
      open({0x0201});
      fault.set(b->drive.faults());
      b->clock.at(b->clock.nowMs() + 50, [&] { button("Command1(1)")->click(); });
      w->onBlinkTick();
      EXPECT_EQ(requests().size(), 6u);
      expectCommFailureMessage();
      EXPECT_TRUE(w->isClosed());
      EXPECT_EQ(darkLamps(), std::vector<int>{0});  // the window went with its lamp dark
      EXPECT_FALSE(w->lampShape(0, 9)->isDark());
      EXPECT_FALSE(b->app.ToolWindowOpen);
    }
  }
}

}  // namespace
}  // namespace kestrune
