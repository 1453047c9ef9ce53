/*
 * Opens each file dialog in the folder last used for its kind of file and stores the folder of the
 * path chosen. Every call reads the folder from the settings, passes the request to the wrapped
 * dialogs and sends the answer through remember.
 */
#include "platform/remembering_dialogs.h"

#include <QDir>
#include <QFileInfo>

namespace kestrune {

std::optional<QString> RememberingDialogs::openFileName(const QString& filter) {
  return remember(dialogs_.openFileNameIn(filter, settings_.recentFolder(kind_)));
}

std::optional<QString> RememberingDialogs::saveFileName(const QString& filter) {
  return remember(dialogs_.saveFileNameIn(filter, settings_.recentFolder(kind_)));
}

std::optional<QString> RememberingDialogs::saveFileNameProposing(const QString& filter,
                                                                 const QString& proposedName) {
  const QString folder = settings_.recentFolder(kind_);
  // Folder /a/b and name x.ovd propose /a/b/x.ovd; with no folder remembered, the bare name is
  // passed on.
  const QString proposal = folder.isEmpty() ? proposedName : QDir(folder).filePath(proposedName);
  return remember(dialogs_.saveFileNameProposing(filter, proposal));
}

std::optional<QString> RememberingDialogs::remember(std::optional<QString> path) {
  // A cancelled dialog keeps the folder it opened in.
  if (path && !path->isEmpty()) settings_.setRecentFolder(kind_, QFileInfo(*path).absolutePath());
  return path;
}

}  // namespace kestrune
