// The Position Mode window's tuning history and gain sweep against the simulated drive on the
// virtual clock: a row per Start, ticked runs on the plot with their legend, the Sweep button with
// its progress, Use, stopping and closing during a sweep, a failure in the middle of one, and the
// history's exports.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QToolButton>

#include "plot/plot_export.h"
#include "tests/windows/position_mode/position_mode_rig.h"
#include "windows/position_mode/position_mode_history.h"
#include "windows/position_mode/position_mode_reference.h"

namespace kestrune {
namespace {

using test::PositionMode;

constexpr int kDriveKp1 = 60;

class PositionTuning : public PositionMode {
 protected:
  void SetUp() override {
    PositionMode::SetUp();
    rig.drive.setReg(reg::kPositionHighKp, kDriveKp1);
    // The dialog answered at once with its default over `gain`.
    w->askSweep = [this](const PositionModeWindow::SweepSetup& s) {
      asked = s;
      const PositionSweepForm f = defaultPositionSweepForm(
          sweptGain, valueOf(s.boxes.boxes, sweptGain), s.peakCurrentA, s.separator);
      return checkPositionSweepForm(f).request;
    };
  }
  QPushButton* sweepButton() { return child<QPushButton>("sweepButton"); }
  QString sweepLine() { return child<QLabel>("sweepStatus")->text(); }
  int motionStarts() const { return rig.count(6, reg::kMotionCommand) - stopsWritten(); }
  int stopsWritten() const {
    const auto writes = rig.writes();
    return int(std::count(writes.begin(), writes.end(), std::pair(int(reg::kMotionCommand), 0)));
  }
  QStringList csvLines(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
  }

  PositionBox sweptGain = PositionBox::Kp1;
  std::optional<PositionModeWindow::SweepSetup> asked;
};

TEST_F(PositionTuning, EveryStartIsARowAndTickedRowsAreDrawnWithTheirLegend) {
  // Its columns from the start, so that the window sizes the list for them.
  EXPECT_EQ(w->historyList()->columnCount(), 5);
  EXPECT_EQ(w->historyList()->headerItem()->text(1), "Kp1");
  open();
  for (const char* kp : {"97", "30"}) {
    type(PositionBox::Kp1, kp);
    click();
    click();  // Stop
  }
  HistoryList* list = w->historyList();
  ASSERT_EQ(list->topLevelItemCount(), 2);
  const auto rows = positionHistoryRows(app.tuningHistory, 0);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < list->columnCount(); ++c)
      EXPECT_EQ(list->topLevelItem(r)->text(c), rows[size_t(r)].texts[c]) << r << " " << c;
  EXPECT_EQ(list->headerItem()->text(1), "Kp1");
  EXPECT_EQ(list->topLevelItem(0)->text(1), "30");  // newest first
  EXPECT_EQ(list->topLevelItem(1)->text(1), "97");
  const TuningRun* first = app.tuningHistory.find(1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->gain("Kp1"), 97);
  EXPECT_EQ(first->positionMode()->profile.velocityRpm, 300);
  EXPECT_EQ(list->topLevelItem(1)->text(list->columnCount() - 2),
            QString::number(first->positionMode()->figures->rmsFollowingError, 'f', 1));

  const int legendBefore = pixelsOf(kLegendTextColour);
  tick(1);
  tick(2);
  const std::vector<ReferenceCurves>& kept = w->view()->references();
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].label, "Run 1: Kp1 97");
  EXPECT_EQ(kept[1].label, "Run 2: Kp1 30");
  EXPECT_EQ(kept[0].colour, positionRunColour(1));
  EXPECT_EQ(kept[1].colour, positionRunColour(2));
  EXPECT_GT(pixelsOf(positionRunColour(1)), 100);
  // Run 2 is the capture shown: the live curves lie on it, its stroke in the legend shows.
  EXPECT_GT(pixelsOf(positionRunColour(2)), 10);
  EXPECT_GT(pixelsOf(kLegendTextColour), legendBefore);
  EXPECT_FALSE(list->rowOf(1)->icon(HistoryList::Time).isNull());
  // Ticks belong to the history: the window opened again draws them after its first capture.
  tick(2, false);
  EXPECT_TRUE(list->rowOf(2)->icon(HistoryList::Time).isNull());
  ASSERT_EQ(w->view()->references().size(), 1u);
  EXPECT_EQ(app.tuningHistory.tickedRuns(TuningTest::PositionMode).size(), 1u);
}

