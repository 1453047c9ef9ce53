/*
 * Turns the command line into a Parsed that carries either the options with one request or an
 * error text, and works out port labels and output file names. Parser collects the arguments in
 * one pass, keeping values as text, and checks them only when the command is known, since options
 * may stand before or after it. One table serves the lookup of a command, its argument counts and
 * the usage text. Nothing here opens a port or touches a file.
 */
#include "cli/cli_request.h"

#include <QRegularExpression>
#include <QSet>

#include "traces/capture_cycle.h"

namespace kestrune::cli {

namespace {

constexpr int kMaxReadCount = 127;  // a reply's byte count is one byte: 2 x 127 = 254

// minArgs and maxArgs count the words after the command and leave options out. usage appears both
// in the help and in the message for a wrong count.
struct CommandRow {
  CommandKind kind;
  const char* name;
  int minArgs;
  int maxArgs;
  const char* usage;
  const char* help;
};

// A new command needs a row here and a case in Parser::checkArguments, which moves its arguments
// into the request.
constexpr CommandRow kCommands[] = {
    {CommandKind::Read, "read", 1, 2, "read REG [COUNT]",
     "read the registers REG to REG+COUNT-1 (COUNT 1 to 127, default 1)"},
    {CommandKind::Write, "write", 2, 2, "write REG VALUE", "write VALUE to register REG"},
    {CommandKind::Dump, "dump", 1, 1, "dump FILE",
     "read all settings into the configuration file FILE"},
    {CommandKind::Load, "load", 1, 1, "load FILE",
     "write the configuration file FILE to the drive's working settings"},
    {CommandKind::Download, "download", 1, 1, "download FILE",
     "write FILE to the drive and store it permanently"},
    {CommandKind::Reset, "reset", 0, 0, "reset [--defaults FILE]",
     "write the factory defaults (default.ini beside the program) and store them"},
    {CommandKind::Errors, "errors", 0, 0, "errors", "print the drive's ten-entry fault history"},
    {CommandKind::EraseErrors, "erase-errors", 0, 0, "erase-errors", "erase the fault history"},
    {CommandKind::Capture, "capture", 0, 0, "capture [--time MS] [--csv FILE]",
     "one capture (default 2000 ms), decoded: CSV to FILE or standard output"},
};

// The match is exact, case included; an unknown word gives a null pointer.
const CommandRow* findCommand(const QString& word) {
  for (const CommandRow& c : kCommands)
    if (word == QLatin1String(c.name)) return &c;
  return nullptr;
}

const CommandRow& rowOf(CommandKind kind) {
  for (const CommandRow& c : kCommands)
    if (c.kind == kind) return c;
  // Reached only for a kind without a row; the function returns a reference and so must name some
  // row.
  return kCommands[0];
}

// Compiled at the first call and then shared. The pattern covers the whole name, so a path that
// merely contains COM3 does not match.
const QRegularExpression& comPattern() {
  static const QRegularExpression re(QStringLiteral("^COM([0-9]+)$"),
                                     QRegularExpression::CaseInsensitiveOption);
  return re;
}

// "COM3" in upper case; a device path unchanged. Empty with *error set when the name is no port.
QString normalisedPort(const QString& name, QString* error) {
  if (name.isEmpty()) {
    *error = QStringLiteral("an empty port name");
    return {};
  }
  const auto m = comPattern().match(name);
  // Any other name passes as a device path, without a check that it exists.
  if (!m.hasMatch()) return name;
  // Going through the number drops leading zeros, so "com03" becomes "COM3" and duplicates are
  // noticed. Digits too long for an int give 0, which the range check refuses.
  const int n = m.captured(1).toInt();
  if (n < 1 || n > 12) {
    *error = QStringLiteral("%1: the COM names run from COM1 to COM12 (or give a device path)")
                 .arg(name);
    return {};
  }
  return QStringLiteral("COM%1").arg(n);
}

// Lets "-5" through as an argument, so that the user reads the allowed range and not "unknown
// option".
bool looksLikeNumber(const QString& arg) {
  return arg.size() > 1 && arg[0] == '-' && arg[1].isDigit();
}

// Good for one run only, as the members gather what the pass finds. It keeps a reference to the
// argument list, which must outlive it.
class Parser {
 public:
  explicit Parser(const QStringList& args) : args_(args) {}

