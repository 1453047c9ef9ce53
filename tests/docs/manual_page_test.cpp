// The manual page of kestrune-cli as man renders it: no warnings from the formatter, the
// project's version in its heading, and every command and option that --help lists.

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <algorithm>

#include "tests/docs/cli_help.h"

namespace kestrune::docs::test {
namespace {

struct Rendered {
  int exitCode = -1;
  QString page;
  QString warnings;
};

Rendered renderPage(const QString& man) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("MANWIDTH", "80");
  env.insert("MANPAGER", "cat");
  // No hyphenation, so an option never breaks across two lines of the rendered page.
  env.insert("MANROFFOPT", "-rHY=0");
  QProcess p;
  p.setProcessEnvironment(env);
  p.start(man, {"--warnings", "-l", KESTRUNE_MAN_PAGE});
  Rendered r;
  if (!p.waitForFinished(60000)) p.kill();
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.page = QString::fromLocal8Bit(p.readAllStandardOutput());
  r.warnings = QString::fromLocal8Bit(p.readAllStandardError());
  return r;
}

class ManualPage : public ::testing::Test {
 protected:
  void SetUp() override {
    const QString man = QStandardPaths::findExecutable("man");
    if (man.isEmpty()) GTEST_SKIP() << "man is not installed (Debian package man-db)";
    rendered_ = renderPage(man);
    ASSERT_EQ(rendered_.exitCode, 0) << rendered_.warnings.toStdString();
    lines_ = rendered_.page.split('\n');
    for (QString& line : lines_) line = line.trimmed();
    help_ = cliHelp();
    ASSERT_FALSE(help_.commands.empty()) << help_.text.toStdString();
  }

  Rendered rendered_;
  QStringList lines_;
  CliHelp help_;
};

TEST_F(ManualPage, RendersWithoutWarningsAndCarriesTheVersion) {
  EXPECT_EQ(rendered_.warnings.toStdString(), "");
  EXPECT_TRUE(rendered_.page.startsWith("KESTRUNE-CLI(1)"))
      << rendered_.page.left(200).toStdString();
  // The footer: the source with the project's version, and the page's name.
  const bool footer = std::any_of(lines_.begin(), lines_.end(), [](const QString& line) {
    return line.startsWith("Kestrune " KESTRUNE_VERSION " ") && line.endsWith("KESTRUNE-CLI(1)");
  });
  EXPECT_TRUE(footer) << rendered_.page.right(200).toStdString();
  for (const char* section : {"NAME", "SYNOPSIS", "DESCRIPTION", "COMMANDS", "OPTIONS",
                              "EXIT STATUS", "FILES", "EXAMPLES"})
    EXPECT_TRUE(lines_.contains(section)) << section;
}

// Whether a line of the page starts an entry headed by this text: the heading on a line of its
// own, or a short one with its entry's text after it on the same line ("errors Print ...").
bool headsEntry(const QString& line, const QString& heading) {
  return line == heading || line.startsWith(heading + ' ');
}

TEST_F(ManualPage, EachCommandHasAnEntryHeadedByItsUsage) {
  for (const CliCommand& c : help_.commands) {
    const bool headed = std::any_of(lines_.begin(), lines_.end(),
                                    [&](const QString& line) { return headsEntry(line, c.usage); });
    EXPECT_TRUE(headed) << c.usage.toStdString();
  }
}

TEST_F(ManualPage, EveryOptionOfTheHelpHasAnEntry) {
  QStringList options = help_.options;
  for (const CliCommand& c : help_.commands) options << c.options;
  ASSERT_TRUE(options.contains("--version"));
  for (const QString& option : options) {
    // An entry's heading starts with the option, or with its short form before it ("-q, --quiet").
    const bool headed = std::any_of(lines_.begin(), lines_.end(), [&](const QString& line) {
      return headsEntry(line, option) || line.contains(", " + option);
    });
    EXPECT_TRUE(headed) << option.toStdString();
  }
}

TEST_F(ManualPage, TheCaptureLengthsAreTheOnesTheProgramAccepts) {
  ASSERT_FALSE(help_.times.isEmpty()) << help_.text.toStdString();
  QStringList expected = help_.times;
  const QString last = expected.takeLast();
  const QString listed = expected.join(", ") + " or " + last;
  EXPECT_TRUE(rendered_.page.simplified().contains(listed)) << listed.toStdString();
}

}  // namespace
}  // namespace kestrune::docs::test
