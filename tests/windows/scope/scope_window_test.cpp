#include "windows/scope/scope_window.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QRegularExpression>
#include <QShortcut>
#include <QTemporaryDir>
#include <QToolButton>
#include <limits>
#include <memory>

#include "common/numeric_text.h"
#include "link/registers.h"
#include "plot/trace_painter.h"
#include "sim/sim_drive.h"
#include "sim/sim_port.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/virtual_clock.h"

namespace kestrune {
namespace {

// Each test gets a new drive, application state and shown window, but runOpening is left to the
// test, so faults or leftover state can be planted before the opening sequence talks to the drive.
class Scope : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(port.open("/dev/ttyKD0", 38400, nullptr));
    app.link.state().DriveAddress = 1;
    app.link.state().BaudFactor = 38;
    // The opening sequence reads this register, so it has to hold a value before a test calls
    // runOpening; 10000 is what the opening test then expects in the traces and in the image.
    drive.setReg(reg::kEncoderResolution, 10000);
    app.ToolWindowOpen = true;  // the main window's command sets it before opening
    w = std::make_unique<ScopeWindow>(app, dialogs);
    w->show();
  }
  template <class T>
  T* child(const char* name) {
    T* c = w->findChild<T*>(name);
    EXPECT_NE(c, nullptr) << name;
    return c;
  }
  // Counts logged requests whose function byte is 3 and whose start address matches. The address
  // arrives high byte first: 806 is sent as 3 and 38, since 3 * 256 + 38 = 806. Only the start
  // address is compared, so a longer read that merely covers the register is not counted, while
  // each repeated request is.
  int reads(int address) const {
    int n = 0;
    for (const auto& f : drive.requests())
      if (f[1] == 3 && f[2] * 256 + f[3] == address) ++n;
    return n;
  }
  // findText matches the whole entry by default, so the padding is part of the name: " 500ms" and
  // " 1000ms" carry a leading space, "1200ms" does not. Text that matches nothing gives index -1,
  // which clears the selection.
  void chooseTraceTime(const char* text) {
    auto* combo = child<QComboBox>("Combo1");
    combo->setCurrentIndex(combo->findText(text));
  }
  // Start and Stop are the same button, so this works only while acquisition is stopped; called
  // during a run it would stop it. The trace time is chosen first because the click writes its
  // code to the drive.
  void start(const char* traceTime = " 500ms") {
    chooseTraceTime(traceTime);
    child<QPushButton>("Command1")->click();
  }
  void clickStop() { child<QPushButton>("Command1")->click(); }
  // Runs `action` during the first wait after `condition` holds.
  void when(std::function<bool()> condition, std::function<void()> action) {
    // The lambda is kept in a member so that it can schedule itself again by name. It checks the
    // condition once per clock step and does not reschedule after running the action, so the
    // action happens once. A second call to when replaces the stored function, so use one watch at
    // a time.
    watch_ = [this, condition, action] {
      if (condition())
        action();
      else
        clock.after(1, watch_);
    };
    clock.after(1, watch_);
  }

  // The order of these members matters. They are built from top to bottom, and port needs drive
  // and clock while app needs port and clock. Destruction runs the other way, so the window goes
  // before the application state and the dialogs it was given.
  test::VirtualClock clock;
  sim::SimDrive drive;
  sim::SimPort port{drive, clock};
  AppState app{port, clock};
  test::FakeDialogs dialogs;
  std::unique_ptr<ScopeWindow> w;
  std::function<void()> watch_;
};

TEST_F(Scope, ControlsCarryTheirNames) {
  for (const char* name : {"Check1(1)", "Check1(2)", "Check1(3)", "Check2"})
    EXPECT_NE(w->findChild<QCheckBox*>(name), nullptr) << name;
  for (const char* name : {"Command1", "Command4(0)", "Command4(1)", "Command4(2)"})
    EXPECT_NE(w->findChild<QPushButton*>(name), nullptr) << name;
  for (const char* name : {"Label2", "Label3(0)", "Label4(10)", "Label5(5)", "Label6(3)", "Label8",
                           "Label9", "Label10", "Label11"})
    EXPECT_NE(w->findChild<QLabel*>(name), nullptr) << name;
  EXPECT_NE(w->findChild<QWidget*>("Picture1"), nullptr);
  EXPECT_EQ(child<QTimer>("Timer1")->interval(), 50);
  EXPECT_EQ(child<QTimer>("err")->interval(), 1000);
  EXPECT_EQ(w->objectName(), "Form5");
  EXPECT_LE(w->width(), 1366);
  EXPECT_LE(w->height(), 768);
}