  Parsed run() {
    for (int i = 0; i < args_.size(); ++i) {
      if (!take(i)) return fail();
    }
    // Help and version win over a missing or unknown command, but an option that failed in the
    // loop has already ended the parse.
    if (options_.help || options_.version) return ok();
    if (!command_) {
      // When a word was given, positional() has already set the error for it.
      if (!commandWord_) error_ = QStringLiteral("no command given");
      return fail();
    }
    // The order matters: checkArguments fills the request that applyPorts reads, and stopping at
    // the first failure keeps its message in error_.
    if (!checkOptionsBelong() || !checkArguments() || !applyPorts()) return fail();
    return ok();
  }

 private:
  // Takes the argument at i, and moves i on when an option uses up the next one as its value.
  bool take(int& i) {
    const QString arg = args_[i];
    if (endOfOptions_ || !arg.startsWith('-') || arg == QLatin1String("-") ||
        looksLikeNumber(arg)) {
      positional(arg);
      return true;
    }
    if (arg == QLatin1String("--")) {
      endOfOptions_ = true;
      return true;
    }
    if (arg == QLatin1String("-h") || arg == QLatin1String("--help")) {
      options_.help = true;
      return true;
    }
    if (arg == QLatin1String("--version")) {
      options_.version = true;
      return true;
    }
    if (arg == QLatin1String("-q") || arg == QLatin1String("--quiet")) {
      options_.quiet = true;
      return true;
    }
    if (arg == QLatin1String("--json")) {
      options_.json = true;
      return true;
    }
    QString name = arg, value;
    bool inlineValue = false;
    // Only the first equals sign splits: "--csv=a=b.csv" gives the value "a=b.csv". The flags
    // above are compared whole, so "--json=1" ends up as an unknown option.
    if (const int eq = arg.indexOf('='); eq > 0) {
      name = arg.left(eq);
      value = arg.mid(eq + 1);
      inlineValue = true;
    }
    QString* target = valueTarget(name);
    if (!target) {
      error_ = QStringLiteral("unknown option %1").arg(name);
      return false;
    }
    if (!inlineValue) {
      if (i + 1 >= args_.size()) {
        error_ = QStringLiteral("%1 needs a value").arg(name);
        return false;
      }
      // The next argument is taken whatever it looks like: "--csv --json" names a file "--json".
      value = args_[++i];
    }
    // Remembered apart from the value, because an empty text cannot tell "--csv=" from no --csv at
    // all.
    given_.insert(name);
    if (name == QLatin1String("--port")) {
      ports_ << value;
    } else if (name == QLatin1String("--ports")) {
      // Empty parts are kept, so "COM1,,COM2" is refused later for its empty port name.
      ports_ << value.split(',');
    } else {
      *target = value;
    }
    return true;
  }

  // Where an option's value goes; the ports are collected apart, in order.
  QString* valueTarget(const QString& name) {
    // portValue_ is never filled; its address only says that the option is known and takes a
    // value.
    if (name == QLatin1String("--port") || name == QLatin1String("--ports")) return &portValue_;
    if (name == QLatin1String("--time")) return &timeText_;
    if (name == QLatin1String("--csv")) return &csvFile_;
    if (name == QLatin1String("--defaults")) return &defaultsFile_;
    return nullptr;
  }

  void positional(const QString& arg) {
    if (!commandWord_) {
      commandWord_ = arg;
      command_ = findCommand(arg);
      // The scan goes on after an unknown command, so a later --help still works.
      if (!command_) error_ = QStringLiteral("unknown command \"%1\"").arg(arg);
      return;
    }
    arguments_ << arg;
  }

  // Needs command_ set, which run() has checked. An option of another command is an error and is
  // not silently ignored.
  bool checkOptionsBelong() {
    const struct {
      const char* option;
      CommandKind kind;
    } belongs[] = {{"--time", CommandKind::Capture},
                   {"--csv", CommandKind::Capture},
                   {"--defaults", CommandKind::Reset}};
    for (const auto& b : belongs) {
      if (given_.contains(QLatin1String(b.option)) && command_->kind != b.kind) {
        error_ = QStringLiteral("%1 belongs to the %2 command").arg(b.option, rowOf(b.kind).name);
        return false;
      }
    }
    return true;
  }

