// Every sequence of the tool against every way a line or a drive can fail. Each case must end
// in its own message or its retries, within a bounded time, with no second message and with
// neither the settings image nor a file left half-changed.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <optional>

#include "link/registers.h"
#include "settings/config_file.h"
#include "settings/parameter_table.h"
#include "shell/connect_sequence.h"
#include "shell/settings_commands.h"
#include "sim/sim_drive.h"
#include "sim/sim_port.h"
#include "tests/shell/fake_shell_view.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/virtual_clock.h"
#include "traces/capture_cycle.h"

namespace kestrune {
namespace {

// How a fault shows on the line, and which requests it spoils.
struct Fault {
  const char* name;
  std::function<void(sim::SimDrive&, sim::SimPort&)> inject;
  bool spoilsReads = true;
  bool spoilsWrites = true;
  bool transient = false;  // the drive answers again after a few requests
  int answersFirst = 0;    // the drive answers this many requests before the fault starts
};

const Fault kFaults[] = {
    {"silence", [](sim::SimDrive& d, sim::SimPort&) { d.faults().silent = true; }},
    {"bad CRC", [](sim::SimDrive& d, sim::SimPort&) { d.faults().badCrc = true; }},
    {"stray byte", [](sim::SimDrive& d, sim::SimPort&) { d.faults().extraByte = true; }},
    {"late last byte", [](sim::SimDrive& d, sim::SimPort&) { d.faults().lateLastByteMs = 2000; }},
    {"wrong echo", [](sim::SimDrive& d, sim::SimPort&) { d.faults().wrongEcho = true; }, false,
     true},
    {"wrong byte count", [](sim::SimDrive& d, sim::SimPort&) { d.faults().wrongByteCount = true; },
     true, false},
    {"stops after 5 requests",
     [](sim::SimDrive& d, sim::SimPort&) { d.faults().stopAfterRequests = 5; }, true, true, false,
     5},
    {"wrong station", [](sim::SimDrive& d, sim::SimPort&) { d.faults().wrongStation = true; }},
    {"noise before the reply",
     [](sim::SimDrive& d, sim::SimPort&) { d.faults().strayByteBefore = true; }},
    {"adapter pulled after 5 requests",
     [](sim::SimDrive&, sim::SimPort& p) { p.unplugAfterRequests(5); }, true, true, false, 5},
    {"two lost replies", [](sim::SimDrive& d, sim::SimPort&) { d.faults().failNext = 2; }, true,
     true, true},
};

struct Rig {
  Rig() : port(drive, clock), state(port, clock) {
    port.open("COM1", 38400, nullptr);
    state.link.state().DriveAddress = 1;
    state.link.state().BaudFactor = 38;
    // The factory defaults, and a configuration file made from them with other gains, in the
    // rig's own folder; the image holds a third set of values.
    const QString defaults = QStringLiteral(KESTRUNE_SOURCE_DIR) + "/data/default.ini";
    QFile::copy(defaults, dir.filePath("default.ini"));
    SettingsImage image = *loadConfigFile(defaults, {}, '.').image;
    image[kEntryCurrentKp] += 11;
    file = dir.filePath("axis.ovd");
    writeText(file, formatConfig(image, '.'));
    state.image = image;
    state.image[kEntryCurrentKp] += 5;
    imageBefore = state.image;
  }
  static void writeText(const QString& path, const QByteArray& text) {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
  }
  QByteArray fileText() const {
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }

