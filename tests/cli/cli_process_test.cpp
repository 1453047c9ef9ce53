// kestrune-cli as a script runs it: through real pseudo-terminals served by kd440-sim, its
// output, its messages and its exit status.
#include "tests/cli/cli_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace kestrune::cli {
namespace {

using test::CliBench;
using test::CliRun;

// Runs kestrune-cli as a child process against simulated drives and compares its exit status,
// standard output and standard error with literal texts. Each test sets up a CliBench, which owns
// the temporary folder and the drives, so nothing written in one test is seen by the next. The
// statuses expected are 0 for success, 1 for a drive or file that failed and 2 for a wrong command
// line. CliBench collects output through pipes; runOnTerminal stands in for it where standard
// error has to be a terminal.
TEST(CliProcess, WriteThenReadBackThroughAPseudoTerminal) {
  CliBench bench;
  const QString drive = bench.startDrive("kd440");
  ASSERT_FALSE(drive.isEmpty());
  CliRun r = bench.run({"--port", drive, "write", "0x1F", "1234"});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_EQ(r.out, "31 (0x1F) = 1234 written\n");
  EXPECT_TRUE(r.err.isEmpty());  // no progress line: standard error is no terminal

  // A second process reads the value back, so 1234 can only come from the drive. The register is
  // given as 31 here and as 0x1F in the write; the count of 2 adds register 32, which this test
  // never wrote.
  r = bench.run({"--port", drive, "read", "31", "2"});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_EQ(r.out, "31 (0x1F) = 1234\n32 (0x20) = 40\n");

  r = bench.run({"--port", drive, "--json", "errors"});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
  EXPECT_TRUE(o["ok"].toBool());
  EXPECT_EQ(o["command"].toString(), "errors");
  // The word is a plain JSON number, so 0x0201 is compared as 513. The history of a freshly
  // started simulated drive is not empty.
  EXPECT_EQ(o["history"].toArray()[0].toObject()["word"].toInt(), 0x0201);
}

TEST(CliProcess, ComNamesComeFromTheToolsPreferences) {
  CliBench bench;
  const QString drive = bench.startDrive("kd440");
  ASSERT_FALSE(drive.isEmpty());
  QFile ini(bench.path("config/Orvane/Kestrune.ini"));
  // CliBench has already made this folder and points XDG_CONFIG_HOME at its parent, so the program
  // reads this file and not the preferences of whoever runs the tests. It must be closed before
  // the program starts, or the entry could still sit in the buffer.
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
  ini.write(("[Ports]\nCOM4=" + drive + "\n").toUtf8());
  ini.close();
  // The key is written COM4 and asked for as com4: the case of the name must not matter.
  const CliRun r = bench.run({"--port", "com4", "read", "0"});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_EQ(r.out, "0 (0x0) = 800\n");
}

TEST(CliProcess, ASilentDriveFailsWithAMessage) {
  CliBench bench;
  const QString drive = bench.startDrive("kd440", {"--fault", "silent"});
  ASSERT_FALSE(drive.isEmpty());
  const CliRun r = bench.run({"--port", drive, "errors"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.out.isEmpty());
  // Register 253 is the first probe of the connect check, so the command fails before it asks for
  // the fault history.
  EXPECT_EQ(r.err.toStdString(),
            "kestrune-cli: " + drive.toStdString() +
                ": no drive answers (station 1, 38400 baud): register 253 (0xFD) gave no reply; "
                "check the cable and the port\n");
}

// Registers beyond the drive's map: the drive refuses them, and the message gives its reason.
TEST(CliProcess, ARefusedReadOrWriteSaysWhatTheDriveSaid) {
  CliBench bench;
  const QString a = bench.startDrive("kdA");
  const QString b = bench.startDrive("kdB");
  ASSERT_FALSE(a.isEmpty());
  ASSERT_FALSE(b.isEmpty());
  const QString c = bench.startDrive("kdC", {"--fault", "refuse=4"});
  ASSERT_FALSE(c.isEmpty());
  // All three are started before the first finish(), so they run side by side, each on a drive of
  // its own. The read covers registers 880 to 929, and its message names the first of them.
  auto read = bench.start({"--port", a, "read", "880", "50"});
  auto write = bench.start({"--port", b, "write", "900", "1"});
  auto refusing = bench.start({"--port", c, "read", "0"});
  const CliRun refusedRead = CliBench::finish(*read);
  const CliRun refusedWrite = CliBench::finish(*write);
  const CliRun refusedAll = CliBench::finish(*refusing);
  EXPECT_EQ(refusedRead.exitCode, 1);
  EXPECT_TRUE(refusedRead.out.isEmpty());
  EXPECT_EQ(refusedRead.err, "kestrune-cli: " + a +
                                 ": the drive refused register 880 (0x370): illegal data address "
                                 "(exception 2)\n");
  EXPECT_EQ(refusedWrite.exitCode, 1);
  EXPECT_EQ(refusedWrite.err, "kestrune-cli: " + b +
                                  ": the drive refused register 900 (0x384): illegal data "
                                  "address (exception 2)\n");
  EXPECT_EQ(refusedAll.exitCode, 1);
  // This drive refuses even the first probe, so the message speaks of register 253 and not of
  // register 0, which the command line asked for.
  EXPECT_EQ(refusedAll.err.toStdString(),
            "kestrune-cli: " + c.toStdString() +
                ": the drive (station 1, 38400 baud) answers, but not as a KD440 does: the drive "
                "refused register 253 (0xFD): server device failure (exception 4)\n");
}

TEST(CliProcess, ARefusedFileTouchesNoDrive) {
  CliBench bench;
  const QString drive = bench.startDrive("kd440");
  ASSERT_FALSE(drive.isEmpty());
  QFile file(bench.path("short.ovd"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("0& 900 \r\n1& 60 \r\n");
  file.close();
  const CliRun r = bench.run({"--port", drive, "download", "short.ovd"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err,
            "kestrune-cli: short.ovd line 3: the file ends there; a configuration file has 51 "
            "lines; no drive was touched\n");
  EXPECT_EQ(bench.run({"--port", drive, "read", "0"}).out, "0 (0x0) = 800\n");
}

// A configuration fed through a pipe is read to its end; what is too large or has too long a
// line is refused with the reason, before any drive is touched.
TEST(CliProcess, AFileFromAPipeIsReadToItsEndAndRefusalsSayWhy) {
  CliBench bench;
  const QString drive = bench.startDrive("kd440");
  ASSERT_FALSE(drive.isEmpty());
  QFile defaults(KESTRUNE_DEFAULT_INI);
  ASSERT_TRUE(defaults.open(QIODevice::ReadOnly));
  const QByteArray config = defaults.readAll();
  // run() closes the pipe after the input, which is how the program sees the end of the file.
  CliRun r = bench.run({"--port", drive, "load", "/dev/stdin"}, config);
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();

  // /dev/zero never ends, so the size limit has to stop the read; otherwise the run would last
  // until finish() kills it after 120 seconds.
  r = bench.run({"--port", drive, "load", "/dev/zero"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err,
            "kestrune-cli: /dev/zero: The file is larger than 1 MB; a configuration file is 51 "
            "short lines; no drive was touched\n");

  QByteArray longLine = config;
  longLine.insert(longLine.indexOf("\n", longLine.indexOf("\n") + 1) + 1, QByteArray(300, ' '));
  r = bench.run({"--port", drive, "load", "/dev/stdin"}, longLine);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err,
            "kestrune-cli: /dev/stdin: Line 3 is longer than 256 characters; no drive was "
            "touched\n");
}

TEST(CliProcess, TwoPortsAtOncePrintOneLineEach) {
  CliBench bench;
  const QString a = bench.startDrive("kdA");
  const QString b = bench.startDrive("kdB", {"--fault", "silent"});
  ASSERT_FALSE(a.isEmpty());
  ASSERT_FALSE(b.isEmpty());
  // One failing drive makes the exit status 1, yet the result of the other is still printed.
  // Standard output has a line for each port in the order given; the reason for the failure goes
  // to standard error.
  CliRun r = bench.run({"--ports", a + "," + b, "read", "0x1F"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.outLines(), (QStringList{a + ": 31 (0x1F) = 1500", b + ": failed"}));
  EXPECT_TRUE(r.err.startsWith("kestrune-cli: " + b + ": no drive answers")) << r.err.toStdString();

  const QString c = bench.startDrive("kdC");
  ASSERT_FALSE(c.isEmpty());
  r = bench.run({"--port", a, "--port", c, "erase-errors"});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_EQ(r.outLines(), (QStringList{a + ": fault history erased; now no faults recorded",
                                       c + ": fault history erased; now no faults recorded"}));
}

// Standard error on a terminal: the progress line is drawn over itself and wiped at the end.
// Returns what the terminal received and the exit status.
std::pair<std::string, int> runOnTerminal(CliBench& bench, const QStringList& args) {
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return {"", -1};
  const std::string exe = KESTRUNE_CLI;
  std::vector<std::string> words{exe};
  for (const QString& a : args) words.push_back(a.toStdString());
  const std::string config = bench.path("config").toStdString();
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    const int null = open("/dev/null", O_WRONLY);
    // Standard output is discarded so that the terminal receives standard error alone.
    dup2(null, STDOUT_FILENO);
    dup2(slave, STDERR_FILENO);
    ::close(master);
    // execv needs an array that ends in a null pointer. The pointers lead into the strings of
    // words, which must not change from here on.
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    execv(exe.c_str(), argv.data());
    // Reached only if execv failed. _exit skips the exit handlers and buffered output that the
    // child inherited from the test process, which would otherwise run and appear twice.
    _exit(127);
  }
  ::close(slave);
  std::string seen;
  char buffer[512];
  ssize_t n = 0;
  // The parent's copy of the slave has to be closed first: only when no process holds it does read
  // stop returning data, with an error on Linux, and end the loop. Reading comes before waitpid
  // because a child that filled the terminal's buffer would block and never exit.
  while ((n = ::read(master, buffer, sizeof buffer)) > 0)
    seen.append(buffer, static_cast<size_t>(n));
  int status = 0;
  waitpid(pid, &status, 0);
  ::close(master);
  return {seen, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

TEST(CliProcess, AProgressLineOnATerminalOnly) {
  CliBench bench;
  const QString drive = bench.startDrive("kd440");
  ASSERT_FALSE(drive.isEmpty());
  // An absolute path, because runOnTerminal leaves the child in the test's own working directory,
  // while CliBench::start moves to the bench folder.
  const QString csv = bench.path("capture.csv");
  auto [terminal, status] =
      runOnTerminal(bench, {"--port", drive, "capture", "--time", "100", "--csv", csv});
  EXPECT_EQ(status, 0) << terminal;
  // \r returns to the start of the line and \x1b[K erases what is left of a longer text drawn
  // before.
  EXPECT_NE(terminal.find("\rkd440: done\x1b[K"), std::string::npos) << terminal;
  // The last four bytes are \r, escape, [ and K, so nothing is drawn after the line is wiped.
  EXPECT_EQ(terminal.substr(terminal.size() - 4), "\r\x1b[K") << terminal;
  EXPECT_TRUE(QFile::exists(csv));

  // Quiet: only the message of a drive that does not answer, no progress line.
  const QString silent = bench.startDrive("silent", {"--fault", "silent"});
  ASSERT_FALSE(silent.isEmpty());
  std::tie(terminal, status) = runOnTerminal(bench, {"--quiet", "--port", silent, "capture"});
  EXPECT_EQ(status, 1);
  // rfind with position 0 can match only at the very start, so nothing may come before the
  // message.
  EXPECT_EQ(terminal.rfind("kestrune-cli: " + silent.toStdString() + ": no drive answers", 0), 0u)
      << terminal;
  EXPECT_EQ(terminal.find("\x1b[K"), std::string::npos) << terminal;
  // A short command shows none either.
  std::tie(terminal, status) = runOnTerminal(bench, {"--port", drive, "read", "0"});
  EXPECT_EQ(terminal, "");
}

TEST(CliProcess, ADumpIntoAMissingFolderIsRefusedAtOnce) {
  CliBench bench;
  const QString drive = bench.startDrive("kd440");
  ASSERT_FALSE(drive.isEmpty());
  // The relative path is resolved in the bench folder, where no folder called missing exists. Only
  // the start and the end of the message are compared, as the text between them depends on the
  // run.
  const CliRun r = bench.run({"--port", drive, "dump", "missing/line.ovd"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.err.startsWith("kestrune-cli: cannot write missing/line.ovd: the folder "))
      << r.err.toStdString();
  EXPECT_TRUE(r.err.endsWith("; no drive was touched\n"));
}

TEST(CliProcess, AWrongCommandLineExitsWithTwo) {
  CliBench bench;
  // read lacks its register here. The usage shown is that of read alone, on standard error.
  CliRun r = bench.run({"read"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_TRUE(r.err.startsWith("kestrune-cli: usage: kestrune-cli [--port NAME|PATH] read REG"))
      << r.err.toStdString();
  // Help that was asked for is a success and goes to standard output, unlike the usage message
  // above.
  r = bench.run({"--help"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(r.out.contains("capture [--time MS] [--csv FILE]"));
}

}  // namespace
}  // namespace kestrune::cli