  bool checkArguments() {
    const CommandRow& c = *command_;
    if (arguments_.size() < c.minArgs || arguments_.size() > c.maxArgs) {
      error_ = QStringLiteral("usage: kestrune-cli [--port NAME|PATH] %1").arg(c.usage);
      return false;
    }
    Request& r = options_.request;
    r.kind = c.kind;
    switch (c.kind) {
      case CommandKind::Read:
        return readArguments(r);
      case CommandKind::Write:
        return word(arguments_[0], "REG", &r.reg) && word(arguments_[1], "VALUE", &r.value);
      case CommandKind::Dump:
      case CommandKind::Load:
      case CommandKind::Download:
        r.file = arguments_[0];
        if (r.file.isEmpty()) error_ = QStringLiteral("FILE must not be empty");
        return !r.file.isEmpty();
      case CommandKind::Reset:
        // Stays empty when --defaults was not given.
        r.file = defaultsFile_;
        return true;
      case CommandKind::Capture:
        return captureArguments(r);
      case CommandKind::Errors:
      case CommandKind::EraseErrors:
        return true;
    }
    return true;
  }

  bool readArguments(Request& r) {
    if (!word(arguments_[0], "REG", &r.reg)) return false;
    // Without COUNT the request keeps the count it was created with.
    if (arguments_.size() < 2) return true;
    bool isInt = false;
    // Decimal only, unlike REG: "0x10" is refused here.
    const int count = arguments_[1].toInt(&isInt);
    if (!isInt || count < 1 || count > kMaxReadCount) {
      error_ =
          QStringLiteral("COUNT must be 1 to %1, not \"%2\"").arg(kMaxReadCount).arg(arguments_[1]);
      return false;
    }
    // The sum is an int and cannot wrap: register 65535 with a count of 1 passes, with 2 it
    // reaches 65536 and is refused.
    if (r.reg + count - 1 > 0xFFFF) {
      error_ = QStringLiteral("registers %1 to %2 go past 65535").arg(r.reg).arg(r.reg + count - 1);
      return false;
    }
    r.count = count;
    return true;
  }

  bool captureArguments(Request& r) {
    r.file = csvFile_;
    // An empty name would otherwise look like a capture without --csv.
    if (given_.contains(QStringLiteral("--csv")) && r.file.isEmpty()) {
      error_ = QStringLiteral("--csv needs a file name");
      return false;
    }
    if (!given_.contains(QStringLiteral("--time"))) return true;
    bool isInt = false;
    const int ms = timeText_.toInt(&isInt);
    // Text that is no number and a time that is not offered both end in the same message.
    const auto code = isInt ? traceTimeCodeForMs(ms) : std::nullopt;
    if (!code) {
      error_ = QStringLiteral("--time must be one of %1 (ms), not \"%2\"")
                   .arg(traceTimeChoicesText(), timeText_);
      return false;
    }
    r.traceTimeCode = *code;
    return true;
  }

  // Writes to out only on success; what names the argument in the message.
  bool word(const QString& text, const char* what, uint16_t* out) {
    const auto w = parseWord(text);
    if (!w) {
      error_ =
          QStringLiteral("%1 must be 0 to 65535 (or 0x0 to 0xFFFF), not \"%2\"").arg(what, text);
      return false;
    }
    *out = *w;
    return true;
  }

  bool applyPorts() {
    if (ports_.isEmpty()) ports_ << QStringLiteral("COM1");
    QSet<QString> seen;
    for (const QString& given : ports_) {
      const QString port = normalisedPort(given, &error_);
      if (port.isEmpty()) return false;
      // Compared after normalising, so "com1" and "COM01" count as the same port.
      if (seen.contains(port)) {
        error_ = QStringLiteral("port %1 is given twice").arg(port);
        return false;
      }
      seen.insert(port);
      options_.ports << port;
    }
    const Request& r = options_.request;
    const bool writesFiles =
        r.kind == CommandKind::Dump || (r.kind == CommandKind::Capture && !r.file.isEmpty());
    // Found out before any command runs: "/dev/a/tty0" and "/dev/b/tty0" share the label "tty0"
    // and would overwrite each other's file.
    if (writesFiles && !outputFiles(r.file, options_.ports)) {
      error_ = QStringLiteral("two ports would write the same file; name the ports differently");
      return false;
    }
    return true;
  }

  Parsed ok() {
    Parsed p;
    p.options = options_;
    return p;
  }
  // Leaves the options at their defaults, so no half-filled request gets out.
  Parsed fail() {
    Parsed p;
    p.error = error_;
    return p;
  }

