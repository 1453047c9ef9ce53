#pragma once
// The skeleton every drive window is written on: a modal dialog over the main window whose
// opening exchanges run once it is on screen, which may close itself inside its own waits,
// and which clears its open-window marks however it goes.

#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <optional>

#include "platform/dialogs.h"
#include "state/app_state.h"

namespace kestrune {

// The open-window marks of an exclusive tool window (Position Mode, Error Log, Scope): raised
// when its opening runs, cleared once, however the window goes.
class WindowMarks {
 public:
  WindowMarks(AppState& app, WindowMark mark) : app_(app), mark_(mark) {}
  ~WindowMarks() { clear(); }
  WindowMarks(const WindowMarks&) = delete;
  WindowMarks& operator=(const WindowMarks&) = delete;

  void raise();
  // Clears the marks if this window raised them.
  void clear();
  // The window closes: its mark and ToolWindowOpen go down whether or not its opening ran,
  // since the command set ToolWindowOpen before showing it.
  void release();
  bool raised() const { return raised_; }

 private:
  AppState& app_;
  WindowMark mark_;
  bool raised_ = false;
};

// What differs between the tool windows' lifecycles.
struct ToolDialogSetup {
  std::optional<WindowMark> mark;   // the exclusive windows' open-window mark
  int failureReportDelayMs = 1000;  // a failed opening is reported this much later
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
  bool isClosed() const { return closed_; }
  // Runs the opening now instead of from the dialog's loop (tests drive windows this way).
  void runOpening();
  // A deferred failure report that is due runs now instead of after its interval.
  void flushDeferredReport();

  // Whether the window is still there after a wait: it may have been closed, or destroyed,
  // while the wait processed events.
  class Presence {
   public:
    explicit Presence(const ToolDialog* window) : window_(window) {}
    bool gone() const { return !window_ || window_->closed_; }

   private:
    QPointer<const ToolDialog> window_;
  };
  Presence presence() const { return Presence(this); }

 protected:
  // The window's opening: raises the marks, then reads what it shows. Runs once, and not at
  // all when the window was closed before its turn came.
  virtual void opening() = 0;
  // Asked when the engineer closes the window; false keeps it open.
  virtual bool mayClose() { return true; }
  // Runs once as the window closes: stop timers, write what closing writes.
  virtual void closing() {}
  // The deferred report of a failed opening falls due: by default the communication-failure
  // message, then the window closes.
  virtual void deferredFailureDue() { reportCommFailureAndClose(); }

  void raiseMarks();
  // Shows `message`, sets DriveIdle again and closes the window, whatever mayClose says.
  void reportAndClose(const Message& message);
  // The communication-failure message, then the window closes.
  void reportCommFailureAndClose();
  // A failed opening is reported once the window is on screen: after the setup's delay the
  // communication-failure message, then the window closes. DriveIdle stays clear until then.
  void deferFailureReport();
  bool failureReportPending() const { return deferredFailure_->isActive(); }

  AppState& app_;
  Dialogs& dialogs_;

 private:
  void closeEvent(QCloseEvent* event) override;
  void reject() override { close(); }
  void finish();

  std::optional<WindowMarks> marks_;
  QTimer* deferredFailure_;
  bool opened_ = false;
  bool closed_ = false;
  bool forceClose_ = false;
};

}  // namespace kestrune
