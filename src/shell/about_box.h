#pragma once
// The About box: the program's name, the firmware it was made for, a notice and the maker's
// two web sites as links.

#include <QDialog>
#include <QLabel>

#include "platform/app_settings.h"
#include "platform/dialogs.h"

namespace kestrune {

// The one-line notice of the About box.
QString aboutNotice(int year);

// A label that reads as a web link and reports a click.
class LinkLabel final : public QLabel {
  Q_OBJECT
 public:
  using QLabel::QLabel;
 signals:
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};

class AboutBox final : public QDialog {
  Q_OBJECT
 public:
  AboutBox(const AppSettings& settings, Dialogs& dialogs, int year, QWidget* parent = nullptr);
};

}  // namespace kestrune
