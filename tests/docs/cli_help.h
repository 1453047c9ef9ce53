#pragma once
// What the built kestrune-cli's --help lists: its commands with their usage, the options every
// command takes, and the capture lengths --time accepts. The manual page and the completion are
// checked against it, so a command or option added to the program and not to them fails a test.

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace kestrune::docs::test {

struct CliCommand {
  QString name;
  QString usage;        // "capture [--time MS] [--csv FILE]"
  QStringList options;  // the options of this command alone: "--time", "--csv"
};

struct CliHelp {
  QString text;
  QStringList options;  // those of the usage lines, which every command takes
  std::vector<CliCommand> commands;
  QStringList times;  // "100", "200", ...
};

inline QStringList optionsIn(const QString& text) {
  QStringList out;
  static const QRegularExpression option(QStringLiteral("--[a-z][a-z-]*"));
  for (auto it = option.globalMatch(text); it.hasNext();) {
    const QString o = it.next().captured();
    if (!out.contains(o)) out << o;
  }
  return out;
}

inline CliHelp cliHelp() {
  QProcess p;
  p.start(QStringLiteral(KESTRUNE_CLI), {QStringLiteral("--help")});
  p.waitForFinished(60000);
  CliHelp help;
  help.text = QString::fromLocal8Bit(p.readAllStandardOutput());
  const QStringList lines = help.text.split('\n');
  int i = 0;
  for (; i < lines.size() && lines[i] != QLatin1String("Commands:"); ++i)
    help.options << optionsIn(lines[i]);
  static const QRegularExpression usageLine(QStringLiteral("^  (\\S.*)$"));
  for (++i; i < lines.size() && !lines[i].isEmpty(); ++i) {
    const auto m = usageLine.match(lines[i]);
    if (!m.hasMatch()) continue;  // the indented line that says what the command does
    const QString usage = m.captured(1);
    help.commands.push_back({usage.section(' ', 0, 0), usage, optionsIn(usage)});
  }
  static const QRegularExpression times(QStringLiteral("^--time takes (.*) \\(ms\\)\\.$"),
                                        QRegularExpression::MultilineOption);
  const auto m = times.match(help.text);
  if (m.hasMatch()) help.times = m.captured(1).split(QStringLiteral(", "));
  return help;
}

}  // namespace kestrune::docs::test