TEST_F(Scope, OpeningReadsTheResolutionAndSelectsTheChannels) {
  // Filled with a non-zero value beforehand, so that the zero checked after the opening proves
  // that old samples are cleared and not just that they started out empty.
  app.traces.velocityRpm.fill(5);
  w->runOpening();
  EXPECT_EQ(app.traces.encoderResolution, 10000);
  EXPECT_EQ(app.image[kEntryEncoderResolution], 10000);
  EXPECT_EQ(drive.reg(reg::kCaptureChannels), 145);
  EXPECT_TRUE(app.DriveIdle());
  EXPECT_TRUE(app.OpenWindowMarks[kMarkScope]);
  EXPECT_TRUE(app.ToolWindowOpen);
  EXPECT_EQ(app.traces.velocityRpm[3], 0);
  EXPECT_EQ(child<QComboBox>("Combo1")->currentText(), "2000ms");
  EXPECT_EQ(child<QComboBox>("Combo1")->count(), 15);
  EXPECT_EQ(child<QLabel>("Label3(0)")->text(), "-2.000");
  EXPECT_EQ(child<QLabel>("Label5(10)")->text(), "200");
  EXPECT_EQ(child<QLabel>("Label6(0)")->text(), "-400");
  EXPECT_EQ(child<QLabel>("Label4(10)")->text(), "2000");
  EXPECT_FALSE(child<QCheckBox>("Check2")->isEnabled());
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(Scope, SilentDriveAtOpeningReportsOnceAfterASecondAndCloses) {
  // The fault is set before the opening, so the very first exchange fails. The failure is not
  // reported at once: the err timer is started and the drive stays marked busy until the report
  // has run. flushDeferredReport runs that report without a second of real waiting, and only then
  // is the window closed and the state released.
  drive.faults().silent = true;
  w->runOpening();
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_TRUE(child<QTimer>("err")->isActive());
  EXPECT_FALSE(app.DriveIdle());
  w->flushDeferredReport();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, kCommFailureText);
  EXPECT_EQ(dialogs.messages[0].title, kCommFailureTitle);
  EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::Error);
  EXPECT_TRUE(w->isClosed());
  EXPECT_FALSE(w->isVisible());
  EXPECT_FALSE(child<QTimer>("err")->isActive());
  EXPECT_FALSE(app.OpenWindowMarks[kMarkScope]);
  EXPECT_FALSE(app.ToolWindowOpen);
  EXPECT_TRUE(app.DriveIdle());
}

TEST_F(Scope, StartWritesTheTraceTimeAndEachTickDrawsACapture) {
  w->runOpening();
  start();
  // The code counts steps of 100 ms, so 500 ms gives 5. It must agree between the drive and
  // app.traces, because the time axis is worked out from it.
  EXPECT_EQ(drive.reg(reg::kTraceTimeCode), 5);
  EXPECT_EQ(app.traces.traceTimeCode, 5);
  EXPECT_TRUE(child<QTimer>("Timer1")->isActive());
  EXPECT_EQ(child<QPushButton>("Command1")->text(), "Stop");
  EXPECT_FALSE(child<QComboBox>("Combo1")->isEnabled());
  w->onCaptureTick();
  // Address 806 is used in these tests as the sign that a capture's buffer has been read to its
  // end, so its count equals the number of completed buffer reads.
  EXPECT_EQ(reads(806), 1);
  EXPECT_TRUE(app.DriveIdle());
  EXPECT_TRUE(child<QTimer>("Timer1")->isActive());
  EXPECT_EQ(child<QLabel>("Label4(10)")->text(), "500");
  EXPECT_EQ(child<QLabel>("Label9")->text(), "Current(A)");
  EXPECT_EQ(app.traces.posErr[0], drive.buffer()[0]);
  w->onCaptureTick();
  EXPECT_EQ(reads(806), 2);
}

TEST_F(Scope, PositionAxisIsThePositionErrorWhateverPositionModeLeftBehind) {
  app.traces.positionAxisSelector = 2;  // Position Mode last showed the reference
  w->runOpening();
  start();
  w->onCaptureTick();
  const ChannelScale& err = app.traces.scale[kPosErr];
  // Guards the test itself: if both position scales had the same full scale, the label check below
  // would pass whichever one the window used.
  ASSERT_NE(err.fullScale, app.traces.scale[kPosRef].fullScale);
  EXPECT_EQ(child<QLabel>("Label5(10)")->text(), QString::number(err.fullScale));
  EXPECT_FLOAT_EQ(app.traces.plot[kPosErr][20], app.traces.posErr[20] * err.factor);
}

