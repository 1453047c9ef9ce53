#pragma once
// The skeleton every drive window is written on: a modal dialog over the main window whose
// opening exchanges run once it is on screen, which may close itself inside its own waits,
// and which clears its open-window marks however it goes.

#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <optional>

#include "link/drive_sequence.h"
#include "platform/dialogs.h"
#include "state/app_state.h"

namespace kestrune {

class ClosedMark;

// Whether a window is still there after a wait: it may have been closed, or destroyed, while
// the wait processed events.
class Presence {
 public:
  explicit Presence(const ClosedMark* mark) : mark_(mark) {}
  bool gone() const;
  // Destroyed, not merely closed: nothing of the window may be touched any more.
  bool destroyed() const { return !mark_; }

 private:
  QPointer<const ClosedMark> mark_;
};

// The mark that a window has closed, at the engineer's request or after a failure, while one
// of its own sequences may still be on the stack: the sequence sees it after its next wait and
// returns without touching the drive. A child of the window, so that a Presence taken from it
// also sees the window destroyed.
class ClosedMark final : public QObject {
 public:
  explicit ClosedMark(QObject* window) : QObject(window) {}
  bool isSet() const { return set_; }
  void set() { set_ = true; }
  Presence presence() const { return Presence(this); }

 private:
  bool set_ = false;
};

inline bool Presence::gone() const {
  return !mark_ || mark_->isSet();
}

// Which open-window marks a window raises as it opens. Position Mode, Error Log and Scope are
// opened only while ToolWindowOpen is clear, by a command that sets it; their windows raise it
// again with their own mark. The Current Loop's command ignores ToolWindowOpen, and its window
// raises its own mark alone. The Error Log raises and clears ToolWindowOpen only: its own entry
// of the marks stays down, as the drive tools have always left it.
struct MarkSetup {
  WindowMark mark;
  bool raisesToolWindowOpen = true;
  bool raisesOwnMark = true;
};

// The open-window marks of a tool window: raised when its opening runs, cleared once, however
// the window goes. The only writer of the marks and, as windows close, of ToolWindowOpen.
class WindowMarks {
 public:
  WindowMarks(AppState& app, MarkSetup setup) : app_(app), setup_(setup) {}
  ~WindowMarks() { clear(); }
  WindowMarks(const WindowMarks&) = delete;
  WindowMarks& operator=(const WindowMarks&) = delete;

  void raise();
  // Clears the marks if this window raised them.
  void clear();
  // The window closes: its mark and ToolWindowOpen go down whether or not its opening ran,
  // since the command set ToolWindowOpen before showing it (the Current Loop's too: no other
  // tool window is open beside that modal window).
  void release();
  bool raised() const { return raised_; }

 private:
  AppState& app_;
  MarkSetup setup_;
  bool raised_ = false;
};

// What differs between the tool windows' lifecycles.
struct ToolDialogSetup {
  std::optional<WindowMark> mark;   // the window's own open-window mark
  int failureReportDelayMs = 1000;  // a failed opening is reported this much later
  // False for the Current Loop: its mark goes up without ToolWindowOpen (see MarkSetup).
  bool raisesToolWindowOpen = true;
  // False for the Error Log: it leaves its own mark alone (see MarkSetup).
  bool raisesOwnMark = true;
};

class ToolDialog : public QDialog {
  Q_OBJECT
 public:
  ToolDialog(AppState& app, Dialogs& dialogs, const ToolDialogSetup& setup, QWidget* parent);

  // Shows the window modally: the opening runs inside the dialog's own loop, once the window
  // is on screen, and this returns when the window has closed. The caller deletes the window
  // afterwards (deleteLater), never inside its loop.
  int openModal();
  // Shows the window without waiting for it (the Properties toolbar button); it deletes
  // itself once closed.
  void openModeless();
  // True once the window has closed, at the engineer's request or after a failure.
  bool isClosed() const { return closed_->isSet(); }
  // Runs the opening now instead of from the dialog's loop (tests drive windows this way).
  void runOpening();
  // A deferred failure report that is due runs now instead of after its interval.
  void flushDeferredReport();

  using Presence = kestrune::Presence;
  Presence presence() const { return closed_->presence(); }

 protected:
  // The window's opening: raises the marks, then reads what it shows. Runs once, and not at
  // all when the window was closed before its turn came.
  virtual void opening() = 0;
  // Asked when the engineer closes the window; false keeps it open.
  virtual bool mayClose() { return true; }
  // Runs once as the window closes, after its marks have come down: stop timers, write what
  // closing writes.
  virtual void closing() {}
  // The deferred report of a failed opening falls due: by default the communication-failure
  // message, then the window closes.
  virtual void deferredFailureDue() { reportCommFailureAndClose(); }

  void raiseMarks();
  // Shows `message`, ends the failed sequence's busy mark (DriveIdle) and closes the window,
  // whatever mayClose says.
  void reportAndClose(const Message& message);
  // The communication-failure message, then the window closes.
  void reportCommFailureAndClose();
  // A failed opening is reported once the window is on screen: after the setup's delay the
  // communication-failure message, then the window closes. The drive stays marked busy (a
  // DriveSequence held by the window) until then.
  void deferFailureReport();
  bool failureReportPending() const { return deferredFailure_->isActive(); }
  // A typed value is refused: `message`, then the focus back in `field`. The window is made
  // the active one again first, since the message box hands the activation back to the main
  // window when it closes over a window that is not modal.
  void refuseInput(const Message& message, QWidget* field);

  AppState& app_;
  Dialogs& dialogs_;

 private:
  void closeEvent(QCloseEvent* event) override;
  void reject() override { close(); }
  void finish();
  void deferredReportDue();
  void endFailedSequence();

  std::optional<WindowMarks> marks_;
  QTimer* deferredFailure_;
  // The sequence of a failed opening, kept running until its deferred report.
  std::optional<DriveSequence> pendingReport_;
  ClosedMark* closed_;
  bool opened_ = false;
  bool forceClose_ = false;
};

}  // namespace kestrune
