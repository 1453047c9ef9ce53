#pragma once
// The Current Loop window (Form1): the drive's current-loop gains, a current step of a chosen
// amplitude and the current the drive recorded during it, redrawn every 100 ms with a zoom.

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <array>
#include <optional>

#include "link/drive_link.h"
#include "platform/app_settings.h"
#include "plot/plot_export.h"
#include "plot/plot_surface.h"
#include "ui/tool_dialog.h"
#include "windows/current_loop/current_loop_inputs.h"
#include "windows/current_loop/current_loop_zoom.h"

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
  // Saving or copying the response: Ctrl+C, and the context menu of the figures line under the
  // plot (the plot's own right button goes back to the whole response).
  PlotExporter* plotExport() const { return plotExport_; }
  int lineWidth() const { return lineWidth_; }
  float lastKp() const { return lastKp_; }
  float lastKi() const { return lastKi_; }
  float lastTestCurrent() const { return lastTestCurrent_; }
  // The response kept as the faint reference curve, if any.
  const std::optional<StepResponse>& reference() const { return reference_; }
  // How far apart the drive records the samples, for the figures in milliseconds.
  void setSamplePeriodMs(double ms) { samplePeriodMs_ = ms; }

 public slots:
  // The Test button (cmdTest): check, write the gains and the test current, run the step and
  // read it back.
  void onTestClicked();
  // The redraw timer (DataSource): draws the current view.
  void onRedrawTick();

 protected:
  // Reads Kp and Ki into their boxes.
  void opening() override;
  // Not while an exchange runs: closing writes to the drive, which must not cut into it.
  bool mayClose() override;
  // Leaves the step test mode (register 2 = 0).
  void closing() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildControls();
  CurrentLoopTexts texts() const;
  bool readGain(uint16_t reg, QLineEdit* box, float& last, int entry);
  bool writeAndStart();
  void readResponse();
  bool paced(const Exchange& exchange);
  void communicationFailure();
  void redraw();
  // What the last frame was drawn from.
  struct DrawnFrame {
    bool responseShown = false;
    StepResponse response{};
    std::optional<StepResponse> reference;
    StepView view;
    float testCurrent = 0;
    int lineWidth = 1;
    QSize size;
    bool operator==(const DrawnFrame&) const = default;
  };
  DrawnFrame currentFrame() const;
  PlotPoint plotPoint(QPointF px) const;
  void mousePressed(const PlotSurface::Mouse& m);
  void mouseMoved(const PlotSurface::Mouse& m);
  void mouseReleased(const PlotSurface::Mouse& m);
  void paintDrag(QPainter& painter);
  void keepReferenceClicked(bool keep);
  void showFigures();
  PlotSnapshot plotSnapshot() const;

  // Text1(0) Kp, Text1(1) Ki, Text1(2) test current.
  std::array<QLineEdit*, 3> boxes_{};
  QPushButton* testButton_ = nullptr;
  PlotSurface* plot_ = nullptr;
  QTimer* redrawTimer_ = nullptr;
  // Label3(0..3): the hidden readouts of the view ("value(A):", "TimeValue(sample):", the view's
  // height and width).
  std::array<QLabel*, 4> readouts_{};
  // Under the plot: the figures of the last response, and whether it stays as a reference.
  QLabel* figuresLine_ = nullptr;
  QCheckBox* keepReferenceBox_ = nullptr;
  PlotExporter* plotExport_ = nullptr;

  float lastKp_ = 0, lastKi_ = 0, lastTestCurrent_ = 0;
  StepResponse response_{};
  std::optional<StepResponse> reference_;
  StepResponseZoom zoom_;
  double samplePeriodMs_ = kDefaultStepSamplePeriodMs;
  bool responseShown_ = false;
  std::optional<DrawnFrame> drawn_;
  int lineWidth_ = 1;
  bool checking_ = false;
};

}  // namespace kestrune