TEST_F(Scope, StopWhilePollingReadsNoBuffer) {
  w->runOpening();
  start();
  w->onCaptureTick();
  // A copy, not a reference, so the comparison after the interrupted tick can reveal any change to
  // the samples.
  const auto shown = app.traces.posErr;
  const int pollsBefore = reads(reg::kCaptureStatus);
  // Waits for one status poll beyond those of the first capture, which places the click inside the
  // second cycle while it is still waiting for the drive. The locals captured by reference stay
  // valid because the watch runs within onCaptureTick below.
  when([&] { return reads(reg::kCaptureStatus) > pollsBefore; }, [&] { clickStop(); });
  w->onCaptureTick();
  EXPECT_GT(reads(reg::kCaptureStatus), pollsBefore);
  EXPECT_EQ(reads(256), 1);  // only the first capture's buffer
  EXPECT_EQ(app.traces.posErr, shown);
  EXPECT_FALSE(child<QTimer>("Timer1")->isActive());
  EXPECT_TRUE(app.DriveIdle());
  EXPECT_EQ(child<QPushButton>("Command1")->text(), "Start");
  EXPECT_TRUE(child<QCheckBox>("Check2")->isEnabled());
}

TEST_F(Scope, StopAfterTheBufferDropsTheCapture) {
  w->runOpening();
  start();
  w->onCaptureTick();
  const auto shown = app.traces.captureWords;
  // The first tick has already read 806 once, so a count above 1 means the second buffer has been
  // requested to its end. Stop then comes too late to save the reads but early enough to keep the
  // new words out of the traces.
  when([&] { return reads(806) > 1; }, [&] { clickStop(); });
  w->onCaptureTick();
  EXPECT_EQ(reads(806), 2);
  EXPECT_EQ(app.traces.captureWords, shown);
  EXPECT_FALSE(child<QTimer>("Timer1")->isActive());
  EXPECT_TRUE(app.DriveIdle());
}

TEST_F(Scope, CloseIsRefusedWhileACaptureRuns) {
  w->runOpening();
  start();
  // Scheduled before the tick, so the close request arrives while the cycle is waiting on the
  // virtual clock. It must be turned down with a message and leave the running capture
  // undisturbed.
  clock.after(100, [&] { w->close(); });
  w->onCaptureTick();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text,
            "Please click the Stop button first before you can close this screen");
  EXPECT_EQ(dialogs.messages[0].title, "Orvane Kestrune for KD440");
  EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::Error);
  EXPECT_FALSE(w->isClosed());
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(reads(806), 1);  // the capture went on
  clickStop();
  w->close();
  EXPECT_TRUE(w->isClosed());
  // Still one message: the second close, made after Stop, succeeds without asking or warning.
  EXPECT_EQ(dialogs.messages.size(), 1u);
  EXPECT_FALSE(app.OpenWindowMarks[kMarkScope]);
}

TEST_F(Scope, EscapeDoesNotCloseTheScopeTheCloseBoxDoes) {
  w->runOpening();
  start();
  w->onCaptureTick();
  clickStop();
  const auto shown = app.traces.velocityRpm;
  // Shift+Escape is tried as well, so a handler that looks only at the plain key would not be
  // enough. sendEvent delivers the key directly, so the result can be checked without running an
  // event loop.
  for (Qt::KeyboardModifiers modifiers : {Qt::NoModifier, Qt::ShiftModifier}) {
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, modifiers);
    QCoreApplication::sendEvent(w.get(), &escape);
  }
  EXPECT_FALSE(w->isClosed());
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(app.traces.velocityRpm, shown);
  EXPECT_TRUE(dialogs.messages.empty());
  // Other keys still reach the window: Return presses the default button, Start.
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QCoreApplication::sendEvent(w.get(), &enter);
  EXPECT_EQ(child<QPushButton>("Command1")->text(), "Stop");
  // Return has started acquisition again, and a running scope refuses to close, so it has to be
  // stopped before the close below.
  clickStop();
  w->close();  // the close box, Alt+F4
  EXPECT_TRUE(w->isClosed());
}

