#pragma once
// The repeated captures of a run, as the Scope and the Position Mode window both take them: a
// 50 ms timer whose every tick runs one capture cycle, unless the last one still waits for the
// drive. The run controller that owns the loop says whether a tick may capture, how a cycle is
// paced and where it looks for a stop, and hears how each cycle ended. No widgets.

#include <QObject>
#include <QString>
#include <functional>

#include "traces/capture_cycle.h"

class QTimer;

namespace kestrune {

class CaptureLoop final : public QObject {
  Q_OBJECT
 public:
  static constexpr int kTickMs = 50;

  // What the owner of the loop decides. Every part may be left empty.
  struct Run {
    // Asked at a tick before its cycle: false lets the tick pass without one. It may run a
    // sequence of its own (the stop that ends a run).
    std::function<bool()> mayCapture;
    // The options of the next cycle; the loop fills in `abandoned` from `gone`.
    std::function<CaptureOptions()> options;
    // The owner's window has closed or is going: the loop sends nothing more.
    std::function<bool()> gone;
    // After each cycle, unless the owner went away during it. A failed cycle has stopped the
    // timer first, so that no tick runs while the failure is reported.
    std::function<void(CaptureOutcome)> ended;
  };

  // `timerName`: the timer's object name, as the window's tests know it.
  CaptureLoop(DriveLink& link, TraceState& traces, const QString& timerName,
              QObject* parent = nullptr);

  void setRun(Run run) { run_ = std::move(run); }
  // The timer: a tick every 50 ms from now, until stop().
  void start();
  void stop();
  bool active() const;
  // A cycle is on the stack, waiting for the drive.
  bool cycleRunning() const { return cycleRunning_; }
  // One cycle now, outside the timer (a run's first capture, which its sequence armed), the
  // drive marked busy while it runs. Abandoned when the owner went away meanwhile; `ended` is
  // not told, the caller has the outcome.
  CaptureOutcome captureNow(CaptureOptions options);

 public slots:
  // One tick: one capture cycle, unless one is running already or the owner says no.
  void tick();

 private:
  bool gone() const { return run_.gone && run_.gone(); }

  DriveLink& link_;
  TraceState& traces_;
  QTimer* timer_;
  Run run_;
  bool cycleRunning_ = false;
};

}  // namespace kestrune
