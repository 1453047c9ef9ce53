#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>

namespace kestrune {

namespace {

QString systemError(int error) {
  return qt_error_string(error);
}

// The temporary file beside the target; it is removed again however the write ends, unless it
// has taken the target's name.
class TemporaryFile {
 public:
  TemporaryFile(const QByteArray& folder, const QByteArray& name) {
    // A leading dot keeps it out of file dialogs and out of the backups' listing.
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
      path_ = folder + "/." + name + '.' +
              QByteArray::number(QRandomGenerator::global()->generate(), 36) + ".tmp";
      // 0666 lets the umask decide the permissions of a new file, as any other program's.
      fd_ = ::open(path_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd_ < 0 && errno != EEXIST) break;
    }
    if (fd_ < 0) error_ = errno;
  }
  ~TemporaryFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!path_.isEmpty()) ::unlink(path_.constData());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  bool isOpen() const { return fd_ >= 0; }
  int error() const { return error_; }
  const QByteArray& path() const { return path_; }

  // Writes every byte, then makes the system put them on the disk and checks that it did: a
  // full disk often shows only at the sync or the close.
  bool writeOut(const QByteArray& bytes) {
    const char* at = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
      const ssize_t n = ::write(fd_, at, static_cast<size_t>(left));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return fail(n < 0 ? errno : ENOSPC);
      at += n;
      left -= n;
    }
    if (::fsync(fd_) != 0) return fail(errno);
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 || fail(errno);
  }
  bool setMode(mode_t mode) { return ::fchmod(fd_, mode) == 0 || fail(errno); }
  // It has become the target: nothing left to remove.
  void renamed() { path_.clear(); }

 private:
  bool fail(int error) {
    error_ = error;
    return false;
  }

  QByteArray path_;
  int fd_ = -1;
  int error_ = 0;
};

// Gives the finished temporary file the target's name without ever replacing a file there. A
// file system without hard links falls back to a rename after a look.
FileWrite placeBesideExisting(const QByteArray& temporary, const QByteArray& target) {
  if (::link(temporary.constData(), target.constData()) == 0) return {true, false, {}};
  const int error = errno;
  if (error == EEXIST) return {false, true, systemError(error)};
  if (error != EPERM && error != EOPNOTSUPP) return {false, false, systemError(error)};
  struct stat st {};
  if (::lstat(target.constData(), &st) == 0) return {false, true, systemError(EEXIST)};
  if (::rename(temporary.constData(), target.constData()) != 0)
    return {false, false, systemError(errno)};
  return {true, false, {}};
}

}  // namespace

FileWrite writeFileAtomically(const QString& path, const QByteArray& bytes, WriteMode mode) {
  // A link is written through, so that it keeps pointing at the file it names.
  const QFileInfo given(path);
  const QFileInfo info(given.isSymLink() ? given.symLinkTarget() : given.absoluteFilePath());
  const QByteArray target = QFile::encodeName(info.absoluteFilePath());
  struct stat existing {};
  const bool exists = ::stat(target.constData(), &existing) == 0;
  if (exists && mode == WriteMode::KeepExisting) return {false, true, systemError(EEXIST)};

  TemporaryFile temporary(QFile::encodeName(info.absolutePath()),
                          QFile::encodeName(info.fileName()));
  if (!temporary.isOpen()) return {false, false, systemError(temporary.error())};
  if (exists && !temporary.setMode(existing.st_mode & 07777))
    return {false, false, systemError(temporary.error())};
  if (!temporary.writeOut(bytes)) return {false, false, systemError(temporary.error())};
  if (mode == WriteMode::KeepExisting) return placeBesideExisting(temporary.path(), target);
  if (::rename(temporary.path().constData(), target.constData()) != 0)
    return {false, false, systemError(errno)};
  temporary.renamed();
  return {true, false, {}};
}

}  // namespace kestrune
