#pragma once
// The Current Loop window (Form1): the drive's current-loop gains, a current step of a chosen
// amplitude and the current the drive recorded during it, redrawn every 100 ms with a zoom;
// markers A and B with their readout, the tuning history of the connection beside the plot
// (ticked runs drawn faint under the live curve), a gain sweep, and the export of it all.

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "link/drive_link.h"
#include "plot/plot_surface.h"
#include "ui/tool_dialog.h"
#include "windows/current_loop/current_loop_export.h"
#include "windows/current_loop/current_loop_inputs.h"
#include "windows/current_loop/current_loop_markers.h"
#include "windows/current_loop/current_loop_painter.h"
#include "windows/current_loop/current_loop_runner.h"
#include "windows/current_loop/current_loop_zoom.h"
#include "windows/current_loop/sweep_dialog.h"
#include "windows/tuning/history_list.h"

namespace kestrune {

class CurrentLoopWindow final : public ToolDialog {
  Q_OBJECT
 public:
  CurrentLoopWindow(AppState& app, Dialogs& dialogs, QWidget* parent = nullptr);

  // True when the three boxes hold acceptable values; otherwise the first bad box's message,
  // its replacement text, the focus back into it, and false.
  bool checkInputs();

  const StepResponse& response() const { return response_; }
  const StepResponseZoom& zoom() const { return zoom_; }
  PlotSurface* plot() const { return plot_; }
  // Saving or copying the plot: the Export button's menu, Ctrl+C, and the context menu of the
  // figures line under the plot (the plot's own right button goes back to the whole response).
  StepExporter* plotExport() const { return exporter_; }
  CurrentLoopRunner* runner() const { return runner_; }
  HistoryList* historyList() const { return historyList_; }
  int lineWidth() const { return lineWidth_; }
  float lastKp() const { return runner_->stepTest().last.kp; }
  float lastKi() const { return runner_->stepTest().last.ki; }
  float lastTestCurrent() const { return runner_->stepTest().last.testCurrent; }
  // The gains and test current the response shown was recorded with.
  const CurrentLoopValues& responseGains() const { return responseGains_; }
  // The ticked runs of the history, drawn faint under the response, oldest first.
  std::vector<const TuningRun*> keptRuns() const;
  const PlotMarkers& markers() const { return markers_; }
  // How far apart the drive records the samples, for the figures, the markers' times and the
  // time scale in milliseconds.
  void setSamplePeriodMs(double ms);
  // The faults the drive recorded during the last Test (fault-history bits), if it tripped.
  std::optional<uint16_t> lastTrip() const { return trip_; }
  // Told "Drive tripped: Over Current" when a Test trips the drive, for the main window's
  // status line.
  void setTripNotice(std::function<void(const QString&)> notice) {
    tripNotice_ = std::move(notice);
  }
  // Asks for the sweep to run; by default the Gain Sweep dialog, whose Start answers.
  std::function<std::optional<SweepRequest>(const SweepDialogSetup&)> askSweep;
  // The summary of the last sweep, if one ran since the window opened.
  const std::optional<SweepSummary>& lastSweep() const { return lastSweep_; }
  QMenu* exportMenu() const { return exportMenu_; }

 public slots:
  // The Test button (cmdTest): check, write the gains and the test current, run the step and
  // read it back.
  void onTestClicked();
  // The redraw timer (DataSource): draws the current view.
  void onRedrawTick();
  // The Sweep button: the dialog, then the sweep; while a sweep runs the button stops it.
  void onSweepClicked();
  // Runs a sweep as the dialog's Start does.
  bool startSweep(const SweepRequest& request);
  // The Use button: the gains of the sweep's fastest run into the Kp and Ki boxes.
  void useChosenGains();
  // Drops a marker on the sample nearest `sampleX`; clears both.
  void dropMarker(Marker which, double sampleX);
  void clearMarkers();
  // The history's exports: one row per run, and the samples of the ticked runs.
  bool saveHistoryCsv();
  bool saveTickedRunsCsv();

