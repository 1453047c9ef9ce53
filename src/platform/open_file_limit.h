#pragma once
// How many files, serial ports among them, this program may have open at once.

namespace kestrune {

// Raises this program's limit on open files (the soft limit, "ulimit -n") to the most the
// system lets this user have. Each serial port costs three files (the device, Qt's lock file
// for it and its thread's wake-up), so the usual soft limit of 1024 would stop a command on many
// ports at about 340 of them. Returns the limit now in force.
long raiseOpenFileLimit();
// Makes room in this program's table of open files for `files` more, within the limit, so that
// the table need not grow while many threads open files. Growing it then holds up every thread
// that opens a file, and with many threads the system first waits until none of them can still
// be reading the old table: tens of milliseconds on a busy machine, each time it doubles.
void reserveOpenFiles(int files);
// The limit on open files now in force.
long openFileLimit();
// True when opening one more file fails because this program, or the whole system, has as
// many open as it may.
bool outOfOpenFiles();

}  // namespace kestrune
