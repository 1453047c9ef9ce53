#pragma once
// The Scope (Form5): captures position error, velocity and current again and again while the
// drive runs under its normal command source, and after a stop can show the frequency
// characteristic of the last velocity trace.

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <array>

#include "analysis/frequency_characteristic.h"
#include "platform/dialogs.h"
#include "shell/app_state.h"
#include "traces/capture_cycle.h"
#include "traces/trace_view.h"

namespace kestrune {

class ScopeWindow final : public QDialog {
  Q_OBJECT
 public:
  ScopeWindow(AppState& app, Dialogs& dialogs, QWidget* parent = nullptr);
  ~ScopeWindow() override;

  // Opens the window modally: runs the opening exchanges inside the dialog's own loop and
  // returns when it has closed. The caller sets ToolWindowOpen first and deletes the window
  // afterwards (deleteLater).
  int openModal();

  // The main window's "Scope" command while the Scope is open: switches Timer1 off when it
  // runs and on when it does not.
  void toggleAcquisition();
  bool acquisitionRunning() const { return timer1_->isActive(); }

  // True once the window has closed (after a failure or at the engineer's request).
  bool isClosed() const { return closed_; }
  TraceView* view() const { return view_; }

 public slots:
  // The opening: read the encoder resolution, select the capture channels.
  void load();
  // Timer1: one capture cycle.
  void timer1Tick();
  // err: the deferred report of a failed opening.
  void errTick();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override { close(); }

 private:
  void buildControls();
  void startClicked();
  void stopClicked();
  void setIdleControlsEnabled(bool enabled);
  void channelClicked();
  void frequencyClicked(bool ticked);
  void communicationFailure();
  void handleCycle(CaptureOutcome outcome);
  void draw();
  void relabel();
  int selectedCode() const;
  bool sequenceGone() const { return closed_; }

  AppState& app_;
  Dialogs& dialogs_;
  TraceView* view_ = nullptr;
  std::array<QCheckBox*, 4> check1_{};  // 1 current, 2 velocity, 3 position error
  QComboBox* combo1_ = nullptr;
  QLabel* label2_ = nullptr;
  QPushButton* command1_ = nullptr;
  QCheckBox* check2_ = nullptr;
  QTimer* timer1_ = nullptr;
  QTimer* err_ = nullptr;

  bool stopRequest_ = false;
  bool blockFailed_ = false;
  bool frequencyMode_ = false;
  bool drawingMark_ = false;
  bool openingFailed_ = false;
  bool cycleRunning_ = false;
  bool closed_ = false;
  bool marksRaised_ = false;
  FftBlock frequencySamples_{};
};

}  // namespace kestrune
