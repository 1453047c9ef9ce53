#pragma once
// A file that many threads append whole lines to, such as the command-line tool's record of
// what it did to each drive. Each line goes out in one write, under a lock, to a file opened for
// appending, so the lines of several drives never mix, also when another program appends to the
// same file at the same time.

#include <QByteArray>
#include <QString>
#include <mutex>

namespace kestrune {

class LineAppender {
 public:
  LineAppender() = default;
  ~LineAppender();
  LineAppender(const LineAppender&) = delete;
  LineAppender& operator=(const LineAppender&) = delete;

  // Opens (or creates) the file for appending. False with *error set when it cannot be.
  bool open(const QString& path, QString* error);
  bool isOpen() const { return fd_ >= 0; }
  // Appends `line` and a line end. False with *error set when the system did not take it all.
  bool append(const QByteArray& line, QString* error);

 private:
  std::mutex mutex_;
  int fd_ = -1;
};

}  // namespace kestrune
