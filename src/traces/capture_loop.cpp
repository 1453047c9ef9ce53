/*
 * Runs capture cycles one at a time, from a timer or on request, and passes a tick's outcome to
 * the owner's callbacks. tick() goes through captureNow(), and cycleRunning_ keeps a tick that
 * arrives during a wait from starting a second cycle. Either method can outlive the object, so
 * both test a guarded pointer first.
 */
#include "traces/capture_loop.h"

#include <QPointer>
#include <QTimer>

#include "link/drive_sequence.h"

namespace kestrune {

CaptureLoop::CaptureLoop(DriveLink& link, TraceState& traces, const QString& timerName,
                         QObject* parent)
    : QObject(parent), link_(link), traces_(traces), timer_(new QTimer(this)) {
  timer_->setObjectName(timerName);
  timer_->setInterval(kTickMs);
  connect(timer_, &QTimer::timeout, this, &CaptureLoop::tick);
}

void CaptureLoop::start() {
  timer_->start();
}

void CaptureLoop::stop() {
  timer_->stop();
}

bool CaptureLoop::active() const {
  return timer_->isActive();
}

CaptureOutcome CaptureLoop::captureNow(CaptureOptions options) {
  // The owner may be destroyed with its window during any wait of the cycle.
  const QPointer<CaptureLoop> self(this);
  options.abandoned = [self] { return !self || self->gone(); };
  cycleRunning_ = true;
  CaptureOutcome outcome;
  {
    // Scoped so that the sequence has ended before the outcome goes back and `ended` is called.
    const DriveSequence cycle(link_);
    outcome = runCaptureCycle(link_, traces_, options);
  }
  // Must come before cycleRunning_ is written, as the member may no longer exist.
  if (!self) return CaptureOutcome::Abandoned;
  cycleRunning_ = false;
  return gone() ? CaptureOutcome::Abandoned : outcome;
}

void CaptureLoop::tick() {
  // Ticks that fall due while a cycle waits for the drive start nothing.
  if (cycleRunning_ || gone()) return;
  if (run_.mayCapture && !run_.mayCapture()) return;
  const QPointer<CaptureLoop> self(this);
  const CaptureOutcome outcome = captureNow(run_.options ? run_.options() : CaptureOptions{});
  if (!self || outcome == CaptureOutcome::Abandoned) return;
  if (outcome == CaptureOutcome::Failed) timer_->stop();
  if (run_.ended) run_.ended(outcome);
}

}  // namespace kestrune
