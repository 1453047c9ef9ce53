#include "ui/tool_dialog.h"

#include <QCloseEvent>

#include "session/messages.h"

namespace kestrune {

void WindowMarks::raise() {
  if (setup_.raisesOwnMark) app_.OpenWindowMarks[setup_.mark] = true;
  if (setup_.raisesToolWindowOpen) app_.ToolWindowOpen = true;
  raised_ = true;
}

void WindowMarks::clear() {
  if (raised_) release();
}

void WindowMarks::release() {
  if (setup_.raisesOwnMark) app_.OpenWindowMarks[setup_.mark] = false;
  app_.ToolWindowOpen = false;
  raised_ = false;
}

ToolDialog::ToolDialog(AppState& app, Dialogs& dialogs, const ToolDialogSetup& setup,
                       QWidget* parent)
    : QDialog(parent,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      app_(app),
      dialogs_(dialogs),
      closed_(new ClosedMark(this)) {
  if (setup.mark)
    marks_.emplace(app_, MarkSetup{*setup.mark, setup.raisesToolWindowOpen, setup.raisesOwnMark});
  deferredFailure_ = new QTimer(this);
  deferredFailure_->setInterval(setup.failureReportDelayMs);
  deferredFailure_->setObjectName("err");
  deferredFailure_->setSingleShot(true);
  connect(deferredFailure_, &QTimer::timeout, this, &ToolDialog::deferredReportDue);
}

int ToolDialog::openModal() {
  setModal(true);
  QTimer::singleShot(0, this, &ToolDialog::runOpening);
  return exec();
}

void ToolDialog::openModeless() {
  setModal(false);
  setAttribute(Qt::WA_DeleteOnClose);
  QTimer::singleShot(0, this, &ToolDialog::runOpening);
  show();
}

void ToolDialog::runOpening() {
  // Closed before the opening got its turn: nothing to open, and no marks to raise.
  if (isClosed() || opened_) return;
  opened_ = true;
  opening();
}

void ToolDialog::raiseMarks() {
  if (marks_) marks_->raise();
}

void ToolDialog::reportAndClose(const Message& message) {
  deferredFailure_->stop();
  dialogs_.message(message);
  endFailedSequence();
  forceClose_ = true;
  close();
}

void ToolDialog::reportCommFailureAndClose() {
  reportAndClose(commFailureMessage(app_.link.lastOutcome()));
}

void ToolDialog::deferFailureReport() {
  // Held from here to the report, across the end of the opening's own sequence.
  if (!pendingReport_) pendingReport_.emplace(app_.link);
  deferredFailure_->start();
}

void ToolDialog::flushDeferredReport() {
  if (!deferredFailure_->isActive()) return;
  deferredFailure_->stop();
  deferredReportDue();
}

void ToolDialog::deferredReportDue() {
  if (!isClosed()) deferredFailureDue();
  // Reported or not, the failed opening's sequence is over.
  pendingReport_.reset();
}

void ToolDialog::endFailedSequence() {
  pendingReport_.reset();
  // A composite read or write that gave up outside any sequence leaves the drive marked busy;
  // a sequence of no length marks it idle again. Inside a running sequence this changes
  // nothing: the outermost one marks the drive idle as it ends, right after this.
  DriveSequence ended(app_.link);
}

void ToolDialog::refuseInput(const Message& message, QWidget* field) {
  dialogs_.message(message);
  activateWindow();
  field->setFocus(Qt::OtherFocusReason);
}

void ToolDialog::closeEvent(QCloseEvent* event) {
  if (isClosed()) {
    event->accept();
    return;
  }
  if (!forceClose_ && !mayClose()) {
    event->ignore();
    return;
  }
  // mayClose may wait, and a failure reported meanwhile has closed the window already.
  if (isClosed()) {
    event->accept();
    return;
  }
  finish();
  // Hiding ends the dialog's loop; the opener deletes the window once it has returned.
  event->accept();
}

void ToolDialog::finish() {
  // Closed by the engineer while a failed opening waited for its report: no report comes now,
  // so the drive is no longer marked busy for it.
  deferredFailure_->stop();
  pendingReport_.reset();
  if (marks_) marks_->release();
  closing();
  closed_->set();
}

}  // namespace kestrune