  const QStringList& args_;
  Options options_;
  // Set but with command_ null means that the word was given and is unknown.
  std::optional<QString> commandWord_;
  const CommandRow* command_ = nullptr;
  QStringList arguments_;
  QStringList ports_;
  QSet<QString> given_;
  QString portValue_, timeText_, csvFile_, defaultsFile_;
  QString error_;
  bool endOfOptions_ = false;
};

}  // namespace

const char* commandName(CommandKind kind) {
  return rowOf(kind).name;
}

// Expects the arguments without the program's name, as the first word that is no option is taken
// for the command.
Parsed parseCommandLine(const QStringList& args) {
  return Parser(args).run();
}

QString usageText() {
  QString text = QStringLiteral(
      "usage: kestrune-cli [--port NAME|PATH]... [--ports NAME,NAME,...] [--quiet] [--json]\n"
      "                    COMMAND [ARGUMENTS]\n"
      "       kestrune-cli --help | --version\n"
      "\n"
      "Commands:\n");
  for (const CommandRow& c : kCommands)
    text += QStringLiteral("  %1\n      %2\n").arg(c.usage, c.help);
  text += QStringLiteral(
              "\n"
              "REG and VALUE are decimal or hexadecimal (0x1F). NAME is COM1 to COM12 (as in the "
              "tool's\n"
              "preferences) or a device path; the default is COM1. With several ports the command "
              "runs\n"
              "on every drive at once and prints one result line per port; dump and capture --csv "
              "then\n"
              "write one file per port, the port's name before the extension (line-COM1.ovd).\n"
              "--time takes %1 (ms).\n"
              "--quiet prints only data and failures; --json prints one JSON object per port.\n"
              "--help prints this text, --version the program's version.\n"
              "Exit status: 0 when the command succeeded on every port, 1 when it failed on any,\n"
              "2 when the command line is wrong.\n")
              .arg(traceTimeChoicesText());
  return text;
}

// The base is chosen by the prefix alone: "0x1F" is 31 and "010" is 10. The first character must
// be a digit, which shuts out signs, and a bare "0x" fails. Reading into 64 bits lets 65536 be
// seen as too large and not wrap to 0.
std::optional<uint16_t> parseWord(const QString& text) {
  const QString t = text.trimmed();
  bool ok = false;
  qlonglong v = 0;
  if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
    v = t.size() > 2 ? t.mid(2).toLongLong(&ok, 16) : 0;
  else if (!t.isEmpty() && t[0].isDigit())
    v = t.toLongLong(&ok, 10);
  if (!ok || v < 0 || v > 0xFFFF) return std::nullopt;
  return static_cast<uint16_t>(v);
}

// A code counts steps of 100 ms, so 500 ms is code 5. Times between the choices give nothing;
// there is no rounding.
std::optional<int> traceTimeCodeForMs(int ms) {
  for (const TraceTimeChoice& c : kTraceTimes)
    if (c.code * 100 == ms) return c.code;
  return std::nullopt;
}

QString traceTimeChoicesText() {
  QStringList out;
  for (const TraceTimeChoice& c : kTraceTimes) out << QString::number(c.code * 100);
  return out.join(QStringLiteral(", "));
}

// "com3" gives "COM3" and "/dev/ttyUSB0" gives "ttyUSB0". Slashes at the end are cut first, and a
// lone "/" stays as it is.
QString portLabel(const QString& port) {
  if (comPattern().match(port).hasMatch()) return port.toUpper();
  QString p = port;
  while (p.size() > 1 && p.endsWith('/')) p.chop(1);
  const int slash = p.lastIndexOf('/');
  return slash >= 0 && slash + 1 < p.size() ? p.mid(slash + 1) : p;
}

// The dot is looked for in the name only, so one in a folder's name does no harm: "a.b/line"
// becomes "a.b/line-COM1".
QString perPortFileName(const QString& file, const QString& label) {
  const int slash = file.lastIndexOf('/');
  const QString folder = file.left(slash + 1);
  const QString name = file.mid(slash + 1);
  const int dot = name.lastIndexOf('.');
  // A name without a dot, or with its only dot in front, gets the label at its end: ".ovd" becomes
  // ".ovd-COM1".
  if (dot <= 0) return folder + name + '-' + label;
  return folder + name.left(dot) + '-' + label + name.mid(dot);
}

// A single port keeps the file name as given. Several get one name each, in the order of the
// ports, or nothing at all when two names would be equal.
std::optional<QStringList> outputFiles(const QString& file, const QStringList& ports) {
  if (ports.size() == 1) return QStringList{file};
  QStringList files;
  QSet<QString> seen;
  for (const QString& port : ports) {
    const QString f = perPortFileName(file, portLabel(port));
    if (seen.contains(f)) return std::nullopt;
    seen.insert(f);
    files << f;
  }
  return files;
}

}  // namespace kestrune::cli
