#include "platform/qt_dialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGridLayout>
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

// A long detail (every setting a download would change) would make the box taller than a
// laptop's screen: its first line stays under the text and the whole goes behind "Show
// Details...".
constexpr int kDetailLinesShown = 8;

void setDetail(QMessageBox& box, const QString& detail) {
  const QStringList lines = detail.split('\n');
  if (lines.size() <= kDetailLinesShown) {
    box.setInformativeText(detail);
    return;
  }
  box.setInformativeText(lines.first());
  box.setDetailedText(detail);
}

// Qt sizes a box for its title in the title bar's plain font with a little room, but a window
// frame draws it bold beside its icon and three buttons: a short question ("Exit Kestrune for
// KD440?") got a box whose frame cut the program's title to "Orvane ... r KD440".
constexpr int kFrameRoomInLines = 7;

void fitTitle(QMessageBox& box) {
  QFont bold = box.font();
  bold.setBold(true);
  const QFontMetrics fm(bold);
  const int width = fm.horizontalAdvance(box.windowTitle()) + kFrameRoomInLines * fm.height();
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (!grid) return;
  grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                grid->rowCount(), 0, 1, grid->columnCount());
}

}  // namespace

Answer QtDialogs::message(const Message& m) {
  QMessageBox box(toQt(m.icon), m.title, m.text, QMessageBox::NoButton, owner());
  if (!m.detail.isEmpty()) setDetail(box, m.detail);
  fitTitle(box);
  // A device path, a file's line or a web address in a message can be selected and copied.
  box.setTextInteractionFlags(Qt::TextSelectableByMouse);
  if (m.buttons == MessageButtons::YesNo) {
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(m.defaultButton == Answer::Yes ? QMessageBox::Yes : QMessageBox::No);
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

std::optional<QString> QtDialogs::saveFileNameProposing(const QString& filter,
                                                        const QString& proposedName) {
  // A file name in the dialog's folder argument is selected in it, ready to be kept or changed.
  return saveFileNameIn(filter, proposedName);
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
