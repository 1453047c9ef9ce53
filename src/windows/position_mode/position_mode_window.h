#pragma once
// The Position Mode window (Form3): tunes the drive's position and velocity loops with a test
// motion that the drive's own pulse generator runs, capturing and plotting position error,
// velocity and current until the motion's run time is over. Beside the plot, the tuning history
// of the connection (ticked runs drawn faint under the live curves) and a gain sweep. It is the
// view of its run controllers: the form's clicks go to them, and what they emit shows in the
// form, the side list and on the plot.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "plot/trace_view.h"
#include "ui/tool_dialog.h"
#include "windows/position_mode/position_mode_controller.h"
#include "windows/position_mode/position_mode_inputs.h"
#include "windows/position_mode/position_mode_sweep_runner.h"
#include "windows/tuning/gain_sweep_dialog.h"
#include "windows/tuning/history_list.h"

namespace kestrune {

class CursorReadoutBar;
class PlotExporter;
class PositionModeForm;
class PositionModePlot;

class PositionModeWindow final : public ToolDialog {
  Q_OBJECT
 public:
  PositionModeWindow(AppState& app, Dialogs& dialogs, QWidget* parent = nullptr);
  ~PositionModeWindow() override;

  PositionModeController& run() const { return *run_; }
  TraceView* view() const;
  CursorReadoutBar* readout() const;
  // Peak and RMS following error and peak current of the capture shown, beside the readout.
  QLabel* figures() const;
  // One row per Start of the connection; a tick draws the run faint under the live curves.
  HistoryList* historyList() const { return historyList_; }
  PositionSweepRunner* sweep() const { return sweep_; }
  // The ticked runs of the history, oldest first.
  std::vector<const TuningRun*> keptRuns() const;
  // What the sweep dialog is opened with, and the dialog itself by default: its Start answers.
  struct SweepSetup {
    PositionTest boxes;
    double peakCurrentA = 0;  // the drive's MAX Current, the default limit; 0 for none
    int64_t stepMs = 0, gainWriteMs = 0;
    QChar separator = '.';
  };
  std::function<std::optional<PositionSweepRequest>(const SweepSetup&)> askSweep;
  // The summary of the last sweep since the window opened.
  const std::optional<PositionSweepSummary>& lastSweep() const { return lastSweep_; }
  // The plot's context menu and Ctrl+C: the picture as PNG or on the clipboard, the samples as
  // CSV.
  PlotExporter* plotExport() const;
  QLineEdit* box(PositionBox box) const;
  // A Start has been taken since the opening.
  bool started() const;
  // The run time of the last Start, in ms.
  float runTime() const { return run_->runTime(); }
  // When the motion of the last Start was started, on the link's clock.
  int64_t startTime() const { return run_->startTime(); }
  bool capturing() const { return run_->loop().active(); }
  // Told "Drive tripped: Following Error" when a run trips the drive, for the main window's
  // status line.
  void setTripNotice(std::function<void(const QString&)> notice) {
    tripNotice_ = std::move(notice);
  }

 public slots:
  // A click on any of the four Start/Stop buttons; the main one's caption decides.
  void onStartStopClicked();
  // The run's capture timer: one repeated capture of the run.
  void onCaptureTick();
  // The Sweep button: the dialog, then the sweep; while a sweep runs the button ends it after
  // the running move.
  void onSweepClicked();
  // Runs a sweep as the dialog's Start does; false when it cannot start.
  bool startSweep(const PositionSweepRequest& request);
  // The Use button: the value of the sweep's chosen run into its gain's box (a low-speed
  // feed-forward gain, which Start never writes, to the drive as well).
  void useChosenGain();
  // The history's exports: one row per run, and the samples of the ticked runs.
  bool saveHistoryCsv();
  bool saveTickedRunsCsv();

 protected:
  // Reads the fourteen registers of the gains and the encoder resolution, stops any motion.
  void opening() override;
  bool mayClose() override;
  void closing() override;

 private:
  void showRun();
  void showProgress();
  void showCapture();
  void channelClicked(int index);
  void showTrip(const QString& text);
  void showRunNote(const QString& note);
  QWidget* buildHistoryPanel();
  void addHistoryExports();
  void connectSweep();
  void commFailure(bool captureLost);
  void tickChanged(int run, bool ticked);
  void refreshHistory();
  void widenHistory();
  void showKeptRuns();
  void sweepStateChanged();
  void sweepEnded(const PositionSweepSummary& summary);

  std::unique_ptr<PositionModeForm> form_;
  std::unique_ptr<PositionModePlot> plot_;
  PositionModeController* run_ = nullptr;
  PositionSweepRunner* sweep_ = nullptr;
  std::function<void(const QString&)> tripNotice_;
  // The plot and the history side by side; the engineer can give either more room.
  QSplitter* splitter_ = nullptr;
  // Beside the plot: Sweep and Use, the history, the sweep's progress or outcome.
  HistoryList* historyList_ = nullptr;
  QMenu* historyMenu_ = nullptr;
  QPushButton* sweepButton_ = nullptr;
  QPushButton* useButton_ = nullptr;
  QLabel* sweepLine_ = nullptr;
  std::optional<PositionSweepSummary> lastSweep_;
  bool closeAfterSweep_ = false;  // the engineer closed the window during a sweep
  bool opened_ = false;           // the opening's reads went through: a sweep may start
  QPalette figuresPalette_;       // the figures line's own colours, red only after a trip
  // The figures line holds the figures of the capture shown or, while it has one, the run's
  // state.
  QString shownFigures_;
  QString runNote_;
  QPoint place_;  // where the window opens: left 3000, top 2000 twips, kept on the screen
};

}  // namespace kestrune
