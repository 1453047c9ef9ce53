#pragma once
// The run controller of the Position Mode window, without widgets: the opening reads, Start with
// its gain and profile writes and the first capture, the run's captures on the capture loop,
// Stop, and the closing rules, with the state of the run as one value. The window is its view:
// it forwards the clicks and shows what the controller emits.

#include <QDateTime>
#include <QObject>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "link/drive_sequence.h"
#include "platform/dialogs.h"
#include "settings/trip_watch.h"
#include "state/app_state.h"
#include "traces/capture_loop.h"
#include "windows/position_mode/position_mode_inputs.h"

namespace kestrune {

enum class PositionRunState {
  Idle,      // nothing runs: a Start may begin a test
  Opening,   // the opening reads the gains and ends any motion left running
  Starting,  // Start's sequence writes the gains and the profile, arming the first capture
  Running,   // the motion is started: its first capture, then the loop's; Stop ends it
  Stopping,  // Stop was taken; the sequence it came in (or the next tick) ends the motion
  Closing,   // the window closes or has closed: nothing more goes to the drive
};

// One test as a Start takes it: the numbers of the boxes and the trace time chosen.
struct PositionTest {
  PositionBoxValues boxes{};
  int traceTimeCode = 20;
  // A step of a gain sweep: the first capture only, no run of captures after it. The motion
  // runs on until the sweep stops it.
  bool oneCapture = false;
};

class PositionModeController final : public QObject {
  Q_OBJECT
 public:
  enum class OpeningEnd { Opened, Failed, Gone };

  PositionModeController(AppState& app, Dialogs& dialogs, QObject* parent = nullptr);
  ~PositionModeController() override;

  PositionRunState state() const { return state_; }
  CaptureLoop& loop() const { return *loop_; }
  // The run time of the last Start, in ms, and when its motion was started, on the link's clock.
  float runTime() const { return runTimeMs_; }
  int64_t startTime() const { return motionStartedAt_.value_or(0); }

  // The gains the drive holds, as read at the opening or written since, indexed like kGainBoxes.
  const GainValues& driveGains() const { return lastGains_; }
  // The tuning history's run of the last Start: its last capture shown; 0 before one is kept.
  int lastRun() const { return runNumber_; }
  // The time a run is kept with in the history.
  std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };

  // The window's closing mark (AppState::PositionModeClosing) has this class as its one writer.
  // The "Position Loop" command forgets a mark the last window may have left before it opens
  // the window again.
  static void forgetClosingMark(AppState& app);

  // False when the window is created again while its closing mark stands: it closes at once.
  bool mayOpen();
  // Reads the gains and the encoder resolution, then stops any motion. After a failure the
  // drive stays marked busy until the window's deferred report. A close asked for meanwhile is
  // due once the opening has gone through: `closeDue`.
  OpeningEnd open();
  // A click on Start: the boxes are checked first, a refused box gets its message. Taken only
  // while nothing runs.
  void start(const PositionTest& test);
  // A click on Stop, while the Start or the run is on: the motion stops at once, and the
  // sequence the click came in ends at its next check.
  void stop();
  // The engineer closes the window: true when it may close now. Waits 200 ms with the closing
  // mark set, so that a capture below ends; refused with a message while the run is on, and
  // put off until their end during the opening reads.
  bool mayClose();
  // One gain written as a Start writes it, while nothing runs (a sweep's low-speed feed-forward
  // gain, which no Start writes). A refusal is the communication failure.
  bool writeGain(int gain, float value);
  // The gains of `before` that the drive no longer holds, and gain `also` whatever it holds (a
  // write that gave up may still have reached it), written back as a Start writes a gain; each
  // is added to `written`. Unlike the run's own sequences it goes on after a failure has closed
  // the window: a sweep's gains are put back if the drive answers. It stops at the first write
  // that gives up, which is not reported again; false then.
  bool putGainsBack(const GainValues& before, int also, std::vector<NamedGain>& written);
  // One tick of the run's timer: a capture, or the end of a run stopped meanwhile.
  void tick() { loop_->tick(); }
  // The window has closed (the engineer, or after a failure): the run's sequences end.
  void windowClosed();

 signals:
  void stateChanged(PositionRunState state);
  // Opening: a gain read (index in kGainBoxes), the progress window's moment, the end.
  void gainRead(int gain, float value);
  void openingHalfway();
  void opened();
  // Start refused: this box failed its check and has had its message.
  void inputRefused(PositionBox box);
  // A Start was taken: the plot shows this window's test from now on.
  void startTaken();
  // True once the run can be stopped (the gains are written): the buttons say Stop and the
  // test's boxes are locked; false again at Stop.
  void stopOffered(bool offered);
  // The motion is started and its first capture is awaited.
  void firstCaptureAwaited();
  // The motion's computed time is over while a capture of the run is still taken: that capture
  // is read and dropped, and a Stop from now on ends the run at once. Once per run.
  void runTimeOver();
  // The run time is over: the timer has stopped, the drive shows idle again, and the run waits
  // for the engineer's Stop.
  void runOver();
  // A capture is decoded into TraceState: the window draws it.
  void captureShown();
  // An exchange failed, `captureLost` when it was one of a capture: the window reports the
  // communication failure and closes.
  void failed(bool captureLost);
  // A close request has waited its 200 ms, whether it is granted or not.
  void closeAsked();
  // The opening reads have ended and a close was asked for during them: the window closes now.
  void closeDue();
  // The fault history read after a capture holds a new entry: "Drive tripped: Following
  // Error". A run still going has been stopped as Stop stops it.
  void tripped(const QString& text);

 private:
  class Presence;

  void setState(PositionRunState state);
  void setClosingMark(bool closing);
  OpeningEnd openingSequence();
  bool readOpeningRegisters();
  bool inputsAccepted(const PositionBoxValues& values);
  void runStart(const PositionTest& test);
  bool writeGains(const PositionBoxValues& values);
  bool writeProfile(const PositionTest& test);
  void endStoppedStart();
  bool motionStartGoingOut() const;
  bool firstCapture();
  void beginCaptures();
  CaptureOptions captureOptions() const;
  CaptureOptions tickOptions();
  bool runTimePassed() const;
  bool mayCapture();
  void captureEnded(CaptureOutcome outcome);
  void captureTaken();
  void keepRun();
  bool watchForTrip();
  void stopRun();
  bool talk(const Exchange& exchange);
  void fail(bool captureLost);

  AppState& app_;
  Dialogs& dialogs_;
  CaptureLoop* loop_;
  PositionRunState state_ = PositionRunState::Idle;
  bool closeAfterOpening_ = false;  // a close was asked for during the opening reads
  GainValues lastGains_{};          // what the drive holds, as read or last written
  // The fault history as the window opened and as read after each capture since.
  TripWatch tripWatch_;
  bool readingHistory_ = false;  // the read after a capture is out
  PositionTest startedTest_;     // the boxes of the last Start, for its run in the history
  int runNumber_ = 0;
  float runTimeMs_ = 0;
  // When the drive answered the motion's start; unknown while that write is still out.
  std::optional<int64_t> motionStartedAt_;
  bool runTimeTold_ = false;  // runTimeOver has been emitted for this run
  // From the first tick's capture to the end of the run time (or the Stop) the run counts as one
  // sequence: the drive shows busy while its motion runs, and the plot's mouse waits.
  std::optional<DriveSequence> runBusy_;
};

}  // namespace kestrune