// A click on a row's tick box, as the mouse gives it: the list is not filled anew under the
// click, whose row would be gone when the list goes on with it.
TEST_F(PositionTuning, AMouseClickOnATickBoxTicksTheRun) {
  open();
  for (int i = 0; i < 2; ++i) {
    click();
    click();
  }
  HistoryList* list = w->historyList();
  list->resize(list->sizeHint().width(), 200);
  QTreeWidgetItem* row = list->rowOf(1);
  ASSERT_NE(row, nullptr);
  QStyleOptionViewItem option;
  option.initFrom(list);
  option.rect = list->visualItemRect(row);
  option.features = QStyleOptionViewItem::HasCheckIndicator;
  const QPoint box =
      list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list).center();
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent e(type, box, list->viewport()->mapToGlobal(box), Qt::LeftButton,
                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &e);
  }
  EXPECT_EQ(app.tuningHistory.tickedRuns(TuningTest::PositionMode).size(), 1u);
  ASSERT_EQ(w->view()->references().size(), 1u);
  EXPECT_EQ(w->view()->references()[0].colour, positionRunColour(1));
  EXPECT_EQ(list->rowOf(1)->checkState(HistoryList::Time), Qt::Checked);
}

TEST_F(PositionTuning, TheSweepButtonIsUsableOnlyWhileAStartWouldBe) {
  EXPECT_FALSE(sweepButton()->isEnabled());  // the gains are not read yet
  rig.drive.faults().silent = true;
  w->runOpening();
  EXPECT_FALSE(sweepButton()->isEnabled());  // the opening failed, its report is due
  rig.drive.faults().silent = false;
  w->flushDeferredReport();
  EXPECT_EQ(dialogs.messages.size(), 1u);
  EXPECT_TRUE(rig.writes().empty());
}

