#pragma once
// A disk that fills up, for the tests of everything that writes files: while a FileSizeLimit
// lives, no file of this process may grow past the given size, and a write beyond it fails as
// on a full disk instead of stopping the process. Also the look at a folder that shows whether a
// failed write left a temporary file behind.

#include <signal.h>
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QStringList>

namespace kestrune::test {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved_;
    small.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &small);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, previous_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  sighandler_t previous_ = SIG_DFL;
};

// Every name in the folder, hidden ones (a temporary file) included, in name order.
inline QStringList folderEntries(const QString& folder) {
  return QDir(folder).entryList(
      QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

inline QByteArray fileBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A file that stands before the test, holding `bytes`; false when it could not be written.
inline bool writeFileBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

}  // namespace kestrune::test
