#pragma once
// Runs the built kestrune-cli against kd440-sim on pseudo-terminals, with preferences of its own
// in a temporary folder, and collects its exit status and output.

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "tests/sim/sim_process.h"

namespace kestrune::cli::test {

struct CliRun {
  int exitCode = -1;
  QString out;
  QString err;
  QStringList outLines() const { return out.split('\n', Qt::SkipEmptyParts); }
};

class CliBench {
 public:
  CliBench() { QDir(dir.path()).mkpath("config/Orvane"); }

  // Starts a simulated drive linked at <dir>/<name>; returns the link path, empty on failure.
  QString startDrive(const QString& name, const std::vector<std::string>& extra = {}) {
    const QString link = path(name);
    std::vector<std::string> args{link.toStdString()};
    args.insert(args.end(), extra.begin(), extra.end());
    auto sim = std::make_unique<kestrune::sim::test::SimProcess>();
    if (!sim->start(args)) return {};
    drives_.push_back(std::move(sim));
    return link;
  }

  // Starts kestrune-cli; finish() waits for it, so several can run at once.
  std::unique_ptr<QProcess> start(const QStringList& args) {
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", path("config"));
    p->setProcessEnvironment(env);
    p->setWorkingDirectory(dir.path());
    p->start(KESTRUNE_CLI, args);
    return p;
  }
  static CliRun finish(QProcess& p) {
    CliRun r;
    if (!p.waitForFinished(120000)) p.kill();
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
  }
  CliRun run(const QStringList& args) {
    auto p = start(args);
    return finish(*p);
  }
  // The same with `input` on its standard input, through a pipe that closes after it.
  CliRun run(const QStringList& args, const QByteArray& input) {
    auto p = start(args);
    p->write(input);
    p->closeWriteChannel();
    return finish(*p);
  }

  QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }
  QTemporaryDir dir;

 private:
  std::vector<std::unique_ptr<kestrune::sim::test::SimProcess>> drives_;
};

}  // namespace kestrune::cli::test
