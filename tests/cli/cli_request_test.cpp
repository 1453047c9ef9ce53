// The command line of kestrune-cli as plain data: what each accepted form asks for and why each
// refused form is refused.
#include "cli/cli_request.h"

#include <gtest/gtest.h>

namespace kestrune::cli {
namespace {

// Feeds argument lists to parseCommandLine and compares the Options or the error text that comes
// back, without opening a port. parsed() takes the lines that must be accepted and refusal() those
// that must not, so a test states which outcome it expects by the helper it calls. When a line is
// wrongly refused, parsed() records the failure with the parser's error and returns default
// Options, so the checks after it still run. The later tests call the conversion and file name
// functions directly with tables of inputs. The tests share no state.
Options parsed(const QStringList& args) {
  const Parsed p = parseCommandLine(args);
  EXPECT_TRUE(p.options.has_value())
      << args.join(' ').toStdString() << ": " << p.error.toStdString();
  return p.options.value_or(Options{});
}

// The mirror of parsed(): a line that is wrongly accepted is recorded as a failure, and whatever
// error holds is still returned. GoogleTest's fatal ASSERT macros need a void function, hence
// EXPECT here.
QString refusal(const QStringList& args) {
  const Parsed p = parseCommandLine(args);
  EXPECT_FALSE(p.options.has_value()) << args.join(' ').toStdString();
  return p.error;
}

// Each assignment to o takes the result of a new parse, so nothing carries over from one command
// line to the next.
TEST(CliCommandLine, EachCommandWithItsArguments) {
  Options o = parsed({"read", "0x1F", "3"});
  EXPECT_EQ(o.request.kind, CommandKind::Read);
  EXPECT_EQ(o.request.reg, 31);
  EXPECT_EQ(o.request.count, 3);
  EXPECT_EQ(o.ports, QStringList{"COM1"});  // the Connect window's default port

  // COUNT may be left out and is then 1.
  o = parsed({"read", "255"});
  EXPECT_EQ(o.request.reg, 255);
  EXPECT_EQ(o.request.count, 1);

  // 0xFFFF is 65535, the largest value a 16-bit register can take, so the upper limit itself must
  // be accepted.
  o = parsed({"write", "31", "0xFFFF"});
  EXPECT_EQ(o.request.kind, CommandKind::Write);
  EXPECT_EQ(o.request.reg, 31);
  EXPECT_EQ(o.request.value, 65535);

  const struct {
    const char* word;
    CommandKind kind;
  } fileCommands[] = {{"dump", CommandKind::Dump},
                      {"load", CommandKind::Load},
                      {"download", CommandKind::Download}};
  // The three commands share one form, a single file name, and differ only in the kind they set.
  for (const auto& c : fileCommands) {
    o = parsed({c.word, "line.ovd"});
    EXPECT_EQ(o.request.kind, c.kind);
    EXPECT_EQ(o.request.file, "line.ovd");
  }

  o = parsed({"reset"});
  EXPECT_EQ(o.request.kind, CommandKind::Reset);
  EXPECT_TRUE(o.request.file.isEmpty());  // default.ini beside the program
  EXPECT_EQ(parsed({"reset", "--defaults", "f.ini"}).request.file, "f.ini");

  EXPECT_EQ(parsed({"errors"}).request.kind, CommandKind::Errors);
  EXPECT_EQ(parsed({"erase-errors"}).request.kind, CommandKind::EraseErrors);

  o = parsed({"capture"});
  EXPECT_EQ(o.request.kind, CommandKind::Capture);
  EXPECT_EQ(o.request.traceTimeCode, 20);  // the Scope's default, 2000 ms
  EXPECT_TRUE(o.request.file.isEmpty());
  // The option is in milliseconds while the code counts steps of 100 ms: 500 / 100 = 5. Without
  // --csv the file stays empty, as checked just above.
  o = parsed({"capture", "--time=500", "--csv", "out.csv"});
  EXPECT_EQ(o.request.traceTimeCode, 5);
  EXPECT_EQ(o.request.file, "out.csv");
}

TEST(CliCommandLine, PortsAndOutputOptions) {
  // --port and --ports add to one list in the order given. A COM name is put in capitals (com3
  // becomes COM3), but a path keeps its case, since file names may depend on it.
  Options o = parsed(
      {"--port", "com3", "--port=/dev/ttyUSB0", "--ports", "COM1,COM12", "--json", "-q", "errors"});
  EXPECT_EQ(o.ports, (QStringList{"COM3", "/dev/ttyUSB0", "COM1", "COM12"}));
  EXPECT_TRUE(o.json);
  EXPECT_TRUE(o.quiet);
  // Options may follow the command as well.
  o = parsed({"errors", "--port", "COM2", "--quiet"});
  EXPECT_EQ(o.ports, QStringList{"COM2"});
  EXPECT_TRUE(o.quiet);
  // After "--" a word starting with a dash is a file.
  EXPECT_EQ(parsed({"dump", "--", "-odd.ovd"}).request.file, "-odd.ovd");
  EXPECT_TRUE(parsed({"--help"}).help);
  // The unknown command would be refused on its own; with -h the line is accepted.
  EXPECT_TRUE(parsed({"-h", "nonsense"}).help);
  // --version, like --help, is answered whatever else the line holds.
  EXPECT_TRUE(parsed({"--version"}).version);
  EXPECT_TRUE(parsed({"--version", "nonsense"}).version);
  // Two faults at once, a COM name above COM12 and a read without REG, and still the line is
  // accepted.
  EXPECT_TRUE(parsed({"--port", "COM99", "read", "--version"}).version);
  EXPECT_FALSE(parsed({"errors"}).version);
}

TEST(CliCommandLine, RefusedFormsSayWhatIsWrong) {
  // Each row pairs a command line with a fragment of its error. Several sit just outside a limit:
  // COUNT 0 and 128 around 1 to 127, and 65536 above the last register. A range is checked as a
  // whole too: 100 registers from 65500 end at 65500 + 100 - 1 = 65599.
  const struct {
    QStringList args;
    const char* says;
  } cases[] = {
      {{}, "no command given"},
      {{"frobnicate"}, "unknown command \"frobnicate\""},
      {{"read"}, "usage: kestrune-cli [--port NAME|PATH] read REG [COUNT]"},
      {{"read", "1", "2", "3"}, "read REG [COUNT]"},
      {{"read", "65536"}, "REG must be 0 to 65535"},
      {{"read", "0x"}, "REG must be"},
      {{"read", "abc"}, "REG must be"},
      {{"read", "10", "0"}, "COUNT must be 1 to 127"},
      {{"read", "10", "128"}, "COUNT must be 1 to 127"},
      {{"read", "65500", "100"}, "registers 65500 to 65599 go past 65535"},
      {{"write", "31"}, "write REG VALUE"},
      {{"write", "31", "-1"}, "VALUE must be 0 to 65535"},
      {{"write", "31", "70000"}, "VALUE must be 0 to 65535"},
      {{"write", "31", "1.5"}, "VALUE must be"},
      {{"dump"}, "dump FILE"},
      {{"errors", "extra"}, "usage"},
      {{"capture", "--time", "250"}, "--time must be one of 100, 200"},
      {{"capture", "--time", "abc"}, "--time must be one of"},
      {{"capture", "--csv="}, "--csv needs a file name"},
      {{"read", "1", "--time", "500"}, "--time belongs to the capture command"},
      {{"dump", "f", "--defaults", "x"}, "--defaults belongs to the reset command"},
      {{"errors", "--port"}, "--port needs a value"},
      {{"errors", "--bogus"}, "unknown option --bogus"},
      {{"errors", "--port", "COM13"}, "COM13: the COM names run from COM1 to COM12"},
      {{"errors", "--port", "COM0"}, "COM1 to COM12"},
      {{"errors", "--ports", "COM1,,COM2"}, "an empty port name"},
      {{"errors", "--port", "COM2", "--port", "com2"}, "port COM2 is given twice"},
      {{"dump", "x.ovd", "--port", "/a/kd", "--port", "/b/kd"}, "two ports would write the same"},
  };
  for (const auto& c : cases) {
    const QString error = refusal(c.args);
    // Only the fragment has to appear, so one row can check the usage text and another just the
    // part that names the wrong argument.
    EXPECT_TRUE(error.contains(QLatin1String(c.says)))
        << c.args.join(' ').toStdString() << " -> " << error.toStdString();
  }
}

TEST(CliCommandLine, WordsAreDecimalOrHexadecimal) {
  const struct {
    const char* text;
    // An empty optional means the text is no 16-bit word. 0xFFFF passes and 0x10000, one more,
    // does not; spaces around the number are accepted, trailing letters are not.
    std::optional<uint16_t> word;
  } cases[] = {{"0", 0},
               {"65535", 65535},
               {"0x1f", 31},
               {"0X00FF", 255},
               {" 12 ", 12},
               {"0xFFFF", 65535},
               {"65536", std::nullopt},
               {"0x10000", std::nullopt},
               {"-1", std::nullopt},
               {"1e3", std::nullopt},
               {"", std::nullopt},
               {"0x", std::nullopt},
               {"12abc", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(parseWord(c.text), c.word) << c.text;
}

// The code is the length divided by 100, so 1200 ms gives 12.
TEST(CliCommandLine, TraceLengthsAreTheScopesChoices) {
  EXPECT_EQ(traceTimeCodeForMs(100), 1);
  EXPECT_EQ(traceTimeCodeForMs(1000), 10);
  EXPECT_EQ(traceTimeCodeForMs(1200), 12);
  EXPECT_EQ(traceTimeCodeForMs(3000), 30);
  // Being a multiple of 100 is not enough: 1100 and 1300 are refused because they are missing from
  // the list of choices below.
  for (int ms : {0, 50, 1100, 1300, 3100}) EXPECT_FALSE(traceTimeCodeForMs(ms)) << ms;
  EXPECT_EQ(traceTimeChoicesText(),
            "100, 200, 300, 400, 500, 600, 700, 800, 900, 1000, 1200, 1500, 2000, 2500, 3000");
}

TEST(CliCommandLine, EachPortOfSeveralWritesItsOwnFile) {
  EXPECT_EQ(portLabel("COM1"), "COM1");
  EXPECT_EQ(portLabel("/dev/ttyUSB0"), "ttyUSB0");
  // The slash at the end is ignored, otherwise the label would be empty.
  EXPECT_EQ(portLabel("/tmp/kd440/"), "kd440");
  // The label goes before the last dot of the file name. A dot in a folder name (out.d) does not
  // count, nor does one that starts the name, so ".ovd" gets its label at the end.
  const struct {
    const char* file;
    const char* label;
    const char* out;
  } names[] = {{"line.ovd", "COM1", "line-COM1.ovd"},
               {"out/line.ovd", "COM2", "out/line-COM2.ovd"},
               {"out.d/line", "COM3", "out.d/line-COM3"},
               {".ovd", "COM4", ".ovd-COM4"},
               {"a.b.csv", "ttyUSB0", "a.b-ttyUSB0.csv"}};
  for (const auto& n : names) EXPECT_EQ(perPortFileName(n.file, n.label), n.out) << n.file;

  // A single port keeps the name as typed; labels are added only from two ports on.
  EXPECT_EQ(outputFiles("line.ovd", {"COM1"}), QStringList{"line.ovd"});
  EXPECT_EQ(outputFiles("line.ovd", {"COM1", "/dev/ttyUSB0"}),
            (QStringList{"line-COM1.ovd", "line-ttyUSB0.ovd"}));
  // Both paths have the label kd, so both would write line-kd.ovd. No list is returned, rather
  // than one where a file overwrites the other.
  EXPECT_FALSE(outputFiles("line.ovd", {"/a/kd", "/b/kd"}));
}

}  // namespace
}  // namespace kestrune::cli
