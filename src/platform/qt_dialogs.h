/*
 * Implements the Dialogs interface on Qt's widgets, without state of its own. The file calls that
 * take no folder run the ones that do with an empty folder, so both kinds behave alike.
 */
#pragma once
#include "platform/dialogs.h"

namespace kestrune {

// QMessageBox, QFileDialog, QColorDialog and QDesktopServices, parented to the active window.
class QtDialogs final : public Dialogs {
 public:
  Answer message(const Message& message) override;
  std::optional<QString> openFileName(const QString& filter) override;
  std::optional<QString> saveFileName(const QString& filter) override;
  std::optional<QString> openFileNameIn(const QString& filter, const QString& folder) override;
  std::optional<QString> saveFileNameIn(const QString& filter, const QString& folder) override;
  std::optional<QColor> chooseColour(const QColor& initial) override;
  bool openUrl(const QString& url) override;
};

}  // namespace kestrune