TEST_F(PositionTuning, TheSweepButtonRunsEachValueMarksTheChoiceAndUsePutsItInTheBox) {
  open();
  ASSERT_TRUE(sweepButton()->isEnabled());
  click();
  EXPECT_FALSE(sweepButton()->isEnabled());  // a run by hand is on
  click();
  ASSERT_TRUE(sweepButton()->isEnabled());
  const int runsByHand = w->historyList()->topLevelItemCount();
  app.image[kEntryMaxCurrent] = 14.14f;
  bool seen = false;
  when([&] { return motionStarts() == 3; },
       [&] {
         seen = true;
         EXPECT_EQ(sweepButton()->text(), "Stop Sweep");
         EXPECT_EQ(caption(), "Stop");
         EXPECT_TRUE(sweepLine().startsWith("Sweeping Kp1: 42 (2 of 5), about "))
             << sweepLine().toStdString();
       });
  sweepButton()->click();
  EXPECT_TRUE(seen);
  ASSERT_TRUE(asked.has_value());
  EXPECT_EQ(valueOf(asked->boxes.boxes, PositionBox::Kp1), kDriveKp1);
  EXPECT_FLOAT_EQ(asked->peakCurrentA, 14.14f);
  EXPECT_GT(asked->stepMs, 4250);
  EXPECT_EQ(motionStarts(), 6);
  EXPECT_EQ(w->historyList()->topLevelItemCount(), runsByHand + 5);
  EXPECT_EQ(rig.writes().back(), std::pair(int(reg::kPositionHighKp), kDriveKp1));
  EXPECT_EQ(rig.drive.reg(reg::kPositionHighKp), kDriveKp1);
  ASSERT_TRUE(w->lastSweep().has_value());
  const PositionSweepSummary& s = *w->lastSweep();
  EXPECT_EQ(s.end, SweepEnd::Done);
  EXPECT_EQ(sweepLine(), positionSweepSummaryText(s));
  EXPECT_EQ(sweepButton()->text(), "Sweep...");
  EXPECT_TRUE(sweepButton()->isEnabled());
  EXPECT_EQ(caption(), "Start");
  ASSERT_TRUE(s.chosenValue().has_value());
  for (int i = 0; i < w->historyList()->topLevelItemCount(); ++i) {
    QTreeWidgetItem* row = w->historyList()->topLevelItem(i);
    EXPECT_EQ(row->font(0).bold(), HistoryList::runOf(row) == s.chosenRun()) << i;
  }
  // The plot shows the last step's capture, and its picture names that step's gain, not the
  // drive's, which is back.
  const QStringList footer = w->plotExport()->snapshot().footer;
  ASSERT_FALSE(footer.isEmpty());
  EXPECT_TRUE(footer[0].startsWith(QString("Kp1 %1 ").arg(s.values.back())))
      << footer[0].toStdString();
  // The box still holds the drive's gain; Use puts the chosen one there.
  EXPECT_EQ(box(PositionBox::Kp1)->text(), QString::number(kDriveKp1));
  child<QPushButton>("useSweepGain")->click();
  EXPECT_EQ(box(PositionBox::Kp1)->text(), QString::number(*s.chosenValue()));
  EXPECT_EQ(rig.drive.reg(reg::kPositionHighKp), kDriveKp1);  // the next Start writes it
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(PositionTuning, UseWritesALowSpeedFeedForwardGainAtOnce) {
  open();
  sweptGain = PositionBox::KaffLow;
  const int before = rig.drive.reg(reg::kAccelFeedForwardLow);
  type(PositionBox::KaffLow, QString::number(before));
  w->askSweep = [&](const PositionModeWindow::SweepSetup&) {
    return checkPositionSweepForm({PositionBox::KaffLow, "0", "100", "", 2}).request;
  };
  sweepButton()->click();
  ASSERT_TRUE(w->lastSweep() && w->lastSweep()->chosenValue());
  EXPECT_EQ(rig.drive.reg(reg::kAccelFeedForwardLow), before);
  const int chosen = *w->lastSweep()->chosenValue();
  child<QPushButton>("useSweepGain")->click();
  EXPECT_EQ(box(PositionBox::KaffLow)->text(), QString::number(chosen));
  EXPECT_EQ(rig.writes().back(), std::pair(int(reg::kAccelFeedForwardLow), chosen));
}

TEST_F(PositionTuning, StopSweepEndsItAfterTheRunningMove) {
  open();
  when([&] { return rig.count(3, 256) == 1; }, [&] { sweepButton()->click(); });
  sweepButton()->click();
  EXPECT_EQ(motionStarts(), 1);
  EXPECT_EQ(stopsWritten(), 2);  // the opening's and the move's own
  ASSERT_TRUE(w->lastSweep().has_value());
  EXPECT_EQ(w->lastSweep()->end, SweepEnd::Stopped);
  EXPECT_EQ(rig.drive.reg(reg::kPositionHighKp), kDriveKp1);
  EXPECT_TRUE(sweepLine().startsWith("Kp1 sweep stopped after 1 of 5 runs"))
      << sweepLine().toStdString();
}

TEST_F(PositionTuning, ClosingDuringASweepStopsItAndClosesOnceTheGainsAreBack) {
  open();
  when([&] { return rig.count(3, 256) == 1; }, [&] { w->close(); });
  sweepButton()->click();
  EXPECT_EQ(motionStarts(), 1);
  EXPECT_TRUE(dialogs.messages.empty());  // no "click Stop first": the sweep stops itself
  EXPECT_EQ(rig.drive.reg(reg::kPositionHighKp), kDriveKp1);
  EXPECT_FALSE(w->isClosed());
  QApplication::processEvents();
  EXPECT_TRUE(w->isClosed());
}

// A step whose capture gives up its attempts: the gains go back (the drive answers again), and
// then the window reports the failure of the step and closes.
TEST_F(PositionTuning, AFailedStepPutsTheGainsBackBeforeTheReport) {
  open();
  // In the second step's capture: its first block is answered, the next one never.
  when([&] { return rig.count(3, 256) == 2; }, [&] { rig.drive.faults().failNext = 12; });
  std::optional<int> kpAtReport;
  dialogs.onMessage = [&](const Message&) { kpAtReport = rig.drive.reg(reg::kPositionHighKp); };
  sweepButton()->click();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].title, "Cmmunication Error");
  EXPECT_TRUE(dialogs.messages[0].text.startsWith(
      "Unable to communicate with the connected drive. Check your connection"));
  EXPECT_EQ(kpAtReport, kDriveKp1);
  ASSERT_TRUE(w->lastSweep().has_value());
  EXPECT_EQ(w->lastSweep()->end, SweepEnd::StepFailed);
  EXPECT_TRUE(w->lastSweep()->writtenBack);
  EXPECT_TRUE(w->isClosed());
}

