#include "ui/tool_dialog.h"

#include <QCloseEvent>

#include "session/messages.h"

namespace kestrune {

void WindowMarks::raise() {
  app_.openWindowMarks[mark_] = true;
  app_.ToolWindowOpen = true;
  raised_ = true;
}

void WindowMarks::clear() {
  if (raised_) release();
}

void WindowMarks::release() {
  app_.openWindowMarks[mark_] = false;
  app_.ToolWindowOpen = false;
  raised_ = false;
}

ToolDialog::ToolDialog(AppState& app, Dialogs& dialogs, const ToolDialogSetup& setup,
                       QWidget* parent)
    : QDialog(parent,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      app_(app),
      dialogs_(dialogs) {
  if (setup.mark) marks_.emplace(app_, *setup.mark);
  deferredFailure_ = new QTimer(this);
  deferredFailure_->setInterval(setup.failureReportDelayMs);
  deferredFailure_->setObjectName("err");
  deferredFailure_->setSingleShot(true);
  connect(deferredFailure_, &QTimer::timeout, this, [this] {
    if (!closed_) deferredFailureDue();
  });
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
  if (closed_ || opened_) return;
  opened_ = true;
  opening();
}

void ToolDialog::raiseMarks() {
  if (marks_) marks_->raise();
}

void ToolDialog::reportAndClose(const Message& message) {
  deferredFailure_->stop();
  dialogs_.message(message);
  app_.DriveIdle() = true;
  forceClose_ = true;
  close();
}

void ToolDialog::reportCommFailureAndClose() {
  reportAndClose(commFailureMessage(app_.link.lastOutcome()));
}

void ToolDialog::deferFailureReport() {
  deferredFailure_->start();
}

void ToolDialog::flushDeferredReport() {
  if (!deferredFailure_->isActive()) return;
  deferredFailure_->stop();
  if (!closed_) deferredFailureDue();
}

void ToolDialog::closeEvent(QCloseEvent* event) {
  if (closed_) {
    event->accept();
    return;
  }
  if (!forceClose_ && !mayClose()) {
    event->ignore();
    return;
  }
  // mayClose may wait, and a failure reported meanwhile has closed the window already.
  if (closed_) {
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
  if (deferredFailure_->isActive()) app_.DriveIdle() = true;
  deferredFailure_->stop();
  closing();
  if (marks_) marks_->release();
  closed_ = true;
}

}  // namespace kestrune