TEST_F(Scope, SavesTheCaptureAsCsvAndCopiesThePlot) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  w->runOpening();
  // Before a capture there are no samples to save.
  EXPECT_FALSE(w->plotExport()->saveSamplesCsv());
  // No recorded filter means that the save dialog was never opened: the missing samples are
  // noticed before the user is asked for a name.
  EXPECT_TRUE(dialogs.filters.empty());

  start(" 500ms");
  w->onCaptureTick();
  clickStop();
  dialogs.saveNames = {folder.filePath("scope.csv")};
  ASSERT_TRUE(w->plotExport()->saveSamplesCsv());
  QFile file(folder.filePath("scope.csv"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
  // One header line and 200 samples, which is why sample i is found at lines[i + 1].
  ASSERT_EQ(lines.size(), 201);
  EXPECT_EQ(lines[0], "Time (ms),Current (A),Velocity (rpm),Position Error (pulses)");
  const int i = 120;
  const QStringList row = lines[i + 1].split(',');
  ASSERT_EQ(row.size(), 4);
  // Each step of the trace time code adds 0.5 ms to the sample interval, so code 5 gives 2.5 ms
  // and sample 120 lies at 300 ms. Over 200 samples this makes up the 500 ms trace.
  EXPECT_DOUBLE_EQ(row[0].toDouble(), i * 5 * 0.5);  // code 5: 2.5 ms a sample
  // The file holds amperes while the traces hold milliamperes. The tolerance is half a unit in the
  // fourth decimal, and for velocity half a unit in the third, which leaves room for rounding in
  // the text. The position error must match exactly.
  EXPECT_NEAR(row[1].toDouble(), app.traces.currentMa[i] / 1000.0, 0.00005);
  EXPECT_NEAR(row[2].toDouble(), app.traces.velocityRpm[i], 0.0005);
  EXPECT_EQ(row[3].toDouble(), app.traces.posErr[i]);

  // Ctrl+C copies the plot with its title line.
  auto* copy = w->findChild<QShortcut*>("copyPlotShortcut");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->key(), QKeySequence(QKeySequence::Copy));
  // Emptied first, so an image found afterwards can only have come from the shortcut.
  QGuiApplication::clipboard()->clear();
  emit copy->activated();
  const QImage copied = QGuiApplication::clipboard()->image();
  EXPECT_GT(copied.height(), w->view()->height());
  EXPECT_GE(copied.width(), w->view()->width());
  EXPECT_TRUE(dialogs.messages.empty());
}

// The markers' readout under the plot, from the samples; kept through the repeated captures of
// one time base, cleared by another trace time and by the frequency view.
TEST_F(Scope, MarkersStayThroughCapturesOfOneTimeBase) {
  w->runOpening();
  start(" 500ms");
  w->onCaptureTick();
  TraceView* view = w->view();
  view->dropMarker(Marker::A, 40);
  view->dropMarker(Marker::B, 60);
  const auto amps = [&](int i) { return formatFixed(app.traces.currentMa[i] / 1000.0, 2); };
  const QString readout = w->markerReadout()->text();
  EXPECT_TRUE(readout.startsWith("A 100.00 ms  B 150.00 ms  Δt 50.00 ms (20.0 Hz)"))
      << readout.toStdString();
  EXPECT_TRUE(readout.contains("Current A " + amps(40).replace('-', QString::fromUtf8("−"))))
      << readout.toStdString();

  w->onCaptureTick();
  EXPECT_EQ(view->markers().a, 40);
  EXPECT_EQ(view->markers().b, 60);
  EXPECT_EQ(w->markerReadout()->readout(), view->markerText());
  clickStop();
  start(" 500ms");
  EXPECT_EQ(view->markers().a, 40) << "the same trace time keeps the markers";
  clickStop();
  start(" 1000ms");
  EXPECT_FALSE(view->markers().a);
  EXPECT_TRUE(w->markerReadout()->text().isEmpty());

  w->onCaptureTick();
  clickStop();
  view->dropMarker(Marker::A, 40);
  child<QCheckBox>("Check2")->click();
  ASSERT_TRUE(view->showsSpectrum());
  EXPECT_FALSE(view->markers().a) << "the frequency view starts without markers";
  view->dropMarker(Marker::A, 10);
  EXPECT_TRUE(w->markerReadout()->text().startsWith("A 15.6 Hz"))  // 1.5625 Hz a bin
      << w->markerReadout()->text().toStdString();
  child<QCheckBox>("Check2")->click();
  EXPECT_FALSE(view->markers().a);
}

