#pragma once
// Writing a whole file so that it is either there complete or not changed at all: the bytes go
// to a temporary file in the same folder, are written out to the disk and checked, and only
// then does the temporary file take the target's name. Any failure on the way (a full disk, a
// size limit, a folder that cannot be written) removes the temporary file and leaves the old
// file as it was. A file without write permission is not replaced, and a device or a pipe is
// written into rather than replaced. The configuration files, the plot export, the command-line
// tool's CSV and the automatic backups all write through here.

#include <QByteArray>
#include <QString>

namespace kestrune {

enum class WriteMode {
  Replace,       // an existing file of that name is replaced, keeping its permissions
  KeepExisting,  // an existing file of that name is left alone and nothing is written
};

struct FileWrite {
  bool ok = false;
  bool existed = false;  // KeepExisting: the name was taken, nothing was written
  QString error;         // why the file was not written, in the system's words; empty when ok
};

FileWrite writeFileAtomically(const QString& path, const QByteArray& bytes,
                              WriteMode mode = WriteMode::Replace);

}  // namespace kestrune
