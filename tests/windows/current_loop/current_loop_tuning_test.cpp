// The Current Loop window's tuning aids against the simulated drive on the virtual clock: the
// markers and their readout, the history beside the plot and its ticks, the gain sweep from its
// button and dialog, and the export of the plot, its samples and the history.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QFile>
#include <QKeyEvent>
#include <QMimeData>
#include <QShortcut>
#include <QTemporaryDir>

#include "tests/windows/current_loop/current_loop_rig.h"
#include "windows/current_loop/current_loop_figures.h"
#include "windows/current_loop/current_loop_history.h"

namespace kestrune {
namespace {

using test::CurrentLoop;

// Pixels of `colour` in one column of the plot's screen.
int inColumn(const QImage& image, int x, const QColor& colour) {
  int n = 0;
  // Only exact matches count, so pixels blended with a neighbouring colour are left out. The
  // checks therefore ask for a minimum and not for an exact number.
  for (int y = 0; y < image.height(); ++y) n += image.pixelColor(x, y) == colour;
  return n;
}

int markerColumn(CurrentLoopWindow& w, int sample) {
  // The column depends on the view shown at the moment, so it has to be asked for again after a
  // zoom. The 0 A is a filler, as only x is used.
  return int(stepToPixels(w.zoom().current(), w.plot()->drawingSize(), {double(sample), 0}).x());
}

QString amps(float value) {
  // The readout writes negative values with U+2212, so a plain hyphen from QString::number would
  // never match it.
  return QString::number(value, 'f', 3).replace('-', QChar(0x2212)) + " A";
}

QStringList csvLines(const QString& path) {
  QFile file(path);
  // A file that cannot be opened gives an empty list, which the callers' size checks then report.
  // Skipping empty parts drops the piece after the last line break, so the size is the header plus
  // the rows.
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

TEST_F(CurrentLoop, AClickDropsAMarkerOnTheNearestSampleAndTheReadoutReadsTheSamples) {
  w->runOpening();
  type("1500", "40", "1");
  test();
  // Far above the curve: the values come from the samples, not from where the pointer is.
  click({40.3, 2.5});
  // The position 40.3 goes to sample 40, and 80.6 below goes to 81: the nearest sample, not the
  // one to the left.
  EXPECT_EQ(w->markers().a, std::optional<int>(40));
  EXPECT_FALSE(w->markers().b.has_value());
  click({80.6, -2}, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(w->markers().b, std::optional<int>(81));
  EXPECT_EQ(w->zoom().level(), 0);  // a click zooms nothing
  const QString readout = child<QLabel>("markerReadout")->text();
  // The expected text comes from the same function that makes the readout, so this proves only
  // which curves and period the window passes in. The literal texts after it check the content.
  const std::vector<StepMarkerCurve> curves{{"Current", w->response()}};
  EXPECT_EQ(readout, stepMarkerText(w->markers(), kDefaultStepSamplePeriodMs, curves));
  // 41 samples of 0.05 ms apart: 2.05 ms, 488 Hz.
  EXPECT_TRUE(readout.startsWith("A 2.00 ms  B 4.05 ms  Δt 2.05 ms (488 Hz) | Current A "))
      << readout.toStdString();
  EXPECT_TRUE(
      readout.contains("Current A " + amps(w->response()[40]) + "  B " + amps(w->response()[81])))
      << readout.toStdString();
  // Each marker a line in its colour where its sample is.
  w->onRedrawTick();
  const QImage& image = w->plot()->image();
  EXPECT_GT(inColumn(image, markerColumn(*w, 40), kMarkerAColour), 100);
  EXPECT_GT(inColumn(image, markerColumn(*w, 81), kMarkerBColour), 100);
  // With the sample period of another preference the times follow it.
  w->setSamplePeriodMs(0.1);
  // This click sets A to 40 again while B stays on 81 from before. At 0.1 ms per sample they read
  // 4.00 and 8.10 ms.
  click({40, 1});
  EXPECT_TRUE(
      child<QLabel>("markerReadout")->text().startsWith("A 4.00 ms  B 8.10 ms  Δt 4.10 ms"));
}

// As on the tool's other plots, the left button keeps its zoom: a plain click steps back a level.
TEST_F(CurrentLoop, APlainClickStillStepsTheZoomBackAndDropsNoMarker) {
  w->runOpening();
  type("1500", "40", "1");
  test();
  drag({40, 2}, {120, -0.5});
  ASSERT_EQ(w->zoom().level(), 1);
  // The modifier has to be given here, because click() without one drops marker A in the other
  // tests.
  click({60, 1}, Qt::NoModifier);
  EXPECT_EQ(w->zoom().level(), 0);
  EXPECT_FALSE(w->markers().a || w->markers().b);
  // Shift alone is no marker either.
  drag({40, 2}, {120, -0.5});
  click({60, 1}, Qt::ShiftModifier);
  EXPECT_EQ(w->zoom().level(), 0);
  EXPECT_FALSE(w->markers().a || w->markers().b);
  // A Ctrl+drag still zooms.
  mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {40, 2}, Qt::ControlModifier);
  // Qt reports a move with no button as its cause but the left one held, and a release with the
  // left one as its cause and none held. The events follow that, so the window sees a real drag.
  mouse(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, {120, -0.5}, Qt::ControlModifier);
  mouse(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, {120, -0.5}, Qt::ControlModifier);
  EXPECT_EQ(w->zoom().level(), 1);
  EXPECT_FALSE(w->markers().a.has_value());
}

TEST_F(CurrentLoop, MarkersSurviveAZoomAndANewTestClearsThem) {
  w->runOpening();
  type("1500", "40", "1");
  test();
  click({30, 1});
  click({81, 1}, Qt::ControlModifier | Qt::ShiftModifier);
  // A drag still zooms, and moves no marker.
  drag({40, 2}, {120, -0.5});
  ASSERT_EQ(w->zoom().level(), 1);
  // A marker is kept as a sample number and not as a pixel, so a change of view leaves it as it
  // is.
  EXPECT_EQ(w->markers().a, std::optional<int>(30));
  EXPECT_EQ(w->markers().b, std::optional<int>(81));
  w->onRedrawTick();
  const QImage& image = w->plot()->image();
  int a = 0;
  // Every column is counted, because a marker outside the view must not be drawn at the edge
  // either.
  for (int x = 0; x < image.width(); ++x) a += inColumn(image, x, kMarkerAColour);
  EXPECT_EQ(a, 0);  // sample 30 is left of the view
  EXPECT_GT(inColumn(image, markerColumn(*w, 81), kMarkerBColour), 100);
  // The readout keeps both, from the samples.
  EXPECT_TRUE(child<QLabel>("markerReadout")->text().startsWith("A 1.50 ms  B 4.05 ms"));
  // The markers read the samples of the response, and a new Test replaces those, so marks and
  // readout both start empty again.
  test();
  EXPECT_FALSE(w->markers().a || w->markers().b);
  EXPECT_EQ(child<QLabel>("markerReadout")->text(), "");
}

TEST_F(CurrentLoop, EscapeOrTheMenuClearsTheMarkersAndEscapeThenClosesAsBefore) {
  w->runOpening();
  test();
  click({50, 0.2});
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(w.get(), &escape);
  // Escape does one thing at a time: with a marker set it clears the markers and the window stays
  // open, and only without one does it close the window.
  EXPECT_FALSE(w->markers().a.has_value());
  EXPECT_FALSE(w->isClosed());
  click({50, 0.2});
  QAction* clear = w->exportMenu()->findChild<QAction*>("clearMarkers");
  ASSERT_NE(clear, nullptr);
  clear->trigger();
  EXPECT_FALSE(w->markers().a.has_value());
  QKeyEvent again(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(w.get(), &again);
  EXPECT_TRUE(w->isClosed());
}

TEST_F(CurrentLoop, MAndShiftMDropTheMarkersFromTheKeyboard) {
  w->runOpening();
  test();
  QShortcut* a = nullptr;
  QShortcut* b = nullptr;
  // The shortcuts are found by their keys and fired through their signal, so the test does not
  // depend on which widget has the focus.
  for (QShortcut* s : w->findChildren<QShortcut*>()) {
    if (s->key() == QKeySequence(Qt::Key_M)) a = s;
    if (s->key() == QKeySequence(Qt::SHIFT | Qt::Key_M)) b = s;
  }
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  QCursor::setPos(w->mapToGlobal(QPoint(-500, -500)));  // the pointer away from the plot
  // With the pointer off the plot the marker goes to the middle of the view, here (0 + 199) / 2 =
  // 99.5, which becomes 100.
  emit a->activated();
  // In the middle of the view: samples 0 to 199.
  EXPECT_EQ(w->markers().a, std::optional<int>(100));
  drag({40, 2}, {120, -0.5});
  // The drag has narrowed the view to samples 40 to 120, so its middle is now 80.
  emit b->activated();
  EXPECT_EQ(w->markers().b, std::optional<int>(80));
}

TEST_F(CurrentLoop, ABusyDriveOrAnEmptyPlotTakesNoMarker) {
  w->runOpening();
  // No Test has run yet, so there is no response a marker could read.
  click({50, 0.2});
  EXPECT_FALSE(w->markers().a.has_value());
  test();
  // DriveIdle() gives a reference, so the test can make the drive look busy without running a
  // sequence. The response is there this time, which leaves the busy drive as the only reason to
  // refuse.
  app.DriveIdle() = false;
  click({50, 0.2});
  EXPECT_FALSE(w->markers().a.has_value());
  app.DriveIdle() = true;
}

TEST_F(CurrentLoop, EveryTestIsARowOfTheHistoryAndATickDrawsItFaint) {
  // Its columns from the start, so that the window gives the list their width.
  EXPECT_EQ(w->historyList()->columnCount(), CurrentLoopColumn::Columns);
  EXPECT_EQ(w->historyList()->headerItem()->text(CurrentLoopColumn::Kp), "Kp");
  // The list may fall at most two pixels short of the width it asks for.
  EXPECT_GE(w->historyList()->width(), w->historyList()->sizeHint().width() - 2);
  w->runOpening();
  type("300", "40", "1");
  test();
  type("3000", "25", "0.5");
  test();
  HistoryList* list = w->historyList();
  ASSERT_EQ(list->topLevelItemCount(), 2);
  const auto runs = app.tuningHistory.runs(TuningTest::CurrentLoop);
  ASSERT_EQ(runs.size(), 2u);
  // Newest first: time, Kp, Ki, test current, rise, overshoot, settling.
  for (int row = 0; row < 2; ++row) {
    // The history holds its runs oldest first and the list shows them newest first, so row 0
    // belongs to runs[1] and row 1 to runs[0].
    const TuningRun& run = *runs[1 - size_t(row)];
    const QStringList texts = historyRowTexts(run);
    ASSERT_EQ(texts.size(), CurrentLoopColumn::Columns);
    for (int c = 0; c < CurrentLoopColumn::Columns; ++c)
      EXPECT_EQ(list->topLevelItem(row)->text(c), texts[c]) << row << " " << c;
  }
  EXPECT_EQ(list->topLevelItem(0)->text(CurrentLoopColumn::Kp), "3000");
  EXPECT_EQ(list->topLevelItem(0)->text(CurrentLoopColumn::Ki), "25");
  EXPECT_EQ(list->topLevelItem(0)->text(CurrentLoopColumn::TestCurrent), "0.5");
  EXPECT_EQ(list->topLevelItem(1)->text(CurrentLoopColumn::Kp), "300");
  const auto f = runs[1]->currentLoop()->figures;
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(list->topLevelItem(0)->text(CurrentLoopColumn::Overshoot),
            QString::number(f->overshootPercent, 'f', 1));

  // Rows are ticked by run number, which counts from 1 in the order of the Tests: run 1 is Kp 300
  // and run 2 is Kp 3000.
  tick(1);
  tick(2);
  ASSERT_EQ(w->keptRuns().size(), 2u);
  // Under a later Test's response, each in its own colour.
  type("1500", "40", "1");
  // This third Test becomes the current response, so the two ticked runs can only appear in their
  // own colours.
  test();
  w->onRedrawTick();
  const QImage& image = w->plot()->image();
  int first = 0, second = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      first += image.pixelColor(x, y) == keptRunColour(1);
      second += image.pixelColor(x, y) == keptRunColour(2);
    }
  EXPECT_NE(keptRunColour(1), keptRunColour(2));
  EXPECT_GT(first, 100);
  EXPECT_GT(second, 100);
  // The ticked row shows the colour it is drawn in.
  EXPECT_FALSE(list->rowOf(1)->icon(HistoryList::Time).isNull());
  // The readout reads the ticked runs too.
  click({60, 0});
  EXPECT_TRUE(child<QLabel>("markerReadout")->text().contains("| Run 1 A "));
  EXPECT_TRUE(child<QLabel>("markerReadout")->text().contains("| Run 2 A "));
  // Clearing the tick has to undo all it did: the icon in the row, the kept curve and the part of
  // the readout.
  tick(1, false);
  EXPECT_TRUE(list->rowOf(1)->icon(HistoryList::Time).isNull());
  EXPECT_EQ(w->keptRuns().size(), 1u);
  EXPECT_FALSE(child<QLabel>("markerReadout")->text().contains("Run 1"));
}

TEST_F(CurrentLoop, ATestThatWroteNothingIsNoRow) {
  w->runOpening();
  // The drive answers nothing from here on, so the Test fails before it has written a value and
  // there is no run to record.
  rig.drive.faults().silent = true;
  test();
  rig.drive.faults() = {};
  EXPECT_EQ(w->historyList()->topLevelItemCount(), 0);
  EXPECT_TRUE(app.tuningHistory.runs().empty());
}

TEST_F(CurrentLoop, TheHistoryIsSavedAsCsvWithTheTickedRunsSamples) {
  w->runOpening();
  w->plotExport()->now = [] { return QDateTime({2026, 12, 18}, {19, 2}); };
  // With no run in the history there is nothing to save, and the call returns false.
  EXPECT_FALSE(w->saveHistoryCsv());
  type("300", "40", "1");
  test();
  type("3000", "40", "1");
  test();
  QTemporaryDir folder;
  // The names are handed out in order, one for each save. The refused save of ticked runs further
  // down must not take one, or samples.csv would never be written.
  dialogs.saveNames = {folder.filePath("runs.csv"), folder.filePath("samples.csv")};
  ASSERT_TRUE(w->saveHistoryCsv());
  EXPECT_EQ(dialogs.proposedNames.back(), "current-loop-history-2026-12-18-1902.csv");
  const QStringList runs = csvLines(folder.filePath("runs.csv"));
  ASSERT_EQ(runs.size(), 3);
  const QStringList header = runs[0].split(',');
  // Columns are looked up by their heading, so the test does not depend on their order. indexOf()
  // gives -1 for a missing heading, which the two checks below catch before it is used as an
  // index.
  const int kp = int(header.indexOf("Kp")), rise = int(header.indexOf("Rise 10-90 % (ms)"));
  ASSERT_GE(kp, 0);
  ASSERT_GE(rise, 0);
  // The file lists the runs oldest first, the other way round from the list in the window.
  EXPECT_EQ(runs[1].split(',')[kp], "300");
  EXPECT_EQ(runs[2].split(',')[kp], "3000");
  EXPECT_FALSE(runs[2].split(',')[rise].isEmpty());

  EXPECT_FALSE(w->saveTickedRunsCsv());  // nothing ticked
  tick(2);
  ASSERT_TRUE(w->saveTickedRunsCsv());
  const QStringList samples = csvLines(folder.filePath("samples.csv"));
  ASSERT_EQ(samples.size(), 1 + kStepSamples);
  EXPECT_EQ(samples[0], "Run 2 Time (ms),Run 2 Current (A)");
  const QStringList last = samples.back().split(',');
  // Run 2 is also the latest Test, so its saved samples can be compared with the response in the
  // window. The tolerance allows for the rounding of the text.
  EXPECT_NEAR(last[1].toDouble(), w->response()[kStepSamples - 1], 1e-4);
}

// The sweep's dialog answered at once with its default: Kp 750 to 3000 in five steps.
std::optional<SweepRequest> defaultSweep(const SweepDialogSetup& setup) {
  // The result is empty if the form is refused, which a sweep takes the same way as a cancelled
  // dialog.
  return checkSweepForm(defaultSweepForm(SweptGain::Kp, setup.kp)).request;
}

TEST_F(CurrentLoop, TheSweepButtonRunsEachValueMarksTheFastestAndUsePutsItInTheBoxes) {
  w->runOpening();
  type("1500", "40", "1");
  std::optional<SweepDialogSetup> asked;
  // This stands in for the dialog, which would otherwise wait for a user. The setup is copied so
  // that it can be checked after the sweep.
  w->askSweep = [&](const SweepDialogSetup& s) {
    asked = s;
    return defaultSweep(s);
  };
  auto* sweep = child<QPushButton>("sweepButton");
  bool seen = false;
  // The count goes up by one with each Test, so at 2 the second value, 1061, is running. This has
  // to be set up before the click, because the click returns only when the whole sweep is over.
  when([&] { return rig.count(6, 2) == 2; },
       [&] {
         seen = true;
         EXPECT_EQ(sweep->text(), "Stop");
         EXPECT_TRUE(sweep->isEnabled());
         EXPECT_FALSE(child<QPushButton>("cmdTest")->isEnabled());
         // The first 28 characters end just before the time left, which depends on how far the
         // Test has come.
         EXPECT_EQ(child<QLabel>("sweepStatus")->text().left(28), "Sweeping Kp: 1061 (2 of 5), ");
       });
  sweep->click();
  EXPECT_TRUE(seen);
  ASSERT_TRUE(asked.has_value());
  EXPECT_EQ(asked->kp, 1500);
  EXPECT_EQ(asked->ki, 40);
  EXPECT_EQ(rig.count(6, 2), 5);
  EXPECT_EQ(w->historyList()->topLevelItemCount(), 5);
  // The last write is Ki at the 40 of the boxes: the gains are put back after the final Test.
  EXPECT_EQ(rig.writes().back(), std::make_pair(1, 40));
  ASSERT_TRUE(w->lastSweep().has_value());
  const SweepSummary& s = *w->lastSweep();
  EXPECT_EQ(child<QLabel>("sweepStatus")->text(), sweepSummaryText(s, kDefaultStepSamplePeriodMs));
  EXPECT_EQ(sweep->text(), "Sweep...");
  EXPECT_TRUE(child<QPushButton>("cmdTest")->isEnabled());
  ASSERT_TRUE(s.chosen().has_value());
  // The fastest run's row in bold, the others not.
  for (int i = 0; i < 5; ++i) {
    QTreeWidgetItem* row = w->historyList()->topLevelItem(i);
    // The row is matched by its run number and not by its position, since the newest run stands at
    // the top.
    EXPECT_EQ(row->font(0).bold(), HistoryList::runOf(row) == s.chosenRun()) << i;
  }
  type("1", "2", "1");
  // The boxes were just filled with other gains, so 40 can be in the Ki box only if the button put
  // it there.
  child<QPushButton>("useSweepGains")->click();
  EXPECT_EQ(box(0)->text(), QString::number(s.chosen()->kp));
  EXPECT_EQ(box(1)->text(), "40");
  EXPECT_EQ(box(2)->text(), "1");
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(CurrentLoop, StopEndsTheSweepAfterTheRunningTest) {
  w->runOpening();
  type("1500", "40", "1");
  w->askSweep = defaultSweep;
  auto* sweep = child<QPushButton>("sweepButton");
  // The same button reads Stop while the sweep runs, so this inner click comes while the outer one
  // below is still at work. It must not cut off the first Test, which is why one Test is counted
  // and not none.
  when([&] { return rig.count(3, 306) == 1; }, [&] { sweep->click(); });
  sweep->click();
  EXPECT_EQ(rig.count(6, 2), 1);
  ASSERT_TRUE(w->lastSweep().has_value());
  EXPECT_EQ(w->lastSweep()->end, SweepEnd::Stopped);
  // The first value written was 750, so 1500 shows that a stopped sweep puts the gains back too.
  EXPECT_EQ(rig.drive.reg(reg::kCurrentKp), 1500);
}

TEST_F(CurrentLoop, ClosingDuringASweepStopsItAndClosesOnceTheGainsAreBack) {
  w->runOpening();
  type("1500", "40", "1");
  w->askSweep = defaultSweep;
  // The close comes during the second Test, when Kp stands at 1061. The window has to refuse it
  // for now, or the drive would keep that gain.
  when([&] { return rig.count(6, 2) == 2; }, [&] { w->close(); });
  child<QPushButton>("sweepButton")->click();
  EXPECT_EQ(rig.count(6, 2), 2);  // the running Test ended, no further one began
  EXPECT_EQ(rig.drive.reg(reg::kCurrentKp), 1500);
  EXPECT_EQ(rig.drive.reg(reg::kCurrentKi), 40);
  EXPECT_FALSE(w->isClosed());  // not inside the sweep's own sequence
  // The delayed close waits in the event loop, so it needs one round of events before the window
  // is gone.
  QApplication::processEvents();
  EXPECT_TRUE(w->isClosed());
  // The closing sends its own last write, and it must come after the gains and not between them.
  EXPECT_EQ(rig.writes().back(), std::make_pair(2, 0));
  EXPECT_TRUE(app.DriveIdle());
}

TEST_F(CurrentLoop, ASweepStartsOnlyFromItsDialogsStartAndWithGoodBoxes) {
  w->runOpening();
  type("1500", "40", "1");
  w->askSweep = [](const SweepDialogSetup&) { return std::optional<SweepRequest>(); };
  child<QPushButton>("sweepButton")->click();
  EXPECT_EQ(rig.requests().size(), 3u);  // the opening's reads only
  // A bad test current is refused as a Test refuses it.
  type("1500", "40", "9");
  // The request itself is valid, so the refusal can come only from the 9 A in the box. It has to
  // come before anything is sent, which the unchanged count of requests shows.
  EXPECT_FALSE(w->startSweep(*defaultSweep({1500, 40, 0, 0, '.'})));
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, "Test current value should be 1-5 A");
  EXPECT_EQ(rig.requests().size(), 3u);
  // The Sweep and Export buttons never press on Enter: only Test is the default.
  EXPECT_FALSE(child<QPushButton>("sweepButton")->autoDefault());
  EXPECT_FALSE(child<QPushButton>("exportButton")->autoDefault());
}

TEST(SweepDialog, EnterInABoxStartsNothingAndStartGivesTheRequest) {
  SweepDialog dialog({1500, 40, 1256, 162, '.'}, nullptr);
  dialog.show();
  auto* from = dialog.findChild<QLineEdit*>("sweepFrom");
  auto* start = dialog.findChild<QPushButton*>("sweepStart");
  ASSERT_NE(from, nullptr);
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(from->text(), "750");
  EXPECT_EQ(dialog.findChild<QLabel*>("sweepValues")->text(),
            "Runs Kp at 750, 1061, 1500, 2121, 3000, about 7 s");
  from->setFocus();
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(from, &enter);
  EXPECT_TRUE(dialog.isVisible());
  // A dialog's result is 0 until it is finished, so together with the visible window this shows
  // that Enter neither accepted nor closed it.
  EXPECT_EQ(dialog.result(), 0);
  EXPECT_FALSE(start->isDefault());
  // Qt makes push buttons in a dialog auto-default unless told otherwise, and Enter in a box would
  // then press Start.
  EXPECT_FALSE(start->autoDefault());
  // A range it cannot sweep says why and cannot be started.
  from->setText("70000");
  EXPECT_FALSE(start->isEnabled());
  EXPECT_EQ(dialog.findChild<QLabel*>("sweepValues")->text(),
            "From and To must lie between 0 and 65535");
  EXPECT_FALSE(dialog.request().has_value());
  // Ki: its own default range.
  dialog.findChild<QComboBox*>("sweepGain")->setCurrentIndex(1);
  // Changing the gain fills both ends anew from the Ki of 40, as 20 and 80. That replaces the
  // refused 70000, so Start can be pressed again.
  EXPECT_EQ(from->text(), "20");
  EXPECT_EQ(dialog.findChild<QLineEdit*>("sweepTo")->text(), "80");
  // A click on a disabled button does nothing, so the accepted result also proves that Start is
  // enabled.
  start->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  ASSERT_TRUE(dialog.request().has_value());
  EXPECT_EQ(dialog.request()->gain, SweptGain::Ki);
}

TEST_F(CurrentLoop, ThePictureIsTwiceThePlotWithATitleAndAFooter) {
  w->runOpening();
  type("1500", "40", "1");
  test();
  w->plotExport()->now = [] { return QDateTime({2026, 12, 18}, {19, 2, 5}); };
  const StepPicture picture = w->plotExport()->picture();
  const QSize plot = w->plot()->drawingSize();
  EXPECT_EQ(picture.plot.size(), plot * 2);
  // Title, plot and footer are stacked without gaps: the width is that of the doubled plot, and
  // the height is the sum of the three.
  EXPECT_EQ(picture.image.width(), plot.width() * 2);
  EXPECT_EQ(picture.image.height(),
            picture.title.height() + 2 * plot.height() + picture.footer.height());
  EXPECT_EQ(picture.titleText,
            "Current Loop - 2026-12-18 19:02:05 - whole response, 200 samples (10.00 ms)");
  EXPECT_EQ(picture.footerText,
            "Kp 1500, Ki 40, test current 1 A - " + child<QLabel>("stepFigures")->text());
  // The footer's band carries its text in the scale's colour.
  int text = 0;
  // QRect::bottom() is the last row inside the rectangle, so the loop has to include it.
  for (int y = picture.footer.top(); y <= picture.footer.bottom(); ++y)
    for (int x = 0; x < picture.image.width(); ++x)
      text += picture.image.pixelColor(x, y) == kStepScaleTextColour;
  EXPECT_GT(text, 50);
  EXPECT_GT(picture.footer.height(), 20);
  // The plot's band is the frame at twice the size: the response's curve is in it.
  int curve = 0;
  for (int y = picture.plot.top(); y <= picture.plot.bottom(); ++y)
    for (int x = 0; x < picture.image.width(); ++x)
      curve += picture.image.pixelColor(x, y) == kStepResponseColour;
  EXPECT_GT(curve, 400);
  // With markers, their readout is a line of its own, and the footer grows to hold it.
  click({30, 1});
  const StepPicture marked = w->plotExport()->picture();
  // The two lines are joined by a line break, with the figures first and the markers' readout
  // second.
  EXPECT_EQ(marked.footerText, picture.footerText + '\n' + child<QLabel>("markerReadout")->text());
  EXPECT_GT(marked.footer.height(), picture.footer.height());
  drag({40, 2}, {120, -0.5});
  // In a zoomed view the title gives the span instead of the total: samples 40 and 120 at 0.05 ms
  // are 2.00 and 6.00 ms.
  EXPECT_EQ(w->plotExport()->picture().titleText,
            "Current Loop - 2026-12-18 19:02:05 - samples 40 to 120 (2.00 to 6.00 ms), -0.50 to "
            "2.00 A");
}

TEST_F(CurrentLoop, SavePlotAndSamplesProposeTheGainsAndCopyCarriesBoth) {
  w->runOpening();
  type("1234", "87", "1");
  test();
  QTemporaryDir folder;
  // The first name has no extension on purpose: the save has to add .png, and the picture is read
  // back under that name below.
  dialogs.saveNames = {folder.filePath("plot"), folder.filePath("step.csv")};
  ASSERT_TRUE(w->plotExport()->savePlotPng());
  ASSERT_TRUE(w->plotExport()->saveSamplesCsv());
  ASSERT_EQ(dialogs.proposedNames.size(), 2u);
  EXPECT_EQ(dialogs.proposedNames[0], "current-loop-Kp1234-Ki87.png");
  EXPECT_EQ(dialogs.proposedNames[1], "current-loop-Kp1234-Ki87.csv");
  QImage png(folder.filePath("plot.png"));
  ASSERT_FALSE(png.isNull());
  EXPECT_EQ(png.width(), 2 * w->plot()->drawingSize().width());
  // The picture is taller than twice the plot because the title and the footer come on top of it.
  EXPECT_GT(png.height(), 2 * w->plot()->drawingSize().height());
  EXPECT_EQ(csvLines(folder.filePath("step.csv")).size(), 1 + kStepSamples);

  // The clipboard is emptied first, so what an earlier copy left there cannot pass for this one.
  QGuiApplication::clipboard()->clear();
  w->plotExport()->copy();
  const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(copied, nullptr);
  EXPECT_TRUE(copied->hasImage());
  EXPECT_EQ(qvariant_cast<QImage>(copied->imageData()).width(), png.width());
  const QStringList lines = copied->text().split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 1 + kStepSamples);
  EXPECT_EQ(lines[0], "Time (ms)\tCurrent (A)");
  const QStringList fields = lines[100].split('\t');
  ASSERT_EQ(fields.size(), 2);
  EXPECT_DOUBLE_EQ(fields[0].toDouble(), 99 * kDefaultStepSamplePeriodMs);
  EXPECT_NEAR(fields[1].toDouble(), w->response()[99], 1e-4);
}

TEST_F(CurrentLoop, TheExportMenuIsInPlainSight) {
  w->runOpening();
  QMenu* menu = child<QPushButton>("exportButton")->menu();
  // The button must show the very menu that exportMenu() returns, since other tests look up their
  // actions there.
  ASSERT_EQ(menu, w->exportMenu());
  QStringList texts;
  for (QAction* a : menu->actions())
    if (!a->isSeparator()) texts << a->text();
  // The order counts as well as the wording. The part after a tab is the shortcut, which Qt shows
  // in a column of its own.
  EXPECT_EQ(texts, (QStringList{"Save Plot as PNG...", "Save Samples as CSV...", "Copy\tCtrl+C",
                                "Save History as CSV...", "Save Ticked Runs as CSV...",
                                "Clear Markers\tEsc"}));
}

}  // namespace
}  // namespace kestrune
