#pragma once
// The Scope (Form5): captures position error, velocity and current again and again while the
// drive runs under its normal command source, and after a stop can show the frequency
// characteristic of the last velocity trace.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <array>

#include "analysis/frequency_characteristic.h"
#include "plot/marker_readout_label.h"
#include "plot/plot_export.h"
#include "plot/trace_view.h"
#include "traces/capture_loop.h"
#include "ui/tool_dialog.h"

namespace kestrune {

class ScopeWindow final : public ToolDialog {
  Q_OBJECT
 public:
  ScopeWindow(AppState& app, Dialogs& dialogs, QWidget* parent = nullptr);

  // The main window's "Scope" command while the Scope is open: switches the capture timer off
  // when it runs and on when it does not.
  void toggleAcquisition();
  bool acquisitionRunning() const { return loop_->active(); }
  TraceView* view() const { return view_; }
  // The readout of the markers A and B, under the plot.
  MarkerReadoutLabel* markerReadout() const { return markerReadout_; }
  // Save as PNG or CSV and copy, from the plot's context menu and Ctrl+C.
  PlotExporter* plotExport() const { return plotExport_; }

 public slots:
  // The capture timer (Timer1): one capture cycle.
  void onCaptureTick() { loop_->tick(); }

 protected:
  // Reads the encoder resolution and selects the capture channels.
  void opening() override;
  bool mayClose() override;
  void closing() override;
  // Escape does not close the Scope, so a stray key does not lose the capture on screen; the
  // close box and Alt+F4 do.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void buildControls();
  QWidget* buildControlStrip();
  QWidget* buildMarkerRow(QWidget* parent);
  void startClicked();
  void stopClicked();
  void setIdleControlsEnabled(bool enabled);
  void channelClicked();
  void frequencyClicked(bool ticked);
  void makeLoop();
  void handleCycle(CaptureOutcome outcome);
  void draw();
  void relabel();
  int selectedCode() const;
  PlotSnapshot plotSnapshot() const;

  TraceView* view_ = nullptr;
  // The channel boxes Check1(1..3): current, velocity, position error.
  std::array<QCheckBox*, 4> channelBoxes_{};
  QComboBox* traceTimeBox_ = nullptr;
  QLabel* traceTimeLabel_ = nullptr;
  QPushButton* startStopButton_ = nullptr;
  QCheckBox* frequencyBox_ = nullptr;
  CaptureLoop* loop_ = nullptr;
  PlotExporter* plotExport_ = nullptr;
  MarkerReadoutLabel* markerReadout_ = nullptr;

  bool stopRequest_ = false;
  bool frequencyMode_ = false;
  FftBlock frequencySamples_{};
};

}  // namespace kestrune
