#pragma once
// The Position Mode window (Form3): tunes the drive's position and velocity loops with a test
// motion that the drive's own pulse generator runs, capturing and plotting position error,
// velocity and current until the motion's run time is over. It is the view of its run
// controller: the form's clicks go to the controller, and what the controller emits shows in
// the form and on the plot.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <functional>
#include <memory>

#include "plot/trace_view.h"
#include "ui/tool_dialog.h"
#include "windows/position_mode/position_mode_controller.h"
#include "windows/position_mode/position_mode_inputs.h"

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
  // Keeps the capture shown as faint curves under the later ones, until it is unticked.
  QCheckBox* keepReferenceBox() const;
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

  std::unique_ptr<PositionModeForm> form_;
  std::unique_ptr<PositionModePlot> plot_;
  PositionModeController* run_ = nullptr;
  std::function<void(const QString&)> tripNotice_;
  PositionTest startedTest_;  // the boxes of the last Start: the gains of the captures shown
  QPalette figuresPalette_;   // the figures line's own colours, red only after a trip
  // The figures line holds the figures of the capture shown or, while it has one, the run's
  // state.
  QString shownFigures_;
  QString runNote_;
  QPoint place_;  // where the window opens: left 3000, top 2000 twips, kept on the screen
};

}  // namespace kestrune
