#include "plot/export_files.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>

#include "platform/atomic_file.h"
#include "platform/remembering_dialogs.h"
#include "session/messages.h"

namespace kestrune {

QString exportFailedText(const QString& path) {
  return QStringLiteral("Could not write \"%1\".").arg(QDir::toNativeSeparators(path));
}

ExportFiles::ExportFiles(Dialogs& dialogs) : dialogs_(dialogs) {}

ExportFiles::~ExportFiles() = default;

void ExportFiles::rememberFoldersIn(AppSettings& settings) {
  remembering_ = std::make_unique<RememberingDialogs>(dialogs_, settings, RecentFolder::PlotExport);
}

Dialogs& ExportFiles::fileDialogs() const {
  return remembering_ ? *remembering_ : dialogs_;
}

std::optional<QString> confirmedTarget(Dialogs& dialogs, std::optional<QString> chosen,
                                       const QString& suffix, const QString& title) {
  if (!chosen || chosen->isEmpty()) return std::nullopt;
  if (QFileInfo(*chosen).suffix().compare(suffix, Qt::CaseInsensitive) != 0)
    *chosen += '.' + suffix;
  if (QFileInfo::exists(*chosen)) {
    const Message question{kExportOverwriteQuestion, MessageIcon::Warning, title,
                           MessageButtons::YesNo, Answer::No};
    if (dialogs.message(question) != Answer::Yes) return std::nullopt;
  }
  return chosen;
}

std::optional<QString> ExportFiles::askTarget(const char* filter, const QString& suffix,
                                              const QString& proposedName) {
  return confirmedTarget(dialogs_, fileDialogs().saveFileNameProposing(filter, proposedName),
                         suffix, kProgramTitle);
}

// Through the one atomic writer: a file that cannot be written whole is left as it was, and the
// message says why in the system's words.
bool ExportFiles::write(const QString& path, const QByteArray& bytes) {
  const FileWrite written = writeFileAtomically(path, bytes);
  if (written.ok) return true;
  Message failed{exportFailedText(path), MessageIcon::Error, kProgramTitle};
  failed.detail = written.error;
  dialogs_.message(failed);
  return false;
}

bool ExportFiles::savePng(const QString& proposedName, const std::function<QImage()>& picture) {
  const auto path = askTarget(kPngFilter, "png", proposedName);
  if (!path) return false;
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!picture().save(&buffer, "PNG")) {
    dialogs_.message({exportFailedText(*path), MessageIcon::Error, kProgramTitle});
    return false;
  }
  return write(*path, bytes);
}

bool ExportFiles::saveCsv(const QString& proposedName, const QString& text) {
  const auto path = askTarget(kCsvFilter, "csv", proposedName);
  if (!path) return false;
  return write(*path, text.toUtf8());
}

}  // namespace kestrune
