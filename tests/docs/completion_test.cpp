// The bash completion of kestrune-cli, sourced into a bash of its own and called as bash calls
// it: COMP_WORDS holds the words typed so far (bash splits "--port=COM2" at the "="), the last
// one the word being completed. It must offer what the built program's --help lists.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>

#include "tests/docs/cli_help.h"

namespace kestrune::docs::test {
namespace {

// Sources the completion, finds the function it registered for kestrune-cli and prints what
// that function offers for the words, one a line.
constexpr const char* kCompleteScript = R"(
source "$1" || exit 3
shift
registered=$(complete -p kestrune-cli) || exit 4
function=${registered#*-F }
function=${function%% *}
COMP_WORDS=("$@")
COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
COMP_LINE="$*"
COMP_POINT=${#COMP_LINE}
"$function" kestrune-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
printf '%s\n' "${COMPREPLY[@]}"
)";

class Completion : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    QDir dir(folder_.path());
    ASSERT_TRUE(dir.mkdir("configs"));
    for (const char* name : {"line.ovd", "notes.txt", "factory.ini", "step.csv"}) {
      QFile f(dir.filePath(name));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    help_ = cliHelp();
    ASSERT_FALSE(help_.commands.empty()) << help_.text.toStdString();
  }

  // What is offered for the words after "kestrune-cli", sorted; the last word is being typed.
  QStringList offered(const QStringList& words) const {
    QProcess p;
    p.setWorkingDirectory(folder_.path());
    p.start("bash", QStringList{"--norc", "--noprofile", "-c", kCompleteScript, "bash",
                                KESTRUNE_COMPLETION, "kestrune-cli"} +
                        words);
    if (!p.waitForFinished(60000)) p.kill();
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QStringList out = QString::fromLocal8Bit(p.readAllStandardOutput()).split('\n');
    out.removeAll(QString());
    out.sort();
    return out;
  }

  QStringList commandNames() const {
    QStringList names;
    for (const CliCommand& c : help_.commands) names << c.name;
    names.sort();
    return names;
  }

  static QStringList sorted(QStringList list) {
    list.removeDuplicates();
    list.sort();
    return list;
  }

  QTemporaryDir folder_;
  CliHelp help_;
};

TEST_F(Completion, OffersTheCommandsOfTheHelpWhereACommandMayStand) {
  const QStringList commands = commandNames();
  ASSERT_TRUE(commands.contains("erase-errors"));
  const QList<QStringList> before = {
      {""},
      {"--json", ""},
      {"--port", "COM2", "--quiet", ""},
      {"--port", "=", "COM2", ""},  // --port=COM2
      {"--ports", "COM1,COM2", ""},
      {"--", ""},
  };
  for (const QStringList& words : before)
    EXPECT_EQ(offered(words), commands) << words.join(' ').toStdString();

  // A typed beginning narrows them.
  for (const QString& c : commands) {
    QStringList matching;
    for (const QString& other : commands)
      if (other.startsWith(c.left(2))) matching << other;
    EXPECT_EQ(offered({c.left(2)}), matching) << c.toStdString();
  }
}

TEST_F(Completion, OffersTheOptionsEveryCommandTakesAndEachCommandsOwn) {
  ASSERT_TRUE(help_.options.contains("--version"));
  EXPECT_EQ(offered({"--"}), sorted(help_.options));
  for (const CliCommand& c : help_.commands) {
    SCOPED_TRACE(c.usage.toStdString());
    EXPECT_EQ(offered({c.name, "--"}), sorted(help_.options + c.options));
    EXPECT_EQ(offered({"--quiet", c.name, "--"}), sorted(help_.options + c.options));
  }
  EXPECT_EQ(offered({"--po"}), (QStringList{"--port", "--ports"}));
}

TEST_F(Completion, OffersTheValuesOfEachOption) {
  QStringList comNames, comTwelve;
  for (int n = 1; n <= 12; ++n) comNames << QStringLiteral("COM%1").arg(n);
  const QStringList times = [&] {
    QStringList t = help_.times;
    t.sort();
    return t;
  }();
  ASSERT_FALSE(times.isEmpty()) << help_.text.toStdString();
  const struct {
    QStringList words;
    QStringList offers;
  } cases[] = {
      {{"--port", ""}, sorted(comNames)},
      {{"--port", "COM1"}, {"COM1", "COM10", "COM11", "COM12"}},
      {{"errors", "--port", "=", "COM1"}, {"COM1", "COM10", "COM11", "COM12"}},
      {{"--ports", "COM2,COM1"}, {"COM2,COM1", "COM2,COM10", "COM2,COM11", "COM2,COM12"}},
      {{"--port", "./l"}, {"./line.ovd"}},
      {{"capture", "--time", ""}, times},
      {{"capture", "--time", "=", ""}, times},
      {{"capture", "--csv", ""}, {"configs", "step.csv"}},
      {{"reset", "--defaults", ""}, {"configs", "factory.ini"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(offered(c.words), c.offers) << c.words.join(' ').toStdString();
}

TEST_F(Completion, OffersConfigurationFilesToTheFileCommandsOnly) {
  const QStringList files = {"configs", "line.ovd"};
  const struct {
    QStringList words;
    QStringList offers;
  } cases[] = {
      {{"download", ""}, files},
      {{"load", ""}, files},
      {{"dump", ""}, files},
      {{"--port", "COM2", "load", "l"}, {"line.ovd"}},
      {{"dump", "--", ""}, files},
      // The file is given: nothing more to complete.
      {{"dump", "line.ovd", ""}, {}},
      // Register numbers and values are typed, not offered.
      {{"read", ""}, {}},
      {{"write", "31", ""}, {}},
      {{"errors", ""}, {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(offered(c.words), c.offers) << c.words.join(' ').toStdString();
}

}  // namespace
}  // namespace kestrune::docs::test
