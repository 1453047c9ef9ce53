#pragma once
// The Position Mode window (Form3): tunes the drive's position and velocity loops with a test
// motion that the drive's own pulse generator runs, capturing and plotting position error,
// velocity and current until the motion's run time is over.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <array>
#include <memory>

#include "plot/trace_view.h"
#include "traces/capture_cycle.h"
#include "ui/tool_dialog.h"
#include "windows/position_mode/position_mode_inputs.h"

namespace kestrune {

class CursorReadoutBar;
class CurveColourButtons;
class PlotExporter;
struct PlotSnapshot;

class PositionModeWindow final : public ToolDialog {
  Q_OBJECT
 public:
  PositionModeWindow(AppState& app, Dialogs& dialogs, QWidget* parent = nullptr);
  ~PositionModeWindow() override;

  TraceView* view() const { return view_; }
  CursorReadoutBar* readout() const { return readout_; }
  // Peak and RMS following error and peak current of the capture shown, beside the readout.
  QLabel* figures() const { return figures_; }
  // Keeps the capture shown as faint curves under the later ones, until it is unticked.
  QCheckBox* keepReferenceBox() const { return keepReferenceBox_; }
  // The plot's context menu and Ctrl+C: the picture as PNG or on the clipboard, the samples as
  // CSV.
  PlotExporter* plotExport() const { return plotExport_; }
  QLineEdit* box(PositionBox box) const { return boxes_[static_cast<size_t>(box)]; }
  bool started() const { return started_; }
  // The run time of the last Start or Stop, in ms.
  float runTime() const { return runTimeMs_; }
  // When the motion of the last Start was started, on the link's clock.
  int64_t startTime() const { return startTimeMs_; }
  bool capturing() const { return captureTimer_->isActive(); }

 public slots:
  // A click on any of the Start/Stop buttons Command1(0..3); Command1(3)'s caption decides.
  void onStartStopClicked();
  // The DataSource timer: one repeated capture of the run.
  void onCaptureTick();

 protected:
  // Reads the fourteen registers of the gains and the encoder resolution, stops any motion.
  void opening() override;
  bool mayClose() override;
  void closing() override;

 private:
  class SequenceScope;
  enum class TickEnd { None, Stopped, RunOver };

  void buildControls();
  QWidget* buildGainFrames();
  QWidget* buildPulseFrame();
  QWidget* buildScopeFrame();
  QWidget* buildTabs();
  QLineEdit* makeBox(PositionBox box, const QString& text);
  QCheckBox* makeChannelBox(int index, const char* caption, bool enabled);
  QPushButton* colourButton(int index);
  QPushButton* makeStartStopButton(int index);

  bool readOpeningRegisters();
  PositionBoxValues boxValues() const;
  bool inputsAccepted(const PositionBoxValues& values);
  void startSequence(const PositionBoxValues& values);
  void stopSequence();
  bool writeGains(const PositionBoxValues& values);
  bool writeProfile(const PositionBoxValues& values);
  void noteProfileWrite(uint16_t reg, float value);
  bool singleCapture();
  CaptureOptions captureOptions();
  void handleTick(CaptureOutcome outcome);
  void stopRun();
  bool talk(const Exchange& exchange);
  void communicationFailure();

  bool captionIsStart() const;
  void setCaptions(const char* caption);
  void setRunControlsEnabled(bool enabled);
  void updateDrawingMark();
  void showPositionErrorOnly();
  void drawCapture();
  PlotSnapshot plotSnapshot() const;
  void channelClicked(int index);
  void keepReferenceClicked(bool keep);
  void showProgress();
  int selectedCode() const;

  TraceView* view_ = nullptr;
  CursorReadoutBar* readout_ = nullptr;
  QLabel* figures_ = nullptr;
  PlotExporter* plotExport_ = nullptr;
  std::unique_ptr<CurveColourButtons> colourButtons_;
  std::array<QLineEdit*, kPositionBoxCount> boxes_{};
  std::array<QCheckBox*, 9> channelBoxes_{};        // Check1(0..8)
  std::array<QPushButton*, 4> startStopButtons_{};  // Command1(0..3)
  QCheckBox* keepReferenceBox_ = nullptr;
  QComboBox* traceTimeBox_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  QTimer* captureTimer_ = nullptr;

  QPoint place_;  // where the window opens: left 3000, top 2000 twips, kept on the screen
  GainValues lastGains_{};
  float runTimeMs_ = 0;
  int64_t startTimeMs_ = 0;
  bool started_ = false;
  bool captureShown_ = false;
  bool anyCaptureDrawn_ = false;  // since the opening: there are samples to export
  // A capture never completed or could not be read: the plot shows no curves any more.
  bool captureFailed_ = false;
  // The Start sequence armed a capture that has not been read yet.
  bool captureArmed_ = false;
  bool awaitingCapture_ = false;  // a single capture is on the stack
  bool closeAtOnce_ = false;
  int sequences_ = 0;  // the window's own sequences on the stack
  bool tickRunning_ = false;
  TickEnd tickEnd_ = TickEnd::None;
};

}  // namespace kestrune
