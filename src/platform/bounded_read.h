#pragma once
// Reading what is behind a path that is no regular file: a pipe (`load /dev/stdin`, a shell's
// `<(...)`), a named pipe, a character device. Such a file has no size to check first and its
// end comes when the writer closes it, so it is read as a stream, to its end, up to a limit of
// bytes and never waiting without a limit of time.

#include <QByteArray>
#include <QString>

namespace kestrune {

struct BoundedRead {
  enum class Outcome { Read, CannotOpen, TooLarge, TimedOut };
  Outcome outcome = Outcome::Read;
  QByteArray bytes;  // all of the stream when Read
  QString error;     // the system's reason when CannotOpen
};

// True for a path that names an existing regular file (or a link to one).
bool isRegularFile(const QString& path);

// Reads the stream at `path` to its end. More than `maxBytes` is TooLarge; `idleMs` without a
// byte and without the end is TimedOut.
BoundedRead readBoundedStream(const QString& path, qsizetype maxBytes, int idleMs);

}  // namespace kestrune