 protected:
  // Reads Kp and Ki into their boxes.
  void opening() override;
  // Not while an exchange runs: closing writes to the drive, which must not cut into it. A
  // sweep is asked to stop, and the window closes when it has.
  bool mayClose() override;
  // Leaves the step test mode (register 2 = 0).
  void closing() override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Escape clears the markers while there are any; otherwise it closes the window as before.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void buildControls();
  QLayout* buildBoxColumn();
  // The plot, and the lines under it.
  QLayout* buildPlot();
  QWidget* buildHistoryPanel();
  void buildExportMenu();
  void connectRunner();
  CurrentLoopTexts texts() const;
  bool readGain(uint16_t reg, QLineEdit* box, float& last, int entry);
  void communicationFailure();
  void runnerFailed(CurrentLoopRunner::Failure failure);
  void responseRead(const StepTest::Result& result, int run);
  void tripChecked(std::optional<uint16_t> newFaults);
  void runnerStateChanged();
  void sweepProgressed(const SweepProgress& progress);
  void sweepEnded(const SweepSummary& summary);
  void tickChanged(int run, bool ticked);
  void refreshHistory();
  void showFigures();
  void showMarkerReadout();
  void redraw();
  // What the last frame was drawn from.
  struct DrawnFrame {
    bool responseShown = false;
    StepResponse response{};
    std::vector<int> kept;
    CurrentLoopValues responseGains;
    double samplePeriodMs = 0;
    StepView view;
    float testCurrent = 0;
    int lineWidth = 1;
    std::optional<int> markerA, markerB;
    QSize size;
    bool operator==(const DrawnFrame&) const = default;
  };
  DrawnFrame currentFrame() const;
  PlotPoint plotPoint(QPointF px) const;
  void mousePressed(const PlotSurface::Mouse& m);
  void mouseMoved(const PlotSurface::Mouse& m);
  void mouseReleased(const PlotSurface::Mouse& m);
  bool paintDrag(QPainter& painter);
  void markerKey(Marker which);
  std::vector<StepMarkerCurve> markerCurves() const;
  StepPlot plotFrame() const;
  StepExportView exportView() const;
  std::vector<ExportColumn> sampleColumns() const;

  // Text1(0) Kp, Text1(1) Ki, Text1(2) test current.
  std::array<QLineEdit*, 3> boxes_{};
  QPushButton* testButton_ = nullptr;
  QPushButton* sweepButton_ = nullptr;
  QPushButton* exportButton_ = nullptr;
  QMenu* exportMenu_ = nullptr;
  PlotSurface* plot_ = nullptr;
  // The plot and the history side by side; the engineer can give either more room.
  QSplitter* splitter_ = nullptr;
  QTimer* redrawTimer_ = nullptr;
  // Label3(0..3): the hidden readouts of the view ("value(A):", "TimeValue(sample):", the view's
  // height and width).
  std::array<QLabel*, 4> readouts_{};
  // Under the plot: the figures of the last response, and the markers' readout.
  QLabel* figuresLine_ = nullptr;
  QPalette figuresPalette_;
  QLabel* markerLine_ = nullptr;
  // Beside the plot: the history, the sweep's progress or outcome, and Use.
  HistoryList* historyList_ = nullptr;
  QLabel* sweepLine_ = nullptr;
  QPushButton* useButton_ = nullptr;
  StepExporter* exporter_ = nullptr;
  CurrentLoopRunner* runner_ = nullptr;

  StepResponse response_{};
  CurrentLoopValues responseGains_;
  StepResponseZoom zoom_;
  double samplePeriodMs_ = kDefaultStepSamplePeriodMs;
  bool responseShown_ = false;
  std::optional<DrawnFrame> drawn_;
  StepFrameParts kept_;  // of the last frame, for the next one
  int lineWidth_ = 1;
  bool checking_ = false;
  std::optional<uint16_t> trip_;
  std::function<void(const QString&)> tripNotice_;
  PlotMarkers markers_;
  // Where the left button went down, and whether the pointer has since moved far enough for
  // a drag (a zoom) rather than a click (a step back, or a marker with Ctrl).
  std::optional<QPointF> pressedAt_;
  Qt::KeyboardModifiers pressedWith_;  // the keys held as the button went down
  bool dragged_ = false;
  std::optional<SweepSummary> lastSweep_;
  bool closeAfterSweep_ = false;  // the engineer closed the window during a sweep
};

}  // namespace kestrune
