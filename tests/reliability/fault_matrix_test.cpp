// Every sequence of the tool against every way a line or a drive can fail. Each case must end
// in its own message or its retries, within a bounded time, with no second message and with
// neither the settings image nor a file left half-changed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <functional>
#include <optional>

#include "link/registers.h"
#include "session/connect_sequence.h"
#include "session/settings_commands.h"
#include "settings/config_file.h"
#include "settings/parameter_table.h"
#include "sim/sim_drive.h"
#include "sim/sim_port.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/fake_shell_view.h"
#include "tests/support/virtual_clock.h"
#include "traces/capture_cycle.h"
#include "windows/current_loop/current_loop_window.h"
#include "windows/error_log/error_log_window.h"
#include "windows/position_mode/position_mode_window.h"
#include "windows/properties/properties_window.h"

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
  // A window opened before the fault starts, for a sequence that runs inside it.
  std::unique_ptr<QWidget> window;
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
  // Runs on a sound line before the fault starts (a window's opening, a run started).
  std::function<void(Rig&)> setUp = {};
};

SettingsCommands commandsOf(Rig& r) {
  return SettingsCommands(r.state, r.view, r.dialogs, r.dir.path(), '.');
}

// The Error Log on the rig's drive. With `faultAfterOpening` its opening read meets a drive
// that still answers and the fault starts after it; then `act` runs. The window is fine when
// it is still open and blinking.
Report errorLog(Rig& r, bool faultAfterOpening, const std::function<void(ErrorLogWindow&)>& act) {
  r.state.ToolWindowOpen = true;
  ErrorLogWindow w(r.state, r.dialogs);
  const sim::Faults fault = r.drive.faults();
  if (faultAfterOpening) r.drive.faults() = {};
  w.runOpening();
  r.drive.faults() = fault;
  act(w);
  return Report{!w.isClosed() && w.blinking(), {}};
}

// The Current Loop on the rig's drive: its opening (read of Kp and Ki), a Test, or its closing.
// Its two gain entries of the image follow what it last read or wrote, so they change.
// For the Test and the closing the fault starts after an opening that went well. Fine means the
// window's part went through: the boxes filled, the whole response read, the closing written.
enum class CurrentLoopPart { Opening, Test, Closing };
Report currentLoop(Rig& r, CurrentLoopPart part) {
  CurrentLoopWindow w(r.state, r.dialogs);
  const sim::Faults fault = r.drive.faults();
  if (part != CurrentLoopPart::Opening) r.drive.faults() = {};
  w.runOpening();
  r.drive.faults() = fault;
  const size_t before = r.dialogs.messages.size();
  switch (part) {
    case CurrentLoopPart::Opening:
      return Report{!w.findChild<QLineEdit*>("Text1(1)")->text().isEmpty(), {}};
    case CurrentLoopPart::Test:
      w.onTestClicked();
      return Report{r.dialogs.messages.size() == before && r.drive.stepTestMode(), {}};
    case CurrentLoopPart::Closing:
      w.close();
      return Report{w.isClosed() && r.dialogs.messages.size() == before, {}};
  }
  return Report{false, {}};
}

// The Properties window on the rig's drive, the fault present from its opening on. A failed
// opening is reported half a second later; `act` runs only on a window that opened well. The
// window is fine when `done` says so and nothing was reported.
Report properties(Rig& r, const std::function<void(PropertiesWindow&)>& act,
                  const std::function<bool(PropertiesWindow&)>& done) {
  PropertiesWindow w(r.state, r.dialogs);
  w.runOpening();
  if (!w.findChild<QPushButton*>("cmdOK")->isEnabled()) {
    w.flushDeferredReport();
    return Report{false, {}};
  }
  act(w);
  return Report{done(w) && r.dialogs.messages.empty(), {}};
}

void changeAndOk(PropertiesWindow& w) {
  w.findChild<QLineEdit*>("Text1(3)")->setText("8000");
  w.findChild<QLineEdit*>("txtMaxCurrent")->setText("12");
  w.findChild<QPushButton*>("cmdOK")->click();
}

void enterMaxVelocity(PropertiesWindow& w) {
  QLineEdit* box = w.findChild<QLineEdit*>("Text11");
  box->setText("2500");
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
  QApplication::sendEvent(box, &enter);
}

void eraseAll(ErrorLogWindow& w) {
  w.findChild<QPushButton*>("Command1(1)")->click();
}

