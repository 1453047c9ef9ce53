#include "windows/position_mode/position_mode_controller.h"

#include <QPointer>

#include "link/registers.h"
#include "session/messages.h"
#include "settings/fault_report.h"
#include "windows/position_mode/position_mode_profile.h"

namespace kestrune {

namespace {

constexpr int kPollLimit = 17;
constexpr int kStopAttemptPauseMs = 200;
constexpr int kClosingWaitMs = 200;

Exchange motionStop() {
  return Exchange::write(reg::kMotionCommand, reg::kMotionStop);
}

}  // namespace

// Whether the controller is still there after a wait: its window may have closed, or have been
// destroyed with the controller, while the wait processed events.
class PositionModeController::Presence {
 public:
  explicit Presence(const PositionModeController* run) : run_(run) {}
  bool gone() const { return !run_ || run_->state_ == PositionRunState::Closing; }

 private:
  QPointer<const PositionModeController> run_;
};

PositionModeController::PositionModeController(AppState& app, Dialogs& dialogs, QObject* parent)
    : QObject(parent),
      app_(app),
      dialogs_(dialogs),
      loop_(new CaptureLoop(app.link, app.traces, "DataSource", this)) {
  CaptureLoop::Run run;
  run.mayCapture = [this] { return mayCapture(); };
  run.options = [this] { return tickOptions(); };
  run.gone = [this] { return state_ == PositionRunState::Closing; };
  run.ended = [this](CaptureOutcome outcome) { captureEnded(outcome); };
  loop_->setRun(std::move(run));
}

PositionModeController::~PositionModeController() = default;

void PositionModeController::setState(PositionRunState state) {
  if (state_ == state) return;
  state_ = state;
  emit stateChanged(state);
}

void PositionModeController::forgetClosingMark(AppState& app) {
  app.PositionModeClosing = false;
}

void PositionModeController::setClosingMark(bool closing) {
  app_.PositionModeClosing = closing;
}

// ---- Opening --------------------------------------------------------------------------------

bool PositionModeController::mayOpen() {
  if (!app_.PositionModeClosing) return true;
  setState(PositionRunState::Closing);
  return false;
}

PositionModeController::OpeningEnd PositionModeController::open() {
  closeAfterOpening_ = false;
  const OpeningEnd end = openingSequence();
  // Once the opening's sequence is over, so that the drive shows idle for the close.
  if (end == OpeningEnd::Opened && closeAfterOpening_) {
    closeAfterOpening_ = false;
    emit closeDue();
  }
  return end;
}

PositionModeController::OpeningEnd PositionModeController::openingSequence() {
  const Presence presence(this);
  DriveSequence sequence(app_.link);
  setState(PositionRunState::Opening);
  bool ok = readOpeningRegisters();
  if (presence.gone()) return OpeningEnd::Gone;
  // No motion may be left running from an earlier test.
  if (ok) ok = app_.link.exchange(motionStop());
  if (presence.gone()) return OpeningEnd::Gone;
  // The history a trip during the first run is found against.
  if (ok) ok = tripWatch_.start(app_.link);
  if (presence.gone()) return OpeningEnd::Gone;
  setState(PositionRunState::Idle);
  if (!ok) {
    // The window reports it a second later, once it is on screen.
    sequence.keepBusy();
    return OpeningEnd::Failed;
  }
  emit opened();
  return OpeningEnd::Opened;
}

bool PositionModeController::readOpeningRegisters() {
  const Presence presence(this);
  DriveLink& link = app_.link;
  for (uint16_t r : kOpeningReads) {
    const bool ok = link.exchange(Exchange::read(r));
    if (presence.gone() || !ok) return false;
    const float value = static_cast<float>(link.replyWord(0).value_or(0));
    if (r == reg::kEncoderResolution) {
      app_.traces.encoderResolution = value;
      app_.image[kEntryEncoderResolution] = value;
    } else if (const int g = gainIndexOfRegister(r); g >= 0) {
      lastGains_[static_cast<size_t>(g)] = value;
      app_.image[kGainBoxes[g].entry] = value;
      emit gainRead(g, value);
    }
    if (r == kProgressAfterRegister) emit openingHalfway();
  }
  return true;
}

// ---- Start ----------------------------------------------------------------------------------

bool PositionModeController::inputsAccepted(const PositionBoxValues& values) {
  const auto failure = checkPositionInputs(values, app_.traces.encoderResolution);
  if (!failure) return true;
  dialogs_.message({failure->message, MessageIcon::Error, kPositionInvalidValueTitle});
  emit inputRefused(failure->box);
  return false;
}

void PositionModeController::start(const PositionTest& test) {
  // A Start while one of the window's sequences runs (the opening reads, a Start still writing,
  // a Stop unwinding) would run two sequences into each other.
  if (state_ != PositionRunState::Idle) return;
  if (!inputsAccepted(test.boxes)) return;
  setClosingMark(false);
  motionStartedAt_.reset();
  runTimeTold_ = false;
  startedTest_ = test;
  runNumber_ = 0;
  runTimeMs_ = runTimeMs(pulseSettingsOf(test.boxes), valueOf(test.boxes, PositionBox::Repeats),
                         app_.traces.encoderResolution);
  emit startTaken();
  runStart(test);
}

void PositionModeController::runStart(const PositionTest& test) {
  const DriveSequence sequence(app_.link);
  setState(PositionRunState::Starting);
  if (!writeGains(test.boxes)) return;
  if (state_ == PositionRunState::Stopping) {
    endStoppedStart();
    return;
  }
  emit stopOffered(true);
  if (!writeProfile(test)) return;
  motionStartedAt_ = app_.link.clock().nowMs();
  emit firstCaptureAwaited();
  if (!firstCapture()) return;
  // A sweep's step takes this capture only. Stopped meanwhile, the run ends here as the first
  // tick would end it: with the stop written once more.
  if (test.oneCapture) {
    if (state_ == PositionRunState::Stopping) stopRun();
    return;
  }
  beginCaptures();
}

bool PositionModeController::writeGains(const PositionBoxValues& values) {
  for (const GainWrite& w : gainWrites(values, lastGains_)) {
    const GainBox& gain = kGainBoxes[w.gain];
    if (!talk(Exchange::write(gain.reg, w.value))) return false;
    // Kept only once the drive has it, so the image never holds a gain the drive refused.
    lastGains_[static_cast<size_t>(w.gain)] = w.value;
    app_.image[gain.entry] = w.value;
  }
  return true;
}

bool PositionModeController::writeProfile(const PositionTest& test) {
  const auto writes =
      profileWrites(pulseSettingsOf(test.boxes), valueOf(test.boxes, PositionBox::Repeats),
                    app_.traces.encoderResolution, test.traceTimeCode);
  for (const ProfileWrite& w : writes) {
    // The last write starts the motion: the run is on.
    if (w.reg == reg::kMotionCommand) setState(PositionRunState::Running);
    if (!talk(Exchange::write(w.reg, w.value))) return false;
    noteProfileWrite(app_.traces, app_.image, w.reg, w.value);
    // A box of the move is kept for the next opening once the drive has its register.
    keepMoveBox(app_.pulseGenerator, w.reg, pulseSettingsOf(test.boxes));
    // A Stop clicked meanwhile: end the motion that may have begun.
    if (state_ == PositionRunState::Stopping) {
      endStoppedStart();
      return false;
    }
  }
  return true;
}

void PositionModeController::endStoppedStart() {
  if (!talk(motionStop())) return;
  setState(PositionRunState::Idle);
}

bool PositionModeController::motionStartGoingOut() const {
  return state_ == PositionRunState::Running && !motionStartedAt_;
}

bool PositionModeController::firstCapture() {
  CaptureOptions o = captureOptions();
  o.arm = false;  // the profile armed it
  const Presence presence(this);
  const CaptureOutcome outcome = loop_->captureNow(o);
  if (presence.gone()) return false;
  switch (outcome) {
    case CaptureOutcome::Abandoned:
      return false;
    case CaptureOutcome::Failed:
      fail(true);
      return false;
    case CaptureOutcome::Closing:  // the window is being closed: nothing to show
    case CaptureOutcome::Stopped:  // not asked for: this capture has no stop points
      return true;
    case CaptureOutcome::Dropped:
      return watchForTrip();
    case CaptureOutcome::Decoded:
      break;
  }
  captureTaken();
  // The run was stopped meanwhile: make sure the motion is over.
  if (state_ == PositionRunState::Stopping && !talk(motionStop())) return false;
  return watchForTrip();
}

void PositionModeController::beginCaptures() {
  // Stopped while the first capture was awaited, the run still gets its timer: that capture
  // has ended the motion, and the first tick writes the stop once more and ends the run.
  loop_->start();
}

// ---- The run's captures ---------------------------------------------------------------------

CaptureOptions PositionModeController::captureOptions() const {
  CaptureOptions o;
  // One poll per trace length: the capture cannot be complete sooner.
  o.pollPauseMs = traceLengthMs(app_.traces.traceTimeCode);
  o.pollLimit = kPollLimit;
  const AppState* app = &app_;
  o.closing = [app] { return app->PositionModeClosing; };
  const Presence presence(this);
  o.abandoned = [presence] { return presence.gone(); };
  return o;
}

CaptureOptions PositionModeController::tickOptions() {
  CaptureOptions o = captureOptions();
  // Stopped by the engineer at any point; at the run's end once the buffer is read, so that the
  // capture taken after the motion is over is not shown. The capture goes on to its end, but
  // the engineer learns at its next poll that the motion is over and may stop it now.
  o.stopRequested = [this](CapturePoint point) {
    if (state_ != PositionRunState::Running) return true;
    if (!runTimePassed()) return false;
    if (!runTimeTold_) {
      runTimeTold_ = true;
      emit runTimeOver();
    }
    return point == CapturePoint::AfterBuffer;
  };
  return o;
}

bool PositionModeController::runTimePassed() const {
  return app_.link.clock().nowMs() - startTime() > runTimeMs_;
}

bool PositionModeController::mayCapture() {
  if (readingHistory_) return false;
  if (state_ == PositionRunState::Running) {
    if (!runBusy_) runBusy_.emplace(app_.link);
    return true;
  }
  if (state_ == PositionRunState::Stopping) stopRun();
  return false;
}

void PositionModeController::captureEnded(CaptureOutcome outcome) {
  switch (outcome) {
    case CaptureOutcome::Abandoned:
    case CaptureOutcome::Closing:
      return;
    case CaptureOutcome::Failed:
      fail(true);
      return;
    case CaptureOutcome::Stopped:
    case CaptureOutcome::Dropped:
      if (state_ == PositionRunState::Running) {
        // The run is over: the last capture is not shown, the button keeps "Stop" and the
        // engineer ends the run with it. No capture runs any more, so the drive shows idle.
        loop_->stop();
        runBusy_.reset();
        emit runOver();
      } else {
        stopRun();
      }
      if (outcome == CaptureOutcome::Dropped) watchForTrip();
      return;
    case CaptureOutcome::Decoded:
      captureTaken();
      watchForTrip();
      return;
  }
}

// Every capture of the run that was read whole passes here: the first and the loop's.
void PositionModeController::captureTaken() {
  keepRun();
  emit captureShown();
}

// After a capture whose buffer was read, once its cycle is over: one read of the fault history.
// A new entry is a trip during the run; a run still going is stopped as Stop would stop it.
// False when the run goes no further: the read failed, the window went, or the trip stopped it.
bool PositionModeController::watchForTrip() {
  if (state_ == PositionRunState::Closing) return false;
  const Presence presence(this);
  TripWatch::Check check;
  {
    // The run's timer ticks in the read's wait: no capture may start until the read is over.
    const DriveSequence read(app_.link);
    readingHistory_ = true;
    check = tripWatch_.afterTest(app_.link);
  }
  if (presence.gone()) return false;
  readingHistory_ = false;
  if (!check.read) {
    fail(false);
    return false;
  }
  if (!check.newFaults) return true;
  emit tripped(tripText(*check.newFaults));
  if (presence.gone() || state_ != PositionRunState::Running) return !presence.gone();
  stop();
  return false;
}

void PositionModeController::stopRun() {
  // The timer first, so that no tick starts while the stop is written.
  loop_->stop();
  const DriveSequence sequence(app_.link);
  if (!talk(motionStop())) return;
  runBusy_.reset();
  setState(PositionRunState::Idle);
}

// ---- Stop -----------------------------------------------------------------------------------

void PositionModeController::stop() {
  if (state_ != PositionRunState::Starting && state_ != PositionRunState::Running) return;
  setClosingMark(false);
  // Clicked while the motion's start went out: the capture the profile armed has recorded the
  // start, and this stop shows it before the Start goes on.
  const bool armedCaptureDue = motionStartGoingOut();
  // The Start's sequence or a capture below this click ends the run at its next check; with
  // neither, this stop ends it.
  const bool sequenceBelow =
      state_ == PositionRunState::Starting || armedCaptureDue || loop_->cycleRunning();
  const DriveSequence sequence(app_.link);
  loop_->stop();
  setState(PositionRunState::Stopping);
  emit stopOffered(false);
  Exchange stop = motionStop();
  stop.extraBeforeEachAttemptMs = kStopAttemptPauseMs;
  if (!talk(stop)) return;
  runBusy_.reset();
  if (armedCaptureDue && !firstCapture()) return;
  if (!sequenceBelow) setState(PositionRunState::Idle);
}

// ---- Closing and failures -------------------------------------------------------------------

bool PositionModeController::mayClose() {
  if (state_ == PositionRunState::Closing) return true;
  // A capture running below this request sees the mark before its next block and ends.
  setClosingMark(true);
  const Presence presence(this);
  app_.link.delay(kClosingWaitMs);
  if (presence.gone()) return false;
  emit closeAsked();
  // While the caption reads "Stop", also once the run time is over and the drive shows idle.
  if (state_ == PositionRunState::Starting || state_ == PositionRunState::Running) {
    dialogs_.message({"Please click Stop button first before you can close it",
                      MessageIcon::Information, kProgramTitle});
    // The run goes on; its captures must not stop at the mark.
    setClosingMark(false);
    return false;
  }
  if (app_.DriveIdle()) return true;
  // The opening reads go to their end, and the window closes then.
  if (state_ == PositionRunState::Opening) {
    closeAfterOpening_ = true;
    return false;
  }
  // A stopped run's last sequence is still unwinding: it sees the mark and ends, and the window
  // closes at the next request. When nothing runs, DriveIdle was only left clear by a failed
  // opening whose report is still due.
  return state_ == PositionRunState::Idle;
}

void PositionModeController::windowClosed() {
  loop_->stop();
  runBusy_.reset();
  setState(PositionRunState::Closing);
}

bool PositionModeController::talk(const Exchange& exchange) {
  const Presence presence(this);
  const bool ok = app_.link.exchange(exchange);
  if (presence.gone()) return false;
  if (!ok) fail(false);
  return ok;
}

void PositionModeController::fail(bool captureLost) {
  // The timer first, so that no tick runs while the failure is reported.
  loop_->stop();
  runBusy_.reset();
  // The window closes after its report; nothing of the run goes to the drive any more.
  setState(PositionRunState::Closing);
  emit failed(captureLost);
}

}  // namespace kestrune
