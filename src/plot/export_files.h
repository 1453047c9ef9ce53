#pragma once
// The files a plot export writes, the same for every window: the save dialog opening in the
// folder used last, the suffix added when the name typed lacks it, the question before a file is
// replaced, and the file written whole or not at all, with a message naming it when it cannot be.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "platform/app_settings.h"
#include "platform/dialogs.h"
#include "session/messages.h"

namespace kestrune {

inline constexpr const char* kPngFilter = "PNG image (*.png)";
inline constexpr const char* kCsvFilter = "CSV file (*.csv)";
// "Could not write "<path>"."
QString exportFailedText(const QString& path);

// The name chosen in a save dialog with `.suffix` added when it lacks it, once the engineer has
// agreed to replace a file of that name (the question titled `title`; the save dialog itself
// does not ask). Nullopt after Cancel or No.
std::optional<QString> confirmedTarget(Dialogs& dialogs, std::optional<QString> chosen,
                                       const QString& suffix, const QString& title);

class ExportFiles {
 public:
  explicit ExportFiles(Dialogs& dialogs);
  ~ExportFiles();
  ExportFiles(const ExportFiles&) = delete;
  ExportFiles& operator=(const ExportFiles&) = delete;

  // The save dialogs open in the folder used last, kept in `settings`.
  void rememberFoldersIn(AppSettings& settings);
  // The picture as PNG, `proposedName` offered in the dialog. The picture is made only once a
  // name is chosen. False when nothing was written.
  bool savePng(const QString& proposedName, const std::function<QImage()>& picture);
  // A text as CSV in UTF-8.
  bool saveCsv(const QString& proposedName, const QString& text);

 private:
  std::optional<QString> askTarget(const char* filter, const QString& suffix,
                                   const QString& proposedName);
  bool write(const QString& path, const QByteArray& bytes);
  Dialogs& fileDialogs() const;

  Dialogs& dialogs_;
  std::unique_ptr<Dialogs> remembering_;
};

}  // namespace kestrune
