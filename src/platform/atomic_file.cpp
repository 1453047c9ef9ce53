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

// Writes every byte to `fd`; 0 when all are written, else the system's error number.
int writeAll(int fd, const QByteArray& bytes) {
  const char* at = bytes.constData();
  qsizetype left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, at, static_cast<size_t>(left));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : ENOSPC;
    at += n;
    left -= n;
  }
  return 0;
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
    if (const int error = writeAll(fd_, bytes)) return fail(error);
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

// A device or a pipe (/dev/null, /dev/full, /dev/stdout, a named pipe) keeps no old contents to
// lose, and a temporary file renamed over it would put a plain file in the device's place: it
// is written into. Opened without waiting, so a named pipe that nobody reads is refused at once
// instead of holding the tool; the writes then wait for a slow reader. A terminal named here
// must not become the tool's controlling terminal.
FileWrite writeInto(const QByteArray& target, const QByteArray& bytes) {
  const int fd = ::open(target.constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return {false, false, systemError(errno)};
  int error = ::fcntl(fd, F_SETFL, 0) == 0 ? writeAll(fd, bytes) : errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) return {false, false, systemError(error)};
  return {true, false, {}};
}

// A file without any write permission is one the engineer protected: a plain write into it
// would be refused, so its replacement is too, although the folder would allow the rename. The
// mode bits count for root as well. 0 when the file may be replaced, else the reason.
int replaceRefusal(const QByteArray& target, const struct stat& st) {
  if ((st.st_mode & 0222) == 0) return EACCES;
  return ::access(target.constData(), W_OK) == 0 ? 0 : errno;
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
  if (exists && !S_ISREG(existing.st_mode)) return writeInto(target, bytes);
  if (const int refusal = exists ? replaceRefusal(target, existing) : 0)
    return {false, false, systemError(refusal)};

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