// With both markers on all three channels the readout is wider than the Scope: it breaks into
// lines that all lie inside the window, B standing on the last sample at the plot's right edge,
// and nothing of it is lost.
TEST_F(Scope, MarkerReadoutStaysInsideTheWindow) {
  w->runOpening();
  start(" 500ms");
  w->onCaptureTick();
  clickStop();
  TraceView* view = w->view();
  view->dropMarker(Marker::A, 0);
  view->dropMarker(Marker::B, 199);
  QCoreApplication::processEvents();  // the window's layout after the readout changed
  QLabel* readout = w->markerReadout();
  const QFontMetrics fm(readout->font());
  const QString whole = view->markerText();
  ASSERT_GT(fm.horizontalAdvance(whole), w->width()) << whole.toStdString();

  const QRect inWindow(readout->mapTo(w.get(), QPoint(0, 0)), readout->size());
  EXPECT_TRUE(w->rect().contains(inWindow));
  const QStringList lines = readout->text().split('\n');
  EXPECT_GE(readout->contentsRect().height(), int(lines.size()) * fm.lineSpacing());
  for (const QString& line : lines)
    EXPECT_LE(fm.horizontalAdvance(line), readout->contentsRect().width()) << line.toStdString();
  const QRegularExpression between("[\\s|]+");
  EXPECT_EQ(readout->text().split(between, Qt::SkipEmptyParts),
            whole.split(between, Qt::SkipEmptyParts));
}

// The Export button's commands: the picture at twice the plot's size with its legend and footer,
// the spectrum's CSV in the frequency view, and Copy with both the picture and the samples.
TEST_F(Scope, ExportButtonSavesReportPicturesAndTheShownSamples) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  w->runOpening();
  auto* button = w->findChild<QToolButton*>("exportButton");
  ASSERT_NE(button, nullptr);
  QStringList offered;
  for (QAction* a : button->menu()->actions()) offered << a->text();
  EXPECT_EQ(offered, QStringList({"Save Plot as PNG...", "Save Samples as CSV...", "Copy"}));
  start(" 1000ms");
  w->onCaptureTick();
  clickStop();

  const PlotSnapshot shot = w->plotExport()->snapshot();
  ASSERT_EQ(shot.legend.size(), 3u);
  EXPECT_EQ(shot.legend[0].first, "Position Error");
  ASSERT_FALSE(shot.footer.isEmpty());
  EXPECT_TRUE(shot.footer[0].startsWith("Trace time 1000 ms - ")) << shot.footer[0].toStdString();
  EXPECT_TRUE(shot.footer[0].endsWith(QDate::currentDate().toString(Qt::ISODate)));
  // The horizontal corners are in sample units: at 1000 ms a sample takes 5 ms, so 20 to 60
  // becomes the 100 ms to 300 ms named in the footer.
  w->view()->zoom().release(app.traces, {20, 300}, {60, -300}, 0);
  EXPECT_TRUE(w->plotExport()->snapshot().footer.contains("Zoomed to 100 ms - 300 ms"));

  dialogs.saveNames = {folder.filePath("scope.png")};
  ASSERT_TRUE(w->plotExport()->savePlotPng());
  ASSERT_EQ(dialogs.proposedNames.size(), 1u);
  EXPECT_TRUE(dialogs.proposedNames[0].startsWith("scope-"))
      << dialogs.proposedNames[0].toStdString();
  EXPECT_TRUE(dialogs.proposedNames[0].endsWith(".png"));
  const QImage picture(folder.filePath("scope.png"));
  EXPECT_EQ(picture.width(), 2 * w->view()->width());
  // Only the width is exactly doubled. The legend and footer take extra rows, so the picture is
  // taller than twice the plot.
  EXPECT_GT(picture.height(), 2 * w->view()->height());

  child<QCheckBox>("Check2")->click();
  dialogs.saveNames = {folder.filePath("spectrum.csv")};
  ASSERT_TRUE(w->plotExport()->saveSamplesCsv());
  QFile file(folder.filePath("spectrum.csv"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 1 + 65);
  EXPECT_EQ(lines[0], "Frequency (Hz),Magnitude");
  const QStringList bin10 = lines[11].split(',');
  ASSERT_EQ(bin10.size(), 2);
  EXPECT_DOUBLE_EQ(bin10[0].toDouble(), 15.625);  // 1000 ms: 200 Hz sampling, 128 points
  EXPECT_NEAR(bin10[1].toDouble(), app.traces.spectrumMagnitude[10], 0.05);

  QGuiApplication::clipboard()->clear();
  w->plotExport()->copyPlot();
  const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(copied, nullptr);
  EXPECT_TRUE(copied->hasImage());
  // The clipboard text separates its columns with tabs, unlike the commas in the saved file, but
  // it follows the shown view in the same way.
  EXPECT_TRUE(copied->text().startsWith("Frequency (Hz)\tMagnitude\n"))
      << copied->text().left(40).toStdString();
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(Scope, CommunicationFailureInACycleClosesTheWindow) {
  w->runOpening();
  start();
  // The drive falls silent once the block at 356 has been requested, so the failure hits the
  // middle of the buffer, after polling and earlier blocks have succeeded.
  when([&] { return reads(356) > 0; }, [&] { drive.faults().silent = true; });
  w->onCaptureTick();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, kCommFailureText);
  EXPECT_TRUE(w->isClosed());
  EXPECT_FALSE(child<QTimer>("Timer1")->isActive());
  // The block at 406 is the one that gets no answer: it is requested 12 times before the cycle
  // gives up, and the next block at 456 is never tried.
  EXPECT_EQ(reads(406), 12);
  EXPECT_EQ(reads(456), 0);
  // A tick that was already due can still arrive after the window has closed itself. It must send
  // nothing, which the unchanged request count shows.
  const size_t sent = drive.requests().size();
  w->onCaptureTick();  // a stray tick after the close
  EXPECT_EQ(drive.requests().size(), sent);
}

