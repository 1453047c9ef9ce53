/*
 * Shows the tool's questions as modal Qt dialogs and translates between Qt's types and those of
 * the Dialogs interface. Each call builds its dialog over the window active at that moment, blocks
 * until it is closed and keeps nothing afterwards. Qt's signs of a cancel, an empty file name or
 * an invalid colour, become nullopt here, so callers never test for them.
 */
#include "platform/qt_dialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

namespace kestrune {

namespace {

// Null when no window of the program is active; the dialog then opens without a parent.
QWidget* owner() {
  return QApplication::activeWindow();
}

QMessageBox::Icon toQt(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Information:
      return QMessageBox::Information;
    case MessageIcon::Warning:
      return QMessageBox::Warning;
    case MessageIcon::Error:
      return QMessageBox::Critical;
    case MessageIcon::None:
      break;
  }
  // None ends up here, and so would a value outside the enum.
  return QMessageBox::NoIcon;
}

}  // namespace

Answer QtDialogs::message(const Message& m) {
  QMessageBox box(toQt(m.icon), m.title, m.text, QMessageBox::NoButton, owner());
  if (!m.detail.isEmpty()) box.setInformativeText(m.detail);
  // A device path, a file's line or a web address in a message can be selected and copied.
  box.setTextInteractionFlags(Qt::TextSelectableByMouse);
  if (m.buttons == MessageButtons::YesNo) {
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    // Anything but Yes makes No the default, also the Ok that a Message starts with, so Enter
    // agrees only where the caller asked for that.
    box.setDefaultButton(m.defaultButton == Answer::Yes ? QMessageBox::Yes : QMessageBox::No);
    // Escape or closing the window counts as No.
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes ? Answer::Yes : Answer::No;
  }
  box.setStandardButtons(QMessageBox::Ok);
  box.exec();
  return Answer::Ok;
}

std::optional<QString> QtDialogs::openFileName(const QString& filter) {
  return openFileNameIn(filter, QString());
}

std::optional<QString> QtDialogs::saveFileName(const QString& filter) {
  return saveFileNameIn(filter, QString());
}

std::optional<QString> QtDialogs::openFileNameIn(const QString& filter, const QString& folder) {
  QString name = QFileDialog::getOpenFileName(owner(), QString(), folder, filter);
  if (name.isEmpty()) return std::nullopt;
  return name;
}

std::optional<QString> QtDialogs::saveFileNameIn(const QString& filter, const QString& folder) {
  // The tool asks its own overwrite question, so the dialog must not ask too.
  QString name = QFileDialog::getSaveFileName(owner(), QString(), folder, filter, nullptr,
                                              QFileDialog::DontConfirmOverwrite);
  // An existing file's name comes back like any other, so the caller must ask before writing over
  // it.
  if (name.isEmpty()) return std::nullopt;
  return name;
}

std::optional<QColor> QtDialogs::chooseColour(const QColor& initial) {
  QColor c = QColorDialog::getColor(initial, owner());
  if (!c.isValid()) return std::nullopt;
  return c;
}

bool QtDialogs::openUrl(const QString& url) {
  return QDesktopServices::openUrl(QUrl(url));
}

}  // namespace kestrune