// The Position Mode window of the rig, opened (and for some rows with a run of twenty moves
// started) by the row's set-up before the fault starts.
PositionModeWindow& positionMode(Rig& r) {
  return *static_cast<PositionModeWindow*>(r.window.get());
}

void openPositionMode(Rig& r) {
  r.state.ToolWindowOpen = true;
  r.window = std::make_unique<PositionModeWindow>(r.state, r.dialogs);
  positionMode(r).runOpening();
}

void startPositionRun(Rig& r) {
  openPositionMode(r);
  positionMode(r).box(PositionBox::Repeats)->setText("20");
  positionMode(r).onStartStopClicked();
}

QString startStopCaption(PositionModeWindow& w) {
  return w.findChild<QPushButton*>("Command1(3)")->text();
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
    {"Error Log read", 1, true, false,
     [](Rig& r) { return errorLog(r, false, [](ErrorLogWindow&) {}); }, std::nullopt,
     kCommFailureText},
    {"Error Log erase", 2, true, true, [](Rig& r) { return errorLog(r, true, eraseAll); },
     std::nullopt, kCommFailureText},
    {"Error Log erase during a blink pass", 2, true, true,
     [](Rig& r) {
       return errorLog(r, true, [&r](ErrorLogWindow& w) {
         r.clock.after(50, [&w] { eraseAll(w); });
         w.onBlinkTick();
       });
     },
     std::nullopt, kCommFailureText},
    {"Current Loop opening", 2, true, false,
     [](Rig& r) { return currentLoop(r, CurrentLoopPart::Opening); }, std::nullopt,
     kCommFailureText, false},
    {"Current Loop Test", 8, true, true,
     [](Rig& r) { return currentLoop(r, CurrentLoopPart::Test); }, std::nullopt, kCommFailureText,
     false},
    {"Current Loop closing", 1, false, true,
     [](Rig& r) { return currentLoop(r, CurrentLoopPart::Closing); }, std::nullopt,
     kCommFailureText, false},
    // Properties refreshes the image entry by entry as it reads, and a failed OK keeps what it
    // wrote; neither leaves the image as it was.
    {"Properties opening", 21, true, false,
     [](Rig& r) {
       return properties(
           r, [](PropertiesWindow&) {}, [](PropertiesWindow& w) { return !w.isClosed(); });
     },
     std::nullopt, kCommFailureText, false},
    {"Properties OK", 24, true, true,
     [](Rig& r) {
       return properties(r, changeAndOk, [&r](PropertiesWindow& w) {
         return w.isClosed() && r.drive.reg(reg::kEncoderResolution) == 8000;
       });
     },
     std::nullopt, kCommFailureText, false},
    {"Properties analog-input write", 22, true, true,
     [](Rig& r) {
       return properties(r, enterMaxVelocity, [&r](PropertiesWindow& w) {
         return !w.isClosed() && r.drive.reg(0x27) == 2500;
       });
     },
     std::nullopt, kCommFailureText, false},
    // The opening refreshes the image with the gains it reads.
    {"Position Mode opening", 15, true, true,
     [](Rig& r) {
       openPositionMode(r);
       positionMode(r).flushDeferredReport();
       return Report{!positionMode(r).isClosed(), {}};
     },
     std::nullopt, kCommFailureText, false},
    {"Position Mode Start", 25, true, true,
     [](Rig& r) {
       PositionModeWindow& w = positionMode(r);
       w.onStartStopClicked();
       return Report{!w.isClosed() && w.capturing() && startStopCaption(w) == "Stop", {}};
     },
     std::nullopt, kCommFailureText, false, openPositionMode},
    {"Position Mode capture cycle and Stop", 14, true, true,
     [](Rig& r) {
       PositionModeWindow& w = positionMode(r);
       w.onCaptureTick();
       const bool drawn = !w.isClosed() && r.state.traces.captureWords == r.drive.buffer();
       if (!w.isClosed()) w.onStartStopClicked();
       return Report{drawn && !w.isClosed() && startStopCaption(w) == "Start", {}};
     },
     std::nullopt, kCommFailureText, false, startPositionRun},
    {"Position Mode Stop", 1, false, true,
     [](Rig& r) {
       PositionModeWindow& w = positionMode(r);
       w.onStartStopClicked();
       return Report{!w.isClosed() && startStopCaption(w) == "Start", {}};
     },
     std::nullopt, kCommFailureText, false, startPositionRun},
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
  if (s.setUp) {
    s.setUp(r);
    ASSERT_TRUE(r.dialogs.messages.empty()) << "the set-up failed";
  }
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