TEST_F(Scope, FrequencyCharacteristicIsRefusedAboveOneSecond) {
  w->runOpening();
  start(" 1000ms");
  w->onCaptureTick();
  clickStop();
  chooseTraceTime("1200ms");
  auto* frequencyBox = child<QCheckBox>("Check2");
  frequencyBox->click();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, "Please input a value of 100ms - 1s");
  EXPECT_EQ(dialogs.messages[0].title, "Invalid Value");
  EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::Error);
  // Under it, where the trace time is chosen and how the trace is taken.
  EXPECT_TRUE(dialogs.messages[0].detail.contains("TraceTime"));
  EXPECT_TRUE(dialogs.messages[0].detail.contains("Start and Stop"));
  EXPECT_FALSE(frequencyBox->isChecked());
  EXPECT_FALSE(w->view()->showsSpectrum());
}

TEST_F(Scope, FrequencyCharacteristicOfTheLastVelocityTrace) {
  w->runOpening();
  start(" 1000ms");
  w->onCaptureTick();
  clickStop();
  // Copied before the click, both to compute the expected spectrum and to show afterwards that the
  // transform left the trace unchanged.
  auto velocity = app.traces.velocityRpm;
  child<QCheckBox>("Check2")->click();
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_TRUE(w->view()->showsSpectrum());
  EXPECT_EQ(child<QLabel>("Label9")->text(), "Energy(J)");
  EXPECT_EQ(child<QLabel>("Label8")->text(), "Frequency(Hz)");
  EXPECT_FALSE(child<QLabel>("Label10")->isVisible());
  EXPECT_FALSE(child<QLabel>("Label5(3)")->isVisible());
  // The axis ends at half the sampling rate: 200 samples in one second are 200 Hz, so the highest
  // frequency is 100 Hz.
  EXPECT_EQ(child<QLabel>("Label4(10)")->text(), "100");  // 200 Hz sampling
  EXPECT_FALSE(child<QPushButton>("Command1")->isEnabled());
  FftBlock samples;
  // The transform takes 128 of the 200 samples, numbers 70 to 197. The expected values come from
  // the same frequencyCharacteristic function, so this checks which samples the window feeds in,
  // not the arithmetic of the transform.
  std::copy_n(velocity.begin() + 70, kFftPoints, samples.begin());
  FftBlock expected{};
  frequencyCharacteristic(samples, expected);
  EXPECT_EQ(app.traces.spectrumMagnitude, expected);
  EXPECT_EQ(app.traces.velocityRpm, velocity);  // the window transforms its own copy
  // The peak bin is marked on the plot.
  bool marked = false;
  const QImage& plot = w->view()->image();
  for (int y = 0; y < plot.height() && !marked; ++y)
    for (int x = 0; x < plot.width() && !marked; ++x)
      marked = plot.pixelColor(x, y) == kPeakMarkerColour;
  EXPECT_TRUE(marked);

  child<QCheckBox>("Check2")->click();
  EXPECT_FALSE(w->view()->showsSpectrum());
  EXPECT_TRUE(child<QLabel>("Label10")->isVisible());
  EXPECT_EQ(child<QLabel>("Label9")->text(), "Current(A)");
  EXPECT_TRUE(child<QPushButton>("Command1")->isEnabled());
}

TEST_F(Scope, MainWindowPausesAndResumesAcquisition) {
  w->runOpening();
  start();
  ASSERT_TRUE(w->acquisitionRunning());
  w->toggleAcquisition();
  EXPECT_FALSE(w->acquisitionRunning());
  w->toggleAcquisition();
  EXPECT_TRUE(w->acquisitionRunning());
}