TEST_F(PositionTuning, TheHistoryAndTheTickedRunsAreSavedAsCsv) {
  open();
  w->plotExport()->now = [] { return QDateTime({2026, 12, 18}, {19, 2}); };
  EXPECT_FALSE(w->saveHistoryCsv());
  // Both commands stand in the Export button's menu, after the plot's own.
  auto* button = w->findChild<QToolButton*>("exportButton");
  ASSERT_NE(button, nullptr);
  QStringList names;
  for (QAction* a : button->menu()->actions()) names << a->objectName();
  EXPECT_TRUE(names.endsWith("saveTickedRunsCsv"));
  EXPECT_TRUE(names.contains("saveHistoryCsv"));
  for (const char* kp : {"97", "30"}) {
    type(PositionBox::Kp1, kp);
    click();
    click();
  }
  QTemporaryDir folder;
  dialogs.saveNames = {folder.filePath("runs.csv"), folder.filePath("samples.csv")};
  ASSERT_TRUE(w->saveHistoryCsv());
  EXPECT_EQ(dialogs.proposedNames.back(), "position-mode-history-2026-12-18-1902.csv");
  const QStringList runs = csvLines(folder.filePath("runs.csv"));
  ASSERT_EQ(runs.size(), 3);
  const QStringList header = runs[0].split(',');
  const auto kp = header.indexOf("Kp1"), rms = header.indexOf("RMS following error (pulses)");
  ASSERT_GE(kp, 0);
  ASSERT_GE(rms, 0);
  EXPECT_EQ(runs[1].split(',')[kp], "97");
  EXPECT_EQ(runs[2].split(',')[kp], "30");
  EXPECT_FALSE(runs[2].split(',')[rms].isEmpty());

  EXPECT_FALSE(w->saveTickedRunsCsv());  // nothing ticked
  tick(2);
  ASSERT_TRUE(w->saveTickedRunsCsv());
  EXPECT_EQ(dialogs.proposedNames.back(), "position-mode-runs-2026-12-18-1902.csv");
  const QStringList samples = csvLines(folder.filePath("samples.csv"));
  ASSERT_EQ(samples.size(), 1 + kSamples);
  EXPECT_TRUE(samples[0].startsWith("Run 2 Time (ms),Run 2 Current (A),Run 2 Velocity (rpm)"))
      << samples[0].toStdString();
  EXPECT_NEAR(samples.back().split(',')[3].toDouble(), app.traces.posErr[kSamples - 1], 0.05);
  EXPECT_TRUE(dialogs.messages.empty());
}

}  // namespace
}  // namespace kestrune
