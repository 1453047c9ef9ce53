#include "platform/remembering_dialogs.h"

#include <QFileInfo>

namespace kestrune {

std::optional<QString> RememberingDialogs::openFileName(const QString& filter) {
  return remember(dialogs_.openFileNameIn(filter, settings_.recentFolder(kind_)));
}

std::optional<QString> RememberingDialogs::saveFileName(const QString& filter) {
  return remember(dialogs_.saveFileNameIn(filter, settings_.recentFolder(kind_)));
}

std::optional<QString> RememberingDialogs::remember(std::optional<QString> path) {
  // A cancelled dialog keeps the folder it opened in.
  if (path && !path->isEmpty()) settings_.setRecentFolder(kind_, QFileInfo(*path).absolutePath());
  return path;
}

}  // namespace kestrune