TEST_F(Scope, ChannelBoxesSwitchCurves) {
  w->runOpening();
  start();
  w->onCaptureTick();
  clickStop();
  // The boxes start checked, so one click turns a curve off. The other two flags are checked to
  // show that each box acts on its own channel.
  child<QCheckBox>("Check1(2)")->click();
  EXPECT_FALSE(app.traces.velocityOn);
  EXPECT_TRUE(app.traces.currentOn);
  EXPECT_TRUE(app.traces.posErrOn);
}

// Axis labels as the engineer meets them: level 0, deep zoom levels with many decimals, the
// frequency characteristic, and the widest numbers the trace times give.
AxisTexts labelSet(const QString& vertical, const QString& time) {
  AxisTexts t;
  for (int i = 0; i < 11; ++i) {
    t.current[i] = vertical;
    t.velocity[i] = vertical;
    t.position[i] = vertical;
    t.time[i] = time;
  }
  return t;
}

struct LabelCase {
  const char* what;
  AxisTexts texts;
};

// Shared by the test for label positions and the test for overlaps, so a text added here is
// checked by both.
std::vector<LabelCase> labelCases() {
  std::vector<LabelCase> cases;
  cases.push_back({"empty plot", emptyPlotLabels(3)});
  cases.push_back({"five decimals", labelSet("-0.83500", "1234")});
  cases.push_back({"level 14", labelSet("-1234.5678901234", "12345")});
  cases.push_back({"asterisks", labelSet("*1234.5*", "0.00012")});
  AxisTexts zero = labelSet("-0.00012", "0");
  // A wide last label beside one-digit neighbours shows whether centring and spacing still hold
  // when widths differ along one axis.
  zero.time[10] = "3000";
  cases.push_back({"mixed widths", zero});
  return cases;
}

// Every label the engineer can see, with the window's titles.
std::vector<QLabel*> shownLabels(ScopeWindow& w) {
  std::vector<QLabel*> shown;
  for (QLabel* l : w.findChildren<QLabel*>())
    if (l->isVisible() && !l->text().isEmpty()) shown.push_back(l);
  return shown;
}

// Geometry is relative to a widget's own parent, so rectangles from different parents can be
// compared only after mapping them to the window.
QRect inWindow(const QWidget* widget, const ScopeWindow& w) {
  return QRect(widget->mapTo(&w, QPoint(0, 0)), widget->size());
}

TEST_F(Scope, AxisLabelsSitOnTheGridLinesTheyName) {
  TraceView* view = w->view();
  for (const LabelCase& c : labelCases()) {
    SCOPED_TRACE(c.what);
    view->setLabels(c.texts);
    view->drawTraces();
    const QRect screen = view->screenRect();
    const QImage& image = view->image();
    // Image and screen area must match pixel for pixel, since the checks below turn label
    // positions into image positions just by subtracting the screen's corner.
    ASSERT_EQ(image.size(), screen.size());
    for (int i = 0; i <= 10; ++i) {
      // The line itself, found in the drawing: grid colour inside, white at the frame.
      const QColor line = (i == 0 || i == 10) ? QColor(Qt::white) : kPlotGrid;
      const QPoint under = view->label(Axis::Time, i)->geometry().center();
      // Sampled 3 pixels off the middle, because the central horizontal grid line runs there and
      // would give the grid colour at every x. The rows below are sampled off the central vertical
      // line for the same reason.
      EXPECT_EQ(image.pixelColor(under.x() - screen.left(), screen.height() / 2 + 3), line)
          << "time label " << i;
      for (Axis axis : {Axis::Current, Axis::Velocity, Axis::Position}) {
        const int y = view->label(axis, i)->geometry().center().y() - screen.top();
        // QRect::center rounds down, so for a label of even height the true middle falls between
        // rows y and y + 1, and either may hold the line.
        const bool onLine = image.pixelColor(screen.width() / 2 + 3, y) == line ||
                            image.pixelColor(screen.width() / 2 + 3, y + 1) == line;
        EXPECT_TRUE(onLine) << "axis " << int(axis) << " label " << i << " at row " << y;
      }
    }
  }
}

