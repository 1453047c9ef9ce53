// kestrune --version and kestrune-cli --version, run as processes: the project's version on
// standard output, exit status 0, and nothing started that needs a display or a drive.

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace {

struct ProgramRun {
  int exitCode = -1;
  QString out;
  QString err;
};

// Runs the program with no display to reach and preferences in a folder of its own: a program
// that built its main window here would fail to find a screen and abort.
ProgramRun runWithoutDisplay(const QString& program, const QStringList& args) {
  QTemporaryDir config;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove("DISPLAY");
  env.remove("WAYLAND_DISPLAY");
  env.insert("QT_QPA_PLATFORM", "xcb");
  env.insert("XDG_CONFIG_HOME", config.path());
  QProcess p;
  p.setProcessEnvironment(env);
  p.start(program, args);
  ProgramRun r;
  if (!p.waitForFinished(60000)) p.kill();
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
  r.err = QString::fromLocal8Bit(p.readAllStandardError());
  return r;
}

TEST(Version, BothProgramsPrintTheProjectVersionAndExitWithZero) {
  const struct {
    const char* program;
    const char* name;
    QStringList args;
  } cases[] = {
      {KESTRUNE_GUI, "kestrune", {"--version"}},
      // Qt's own options before it change nothing: the window is never built.
      {KESTRUNE_GUI, "kestrune", {"-style", "fusion", "--version"}},
      {KESTRUNE_CLI, "kestrune-cli", {"--version"}},
      // With a command and a port that does not exist: no drive is reached for.
      {KESTRUNE_CLI, "kestrune-cli", {"--port", "/nonexistent/kd440", "errors", "--version"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE((QString(c.name) + " " + c.args.join(" ")).toStdString());
    const ProgramRun r = runWithoutDisplay(c.program, c.args);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.toStdString(), std::string(c.name) + " " + KESTRUNE_VERSION + "\n");
    EXPECT_EQ(r.err.toStdString(), "");
  }
}

}  // namespace