  test::VirtualClock clock;
  sim::SimDrive drive;
  sim::SimPort port;
  AppState state;
  test::FakeShellView view;
  test::FakeDialogs dialogs;
  QTemporaryDir dir;
  QString file;
  SettingsImage imageBefore;
};

// What a sequence reports at its end: nullopt when it reports nothing.
struct Report {
  bool ok;
  std::optional<QString> message;
};

struct Sequence {
  const char* name;
  int requests;  // at least this many when all goes well
  bool reads;
  bool writes;
  std::function<Report(Rig&)> run;
  std::optional<QString> successText;  // shown after a good run
  QString failureText;                 // shown once when the drive is lost
  // The image after a failed run: as before, or wholly the file's.
  bool keepsImageOnFailure = true;
};

SettingsCommands commandsOf(Rig& r) {
  return SettingsCommands(r.state, r.view, r.dialogs, r.dir.path(), '.');
}

const Sequence kSequences[] = {
    {"connect", 3, true, false,
     [](Rig& r) {
       r.port.close();
       const auto outcome = openConnection({r.state, r.view, r.dialogs}, QString("COM1"), {});
       return Report{outcome == ConnectOutcome::Connected, {}};
     },
     std::nullopt, kConnectFailureText},
    {"read of all settings", 44, true, false,
     [](Rig& r) {
       return Report{readDrive(r.state, r.view, r.dialogs, '.'), {}};
     },
     std::nullopt, kCommFailureText, false},
    {"open", 44, false, true,
     [](Rig& r) {
       r.dialogs.openNames = {r.file};
       commandsOf(r).openFile();
       return Report{
           r.dialogs.messages.size() == 1 && r.dialogs.messages.back().text == kOpenSucceededText,
           {}};
     },
     kOpenSucceededText, kCommFailureText, false},
    {"download with store", 45, false, true,
     [](Rig& r) {
       r.dialogs.answers = {Answer::Yes};
       commandsOf(r).download();
       return Report{r.dialogs.messages.back().text == kDownloadSucceededText, {}};
     },
     kDownloadSucceededText, kDownloadFailedText},
    {"reset", 45, false, true,
     [](Rig& r) {
       r.dialogs.answers = {Answer::Yes};
       commandsOf(r).reset();
       return Report{r.dialogs.messages.back().text == kResetSucceededText, {}};
     },
     kResetSucceededText, kDownloadFailedText},
    {"Scope capture cycle", 14, true, true,
     [](Rig& r) {
       r.state.traces.traceTimeCode = 1;
       r.drive.setReg(reg::kTraceTimeCode, 1);
       return Report{runCaptureCycle(r.state.link, r.state.traces, {}) == CaptureOutcome::Decoded,
                     {}};
     },
     std::nullopt, QString()},
};

// Messages other than the confirmation questions.
std::vector<Message> reports(const test::FakeDialogs& dialogs) {
  std::vector<Message> out;
  for (const Message& m : dialogs.messages)
    if (m.buttons == MessageButtons::Ok) out.push_back(m);
  return out;
}

void runCase(const Sequence& s, const Fault& f) {
  Rig r;
  f.inject(r.drive, r.port);
  const QByteArray fileBefore = r.fileText();
  const int64_t start = r.clock.nowMs();
  const Report report = s.run(r);

  const bool spoiled =
      ((s.reads && f.spoilsReads) || (s.writes && f.spoilsWrites)) && s.requests > f.answersFirst;
  // The connect probes try once each: a drive that misses them is not taken as connected.
  const bool survives = !spoiled || (f.transient && std::string(s.name) != "connect");
  EXPECT_EQ(report.ok, survives);
  const auto shown = reports(r.dialogs);
  ASSERT_LE(shown.size(), 1u) << "a second message";
  if (survives) {
    if (s.successText) {
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0].text.toStdString(), s.successText->toStdString());
    } else {
      EXPECT_TRUE(shown.empty());
    }
  } else if (!s.failureText.isEmpty()) {
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text.toStdString(), s.failureText.toStdString());
    if (s.keepsImageOnFailure) {
      for (int i = 0; i < kParameterCount; ++i)
        EXPECT_EQ(r.state.image[i], r.imageBefore[i]) << "entry " << i;
    }
  }
  // The file the engineer opened is never touched, and nothing hangs: the longest
  // sequence against a dead drive ends within a few minutes of the drive's own time.
  EXPECT_EQ(r.fileText(), fileBefore);
  EXPECT_LT(r.clock.nowMs() - start, 5 * 60 * 1000);
  EXPECT_TRUE(r.state.DriveIdle() || std::string(s.name) == "Scope capture cycle");
}

TEST(FaultMatrix, EverySequenceEndsInItsOwnMessageOrItsRetries) {
  for (const Sequence& s : kSequences) {
    for (const Fault& f : kFaults) {
      SCOPED_TRACE(std::string(s.name) + " / " + f.name);
      runCase(s, f);
    }
  }
}

}  // namespace
}  // namespace kestrune