TEST_F(Scope, LabelsAndTitlesNeverOverlapAndShowTheirWholeText) {
  std::vector<LabelCase> cases = labelCases();
  for (const LabelCase& c : cases) {
    SCOPED_TRACE(c.what);
    w->view()->setLabels(c.texts);
    const std::vector<QLabel*> shown = shownLabels(*w);
    // Keeps the loops from passing with nothing to check, should the labels be hidden or empty.
    ASSERT_GE(shown.size(), 30u);
    for (QLabel* a : shown) {
      const QRect ra = inWindow(a, *w);
      EXPECT_TRUE(w->rect().contains(ra)) << a->objectName().toStdString();
      // Compares the text's width in the label's own font with the label's width, since a QLabel
      // that is too narrow cuts its text without any error.
      EXPECT_LE(QFontMetrics(a->font()).horizontalAdvance(a->text()), a->width())
          << a->objectName().toStdString() << " cuts \"" << a->text().toStdString() << '"';
      for (QLabel* b : shown) {
        if (a == b) continue;
        EXPECT_FALSE(ra.intersects(inWindow(b, *w)))
            << a->objectName().toStdString() << " overlaps " << b->objectName().toStdString();
      }
      EXPECT_FALSE(ra.intersects(inWindow(w->view()->plotArea(), *w)))
          << a->objectName().toStdString() << " covers the plot";
    }
  }
}

TEST_F(Scope, PlotAxesAndControlStripAllFitTheWindow) {
  auto* controlStrip = child<QWidget>("Frame1");
  auto* plotFrame = child<QWidget>("Frame2");
  const QRect strip = inWindow(controlStrip, *w);
  EXPECT_TRUE(w->rect().contains(strip));
  EXPECT_GE(strip.top(), inWindow(plotFrame, *w).bottom());
  for (QWidget* c : controlStrip->findChildren<QWidget*>()) {
    if (!c->isVisible()) continue;
    EXPECT_TRUE(strip.contains(inWindow(c, *w))) << c->objectName().toStdString();
  }
  // Moves the plot rectangle into the frame's own coordinates, where rect() starts at 0, 0.
  EXPECT_TRUE(plotFrame->rect().contains(
      inWindow(w->view()->plotArea(), *w).translated(-inWindow(plotFrame, *w).topLeft())));
  // A fixed border: the window cannot be dragged to a size where the strip is cut off.
  EXPECT_EQ(w->minimumSize(), w->maximumSize());
  // The size is fixed, so it must be at least the height the layout asks for; the user has no way
  // to enlarge the window.
  EXPECT_GE(w->height(), w->minimumSizeHint().height());
}

TEST_F(Scope, FrequencyModeLeavesOnlyItsTwoAxesAndKeepsThePlotInPlace) {
  w->runOpening();
  start(" 1000ms");
  w->onCaptureTick();
  clickStop();
  const QRect before = w->view()->screenRect();
  child<QCheckBox>("Check2")->click();
  // Hiding the velocity and position axes must not let the layout move or stretch the plot.
  EXPECT_EQ(w->view()->screenRect(), before);
  const std::vector<QLabel*> shown = shownLabels(*w);
  for (QLabel* l : shown) {
    const QString name = l->objectName();
    EXPECT_TRUE(name.startsWith("Label3(") || name.startsWith("Label4(") || name == "Label9" ||
                name == "Label8" || name == "Label2")
        << name.toStdString();
  }
  // Two axes of 11 labels and three titles, 25 in all. The name check alone would also pass if
  // some of these were missing.
  EXPECT_EQ(shown.size(), 11u + 11u + 3u);
}

TEST_F(Scope, ZoomedCurvesStayInsideTheWhiteFrame) {
  w->runOpening();
  start();
  w->onCaptureTick();
  clickStop();
  // Curves far outside the view, as after a deep zoom into one corner.
  for (int ch : {kPosErr, kVelocity, kCurrent})
    for (int i = 0; i < kPlotPoints; ++i) app.traces.plot[ch][i] = (i % 2) ? 5000.0f : -5000.0f;
  w->view()->drawTraces();
  const QImage& image = w->view()->image();
  for (int x = 0; x < image.width(); ++x) {
    // Fatal on purpose: the first wrong pixel ends the test with its position instead of reporting
    // the whole edge.
    ASSERT_EQ(image.pixelColor(x, 0), QColor(Qt::white)) << x;
    ASSERT_EQ(image.pixelColor(x, image.height() - 1), QColor(Qt::white)) << x;
  }
  for (int y = 0; y < image.height(); ++y) {
    ASSERT_EQ(image.pixelColor(0, y), QColor(Qt::white)) << y;
    ASSERT_EQ(image.pixelColor(image.width() - 1, y), QColor(Qt::white)) << y;
  }
}

}  // namespace
}  // namespace kestrune
