// The main window's settings commands against the simulated drive on a virtual clock: the
// read of all settings, the configuration files, the download and the reset, with the
// messages, caption and commands the engineer sees.
#include "session/settings_commands.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <map>

#include "link/drive_sequence.h"
#include "session/messages.h"
#include "settings/config_file.h"
#include "settings/parameter_table.h"
#include "sim/sim_drive.h"
#include "sim/sim_port.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/fake_shell_view.h"
#include "tests/support/virtual_clock.h"

namespace kestrune {
namespace {

using test::FakeShellView;

using Bytes = std::vector<uint8_t>;

const QString kSourceDir = QStringLiteral(KESTRUNE_SOURCE_DIR);

// Joins the simulated drive, its port and the application state on one virtual clock, with fake
// dialogs and a fake view recording what a user would see. A command runs its sequence to the end
// inside the call, so a test scripts answers, file names and faults first, calls the command, then
// inspects the drive, image, messages and captions. Anything that must happen in mid-sequence is
// scheduled with clock.after.
class SettingsCommandsTest : public ::testing::Test {
 protected:
  // The commands get the temporary folder as the place to look for the factory defaults, so a test
  // that needs a working reset must first copy default.ini there.
  SettingsCommandsTest()
      : port(drive, clock), state(port, clock), commands(state, view, dialogs, dir.path(), '.') {
    // The port has to be open before a command runs. The address set below is the first byte of
    // the request frames, as the store frame 01 06 00 0C ... in the download test shows.
    port.open("COM1", 38400, nullptr);
    state.link.state().DriveAddress = 1;
    state.link.state().BaudFactor = 38;
  }

  // Registers of the function-3 or function-6 requests the drive received, in order.
  std::vector<int> requestedRegisters(uint8_t function) const {
    // Byte 1 of a frame is the function, bytes 2 and 3 the register, high byte first: 00 0C gives
    // 0 * 256 + 12 = 12. The size check keeps the indexing within short frames. A retried request
    // appears once per attempt.
    std::vector<int> out;
    for (const Bytes& f : drive.requests())
      if (f.size() >= 4 && f[1] == function) out.push_back(f[2] * 256 + f[3]);
    return out;
  }
  // Registers the drive accepted a write for, in order. Retries whose replies were garbled count
  // again, and the store shows up as register 12.
  std::vector<int> writtenRegisters() const {
    std::vector<int> out;
    for (auto [reg, value] : drive.writes()) out.push_back(reg);
    return out;
  }
  // writeOrder() yields image indexes, not registers, so each one is mapped through the parameter
  // table before it can be compared with the drive's log.
  static std::vector<int> writeOrderRegisters() {
    std::vector<int> out;
    for (int index : writeOrder()) out.push_back(parameter(index).reg);
    return out;
  }
  // Demands exactly one message, so it also proves that no confirmation was asked before an error.
  // A failed ASSERT here leaves this helper but not the calling test.
  void expectOnlyMessage(const QString& text, MessageIcon icon, const QString& title) {
    ASSERT_EQ(dialogs.messages.size(), 1u) << dialogs.messages.back().text.toStdString();
    EXPECT_EQ(dialogs.messages[0].text, text);
    EXPECT_EQ(dialogs.messages[0].icon, icon);
    EXPECT_EQ(dialogs.messages[0].title, title);
  }
  // Returns the full path, ready to be scripted as a dialog answer. The file is flushed and closed
  // when f goes out of scope, so the caller can open it at once. EXPECT is used because ASSERT
  // cannot return from a function with a result.
  QString writeFile(const QString& name, const QByteArray& text) {
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    return f.fileName();
  }
  // The drive answers the first write of a sequence with a bad CRC in all four attempts, then
  // well again: a write that gives up while the drive is still there. (A silent drive ends the
  // sequence instead.) Each attempt takes 110 ms; the pause before the second write begins at
  // 440 ms.
  void badAnswersToTheFirstWrite() {
    drive.faults().badCrc = true;
    // The 50 ms pause runs from 440 to 490 ms, so 460 ms falls between the fourth attempt at the
    // first write and the start of the second. The count starts at this call, so the command must
    // follow directly.
    clock.after(460, [this] { drive.faults().badCrc = false; });
  }
  // Gives the entries a recognisable value, so that a test can tell which ones a command replaced
  // and which it left alone.
  void fillImage(float value) {
    for (int i = 0; i < kParameterCount; ++i) state.image[i] = value;
  }

  // Members are constructed in this order, and the later ones hold references to the earlier ones:
  // port needs drive and clock, state needs port, and commands needs state, view, dialogs and the
  // folder. Reordering them would hand out references to objects not yet built.
  test::VirtualClock clock;
  sim::SimDrive drive;
  sim::SimPort port;
  AppState state;
  test::FakeDialogs dialogs;
  FakeShellView view;
  QTemporaryDir dir;
  SettingsCommands commands;
};

// Covers the request order, the scaling of each kind of value, the entries derived from the flags
// word, and what the view shows after a successful read.
TEST_F(SettingsCommandsTest, ReadDriveTakesEveryRegisterInOrderWithItsConversion) {
  drive.setReg(0xF7, 300);
  drive.setReg(0xFA, 999);
  drive.setReg(0xFB, 12345);
  drive.setReg(0x28, 85);
  drive.setReg(0xF5, 1600);
  drive.setReg(0xFF, 0x0146);
  drive.setReg(0xEF, 77);
  // An entry the read skips would keep -1 and fail the comparisons below.
  fillImage(-1);

  ASSERT_TRUE(commands.readDrive());
  // The drive is healthy, so there are no retries and the request log must match the step table
  // one to one. A missing, repeated or swapped read fails here.
  std::vector<int> expected;
  for (const ReadStep& s : readSteps()) expected.push_back(s.reg);
  EXPECT_EQ(requestedRegisters(3), expected);
  for (const Bytes& f : drive.requests()) EXPECT_EQ(f[5], 1);  // one register a request

  // Scaled entries: 300 / 100 = 3, 999 / 1000 = 0.999, 12345 / 100000 = 0.12345, 85 / 10 = 8.5 and
  // 1600 / 100 = 16. Entry 22 holds the flags word, 0x0146 = 326, and entries 23 to 28 are derived
  // from it. Entry 40 ends at 0 although register 0xEF holds 77.
  const std::map<int, float> entries{{30, 3},   {33, 0.999f}, {34, 0.12345f}, {46, 8.5f}, {49, 16},
                                     {22, 326}, {28, 1},      {26, 0},        {23, 0},    {24, 1},
                                     {25, 0},   {27, 1},      {40, 0}};
  for (auto [index, value] : entries) EXPECT_EQ(state.image[index], value) << "entry " << index;
  EXPECT_EQ(state.DriveFlags, 326);
  // Entries with the Word conversion take the register unscaled, so they can be checked against
  // the drive itself without a list of expected numbers.
  for (const Parameter& p : parameterTable()) {
    if (p.conversion == Conversion::Word) {
      EXPECT_EQ(state.image[p.index], drive.reg(p.reg)) << "entry " << p.index;
    }
  }

  EXPECT_TRUE(dialogs.messages.empty());
  // A completed read is what enables the drive commands; the failed read in the next test enables
  // none.
  for (Command c : kDriveCommands) EXPECT_TRUE(view.isEnabled(c)) << int(c);
  EXPECT_EQ(view.waitingTexts, std::vector<QString>{kReadingText});
  EXPECT_FALSE(view.waiting);
  EXPECT_TRUE(state.DriveIdle());

  // 0x0032 is 50, as entry 22 must show. Entry 23 is set to 2 beforehand because the first read
  // left it at 0: a value that merely stayed 0 would prove nothing.
  drive.setReg(0xFF, 0x0032);  // both operating-mode bits: entry 23 keeps its value
  state.image[23] = 2;
  ASSERT_TRUE(commands.readDrive());
  EXPECT_EQ(state.image[kEntryFlags], 50);
  EXPECT_EQ(state.image[23], 2);
  for (int i = 24; i <= 28; ++i) EXPECT_EQ(state.image[i], 0) << i;
}

TEST_F(SettingsCommandsTest, ReadDriveThatLosesTheDriveAtStepTwentyKeepsLaterEntries) {
  fillImage(-1);
  // The drive answers 19 requests and then falls silent. Steps count from 1, so the failing step
  // 20 is readSteps()[19].
  drive.faults().stopAfterRequests = 19;  // register 0x2F, step 20, gets no answer
  EXPECT_FALSE(readDrive(state, view, dialogs, '.'));

  // Entries are stored as their step succeeds, not all together at the end: those of steps 1 to 19
  // hold new values, while those from step 20 on still hold the -1 filled in above.
  for (const ReadStep& s : readSteps()) {
    for (int index : s.entries) {
      if (s.step < 20) {
        EXPECT_NE(state.image[index], -1) << "entry " << index;
      } else {
        EXPECT_EQ(state.image[index], -1) << "entry " << index;
      }
    }
  }
  EXPECT_EQ(readSteps()[19].reg, 0x2F);
  expectOnlyMessage(kCommFailureText, MessageIcon::Error, kCommFailureTitle);
  EXPECT_EQ(dialogs.messages[0].detail, "Reading register 0x2F (read 20 of 44) failed: no reply.");
  // The pointer stays in its disconnected form after the failure, and no command has been enabled.
  EXPECT_EQ(view.pointer(), Pointer::ArrowQuestion);
  EXPECT_FALSE(view.waiting);
  EXPECT_TRUE(view.enabled.empty());
  // Twelve attempts at the failing register, then nothing more.
  EXPECT_EQ(requestedRegisters(3).size(), 19u + 12u);
}

// Ties the simulated drive's starting registers to default.ini in both directions: file values
// converted to words must equal the registers, and the registers read back must equal the file's
// entries.
TEST_F(SettingsCommandsTest, FactoryDriveReadsBackAsTheDefaultFile) {
  const ConfigRead defaults = loadConfigFile(kSourceDir + "/data/default.ini", {}, '.');
  ASSERT_TRUE(defaults.image);
  for (int index : writeOrder()) {
    // The same scaling and half-even rounding that give a download its register words, so a
    // default that the drive could not represent would show up here.
    const Parameter& p = parameter(index);
    EXPECT_EQ(roundHalfEven(scaledValue(p, (*defaults.image)[index])), drive.reg(p.reg))
        << "entry " << index;
  }
  ASSERT_TRUE(commands.readDrive());
  for (int i = 0; i < kParameterCount; ++i)
    EXPECT_EQ(state.image[i], (*defaults.image)[i]) << "entry " << i;
}

// The waiting window counts the steps of the long sequences: 1 / 44 up to 44 / 44.
TEST_F(SettingsCommandsTest, TheReadAndTheWritesCountTheirStepsInTheWaitingWindow) {
  std::vector<std::pair<int, int>> everyStep;
  for (int i = 1; i <= 44; ++i) everyStep.emplace_back(i, 44);
  ASSERT_TRUE(commands.readDrive());
  EXPECT_EQ(view.progress, everyStep);

  // Cleared so that the read's steps do not mix with the download's. The store that follows the 44
  // writes adds no step: the count still ends at 44 / 44 although 45 requests go out.
  view.progress.clear();
  dialogs.answers = {Answer::Yes};
  commands.download();
  EXPECT_EQ(view.progress, everyStep);
}

TEST_F(SettingsCommandsTest, DownloadWritesTheImageInOrderThenStores) {
  // Starts from an image that matches the drive, so the three entries changed below are the ones
  // that differ.
  ASSERT_TRUE(commands.readDrive());
  state.image[kEntryMotorInertia] = 0.00012f;
  state.image[kEntryPeakCurrent] = 8.5f;
  // As a single, 0.29 lies slightly below 0.29, so the product with 100 has to be rounded to 29;
  // cutting it off could give 28.
  state.image[kEntryPhaseResistance] = 0.29f;
  dialogs.answers = {Answer::Yes};
  commands.download();

  std::vector<int> expected = writeOrderRegisters();
  // Writing 1 to register 12 is the store command. It must come after the 44 settings, because it
  // makes the drive keep what has been written so far.
  expected.push_back(12);
  EXPECT_EQ(writtenRegisters(), expected);
  // One named copy supplies both iterators of the map below, so begin and end belong to the same
  // container.
  const auto writes = drive.writes();
  std::map<int, uint16_t> written(writes.begin(), writes.end());
  EXPECT_EQ(written[0xFB], 12);
  EXPECT_EQ(written[0x28], 85);
  EXPECT_EQ(written[0xF7], 29);
  // The stored value is separate from the working one. Seeing 12 here proves that the store took
  // effect, not merely that the register was written.
  EXPECT_EQ(drive.storedReg(0xFB), 12);
  // The whole store frame: address 1, function 6, register 0x000C, value 1, then the two checksum
  // bytes.
  EXPECT_EQ(drive.requests().back(), (Bytes{0x01, 0x06, 0x00, 0x0C, 0x00, 0x01, 0x88, 0x09}));

  // The confirmation comes first and the outcome second; No is the default, so a download needs a
  // deliberate Yes.
  ASSERT_EQ(dialogs.messages.size(), 2u);
  const Message& q = dialogs.messages[0];
  EXPECT_EQ(q.text, kDownloadQuestion);
  EXPECT_EQ(q.title, kDownloadQuestionTitle);
  EXPECT_EQ(q.icon, MessageIcon::Warning);
  EXPECT_EQ(q.buttons, MessageButtons::YesNo);
  EXPECT_EQ(q.defaultButton, Answer::No);
  EXPECT_EQ(dialogs.messages[1].text, kDownloadSucceededText);
  EXPECT_EQ(dialogs.messages[1].icon, MessageIcon::Information);
  EXPECT_EQ(dialogs.messages[1].title, kProgramTitle);
  EXPECT_EQ(view.waitingTexts.back(), kDownloadingText);
  EXPECT_FALSE(view.waiting);
  EXPECT_EQ(view.pointer(), Pointer::Default);
}

TEST_F(SettingsCommandsTest, WriteSequenceWaitsFiftyMillisecondsBetweenWrites) {
  // A drive that answers at once: each write is 8 byte waits, the reply time, the receive
  // wait and the reply time again; the store adds its second and a half.
  const int64_t start = clock.nowMs();
  dialogs.answers = {Answer::Yes};
  commands.download();
  // One write takes 162 ms. The 44 writes make 7128 ms, the 43 pauses between them 2150 ms and the
  // store 1662 ms, 10940 ms in all. There are 43 pauses because none precedes the first write or
  // follows the last.
  const int write = 8 + 52 + 50 + 52;
  EXPECT_EQ(clock.nowMs() - start, 44 * write + 43 * 50 + (8 + 52 + 1000 + 50 + 500 + 52));
}

TEST_F(SettingsCommandsTest, NothingStartsWhileAnotherWindowsSequenceRuns) {
  // A Properties window opened from the toolbar is reading: the File and Drive commands wait.
  DriveSequence reading(state.link);
  // A file name and two Yes answers are ready, so the commands are not held back by a cancelled
  // dialog. The running sequence must stop them before they ask or send anything.
  dialogs.openNames = {writeFile("a.ovd", formatConfig(state.image, '.'))};
  dialogs.answers = {Answer::Yes, Answer::Yes};
  commands.download();
  commands.reset();
  commands.openFile();
  EXPECT_FALSE(commands.readDrive());
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_TRUE(drive.requests().empty());
}

TEST_F(SettingsCommandsTest, NoToAConfirmationChangesNothing) {
  // Both commands have the same signature, so one loop runs them through a member pointer. The
  // messages are cleared each round, and the checks after the loop therefore see the reset's
  // question.
  for (auto run : {&SettingsCommands::download, &SettingsCommands::reset}) {
    dialogs.messages.clear();
    const SettingsImage before = state.image;
    (commands.*run)();  // no scripted answer: the default button, No
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].buttons, MessageButtons::YesNo);
    EXPECT_TRUE(drive.requests().empty());
    EXPECT_EQ(state.image.entries, before.entries);
    EXPECT_TRUE(view.captions.empty());
  }
  EXPECT_EQ(dialogs.messages[0].text, kResetQuestion);
  EXPECT_EQ(dialogs.messages[0].title, kResetQuestionTitle);
  EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::Warning);
}

// The refusal comes in place of the confirmation, not after it: the helper accepts a single
// message only.
TEST_F(SettingsCommandsTest, DownloadAndResetRefuseWhileAToolWindowIsOpen) {
  state.ToolWindowOpen = true;
  for (auto run : {&SettingsCommands::download, &SettingsCommands::reset}) {
    dialogs.messages.clear();
    (commands.*run)();
    expectOnlyMessage(kCloseOtherWindowsText, MessageIcon::Error, kProgramTitle);
  }
  EXPECT_TRUE(drive.requests().empty());
}

TEST_F(SettingsCommandsTest, DownloadRefusesAnImageThatDoesNotFitTheRegisters) {
  // 0.9 * 100000 = 90000 exceeds the 65535 a register can hold. The check runs before the
  // confirmation, so no answer is scripted.
  state.image[kEntryMotorInertia] = 0.9f;
  commands.download();
  expectOnlyMessage("Cannot download: \"Motor Inertia\" = 0.9 does not fit the drive's register.",
                    MessageIcon::Error, kProgramTitle);
  EXPECT_TRUE(drive.requests().empty());
}

TEST_F(SettingsCommandsTest, WritesThatGiveUpAreReportedAndNothingIsStored) {
  struct Case {
    const char* what;
    void (SettingsCommands::*run)();
    QString text;
  } cases[] = {
      {"download", &SettingsCommands::download, kDownloadFailedText},
      {"reset", &SettingsCommands::reset, kDownloadFailedText},
      {"open", &SettingsCommands::openFile, kCommFailureText},
  };
  // The reset reads its factory values from this folder; without the copy it would end with the
  // broken-defaults message before reaching the fault under test.
  QFile::copy(kSourceDir + "/data/default.ini", dir.filePath(kDefaultsFileName));
  const QString file = dir.filePath("drive.ovd");
  ASSERT_TRUE(saveConfigFile(file, state.image, '.'));
  for (const Case& c : cases) {
    dialogs.messages.clear();
    dialogs.answers = {Answer::Yes};
    dialogs.openNames = {file};
    // The drive's log grows over the cases, so each case looks only at the writes made after this
    // point.
    const size_t before = drive.writes().size();
    badAnswersToTheFirstWrite();
    (commands.*c.run)();
    const std::vector<std::pair<int, uint16_t>> all = drive.writes();
    std::vector<int> regs;
    for (size_t i = before; i < all.size(); ++i) regs.push_back(all[i].first);
    // Four attempts at the first write (the drive took them, its replies were garbled), then
    // the sequence goes on; the store is not sent.
    std::vector<int> expected = writeOrderRegisters();
    // Register 0 is already in the order once; three more entries make its four attempts. The list
    // then has 47 writes and no register 12, the store being skipped after a failure.
    expected.insert(expected.begin(), 3, expected.front());
    EXPECT_EQ(regs, expected) << c.what;
    ASSERT_FALSE(dialogs.messages.empty()) << c.what;
    // Download and reset ask first, opening a file does not, so the outcome is the last message
    // and not one at a fixed index.
    EXPECT_EQ(dialogs.messages.back().text, c.text) << c.what;
    EXPECT_EQ(dialogs.messages.back().icon, MessageIcon::Error) << c.what;
  }
  // The opened file's values are in the image: the caption names it all the same.
  EXPECT_EQ(view.captions.back(), "drive.ovd");
  EXPECT_EQ(commands.file().currentFile, file);
}

// A drive that is gone (silent, or its port closed under the sequence) ends the download, the
// opening of a file and the reset at the first write that has used up its attempts, with one
// message; a drive that answers, however badly, keeps every write's retries.
TEST_F(SettingsCommandsTest, ALostDriveEndsTheWriteSequenceAtOnce) {
  QFile::copy(kSourceDir + "/data/default.ini", dir.filePath(kDefaultsFileName));
  const QString file = dir.filePath("drive.ovd");
  ASSERT_TRUE(saveConfigFile(file, state.image, '.'));
  // The faults explain the request counts below. Silent: four attempts at register 0.
  // StopsAfterTen: ten answered writes plus four attempts at the eleventh, 14. PortCloses: the
  // port goes before a whole frame is out, 0. BadCrc: the drive still answers, so 44 writes with
  // four attempts each, 176.
  enum Fault { Silent, StopsAfterTen, PortCloses, BadCrc };
  struct Case {
    const char* what;
    void (SettingsCommands::*run)();
    Fault fault;
    size_t requests;  // requests the drive sees
    QString text;
    QString detail;
  } cases[] = {
      {"download, silent", &SettingsCommands::download, Silent, 4, kDownloadFailedText,
       "No byte came back from the drive at register 0x00 (write 1 of 44); the remaining 43 "
       "writes were not tried. The tool's settings are unchanged."},
      {"open, silent", &SettingsCommands::openFile, Silent, 4, kCommFailureText,
       "No byte came back from the drive at register 0x00 (write 1 of 44); the remaining 43 "
       "writes were not tried. The tool holds the file's values."},
      {"reset, silent", &SettingsCommands::reset, Silent, 4, kDownloadFailedText,
       "No byte came back from the drive at register 0x00 (write 1 of 44); the remaining 43 "
       "writes were not tried. The tool keeps the settings it had before the reset."},
      {"download, stops after ten", &SettingsCommands::download, StopsAfterTen, 14,
       kDownloadFailedText,
       "No byte came back from the drive at register 0x0F (write 11 of 44); the remaining 33 "
       "writes were not tried. The tool's settings are unchanged."},
      {"download, port closes", &SettingsCommands::download, PortCloses, 0, kDownloadFailedText,
       "The serial port closed at register 0x00 (write 1 of 44): the device has gone. The "
       "remaining 43 writes were not tried. The tool's settings are unchanged."},
      {"download, bad CRC", &SettingsCommands::download, BadCrc, 44 * 4, kDownloadFailedText, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Undoes the previous case. The port is opened again because PortCloses leaves it shut.
    drive.faults() = {};
    port.open("COM1", 38400, nullptr);
    fillImage(0);
    const SettingsImage before = state.image;
    const size_t requestsBefore = drive.requests().size();
    dialogs.messages.clear();
    dialogs.answers = {Answer::Yes};
    dialogs.openNames = {file};
    switch (c.fault) {
      case Silent:
        drive.faults().silent = true;
        break;
      case StopsAfterTen:
        // The limit counts from here, not from the drive's first request: earlier cases have
        // already sent twelve, and this one still expects ten answers.
        drive.faults().stopAfterRequests = 10;
        break;
      case PortCloses:
        // 5 ms lies inside the eight byte waits of the first frame, so the drive never receives it
        // complete.
        clock.after(5, [&] { port.close(); });
        break;
      case BadCrc:
        drive.faults().badCrc = true;
        break;
    }
    const int64_t start = clock.nowMs();
    (commands.*c.run)();
    EXPECT_EQ(drive.requests().size() - requestsBefore, c.requests);
    ASSERT_FALSE(dialogs.messages.empty());
    const Message& last = dialogs.messages.back();
    EXPECT_EQ(last.text, c.text);
    EXPECT_EQ(last.icon, MessageIcon::Error);
    // An empty detail marks a case whose detail text is not checked here.
    if (!c.detail.isEmpty()) {
      EXPECT_EQ(last.detail.toStdString(), c.detail.toStdString());
    }
    // One message after the confirmation (opening a file asks nothing).
    EXPECT_EQ(dialogs.messages.size(), c.run == &SettingsCommands::openFile ? 1u : 2u);
    // Opening a file is left out because it keeps the file's values in the image even when the
    // drive is lost. A failed download never changes the image, and a failed reset has to put it
    // back.
    if (c.run != &SettingsCommands::openFile) {
      EXPECT_EQ(state.image.entries, before.entries);
    }
    if (c.fault == Silent) {
      EXPECT_LT(clock.nowMs() - start, 3000);  // four attempts, not 176
    }
  }
}

// Round trip of values that are delicate in text or as register words, from the image through a
// file to the image and the drive.
TEST_F(SettingsCommandsTest, SavedFileOpensBackIntoTheImageAndTheDrive) {
  ASSERT_TRUE(commands.readDrive());
  state.image[kEntryPhaseResistance] = 1.5f;
  state.image[kEntryMotorInertia] = 0.00012f;
  state.image[40] = 3;
  state.image[kEntryCurrentKp] =
      65535.496f;  // seven digits would save it as 65535.5, which rounds to 65536
  const SettingsImage saved = state.image;
  dialogs.saveNames = {dir.filePath("drive.ovd")};
  commands.saveAs();
  EXPECT_EQ(view.captions, std::vector<QString>{"drive.ovd"});
  // Saving under a name shows that name and enables Close, but does not make it the current file.
  // Opening it further down does.
  EXPECT_TRUE(view.isEnabled(Command::FileClose));
  EXPECT_TRUE(commands.file().currentFile.isEmpty());

  // Overwrites the image, so the values compared below can only have come from the file.
  fillImage(7);
  dialogs.openNames = {dir.filePath("drive.ovd")};
  const size_t writesBefore = drive.writes().size();
  commands.openFile();
  EXPECT_EQ(state.image.entries, saved.entries);
  EXPECT_EQ(drive.writes().size() - writesBefore, 44u);  // no store
  EXPECT_EQ(drive.reg(0xFB), 12);
  // 65535.496 must still round down to 65535 after its trip through the file, the largest word a
  // register takes.
  EXPECT_EQ(drive.reg(0), 65535);
  expectOnlyMessage(kOpenSucceededText, MessageIcon::Information, kProgramTitle);
  EXPECT_EQ(dialogs.filters.front(), kConfigFileFilter);
  EXPECT_EQ(view.waitingTexts.back(), kOpeningText);
  EXPECT_EQ(commands.file().currentFile, dir.filePath("drive.ovd"));
  EXPECT_EQ(view.captions.back(), "drive.ovd");
}

TEST_F(SettingsCommandsTest, OpenWritesOnlyTheWorkingRegisters) {
  // The lambda builds the file text in place: an image with one value set, so register 0 must
  // receive 321.
  dialogs.openNames = {writeFile("a.ovd", [] {
    SettingsImage image;
    image[kEntryCurrentKp] = 321;
    return formatConfig(image, '.');
  }())};
  commands.openFile();
  // Opening changes the working register alone. The stored value stays as it was until a download
  // sends the store.
  EXPECT_EQ(drive.reg(0), 321);
  EXPECT_NE(drive.storedReg(0), 321);
}

TEST_F(SettingsCommandsTest, FaultyFilesChangeNothing) {
  // Each value in this text is 0, which is what the replacements below search for. They work on
  // copies, since replace changes its object. Key 6 is matched together with the preceding line
  // break, so that a longer key ending in 6 is not hit.
  const QByteArray good = formatConfig(state.image, '.');
  QList<QByteArray> goodLines = good.split('\n');
  // The text ends with a line break, so the split leaves an empty last piece that is not a line.
  goodLines.removeLast();
  struct Case {
    const char* what;
    QByteArray text;
  } cases[] = {
      {"50 lines", goodLines.mid(0, 50).join('\n') + '\n'},
      {"bad number", QByteArray(good).replace("F7& 0 ", "F7& x ")},
      {"no ampersand", QByteArray(good).replace("F7& 0 ", "F7 0 ")},
      {"does not fit", QByteArray(good).replace("FB& 0 ", "FB& 0.9 ")},
      {"huge exponent", QByteArray(good).replace("\n6& 0 ", "\n6& 1e99999999999999999999 ")},
      {"a file of 2 MB", good + QByteArray(2 * 1024 * 1024, '\n')},
      {"a line of 100 kB",
       QByteArray(good).replace("\n6& 0 ", "\n6&" + QByteArray(100000, ' ') + "0 ")},
  };
  dialogs.saveNames = {dir.filePath("current.ovd")};
  commands.saveAs();  // caption names current.ovd; a failed open must leave it so
  fillImage(5);
  for (const Case& c : cases) {
    dialogs.messages.clear();
    dialogs.openNames = {writeFile("bad.ovd", c.text)};
    commands.openFile();
    expectOnlyMessage(kOpenFailedText, MessageIcon::Error, kProgramTitle);
    // Under the message: which line and why (the reader's own tests pin each text).
    const QString detail = dialogs.messages[0].detail;
    EXPECT_TRUE(detail.startsWith("Line ") || detail.startsWith("The file ")) << c.what;
    // The file is checked as a whole before anything is applied: no entry changes, no request goes
    // out, the caption stays and no waiting window appears.
    for (int i = 0; i < kParameterCount; ++i) EXPECT_EQ(state.image[i], 5) << c.what << i;
    EXPECT_TRUE(drive.requests().empty()) << c.what;
    EXPECT_EQ(view.captions.size(), 1u) << c.what;
    EXPECT_TRUE(view.waitingTexts.empty()) << c.what;
  }
  dialogs.openNames = {dir.filePath("missing.ovd")};
  dialogs.messages.clear();
  commands.openFile();
  expectOnlyMessage(kOpenFailedText, MessageIcon::Error, kProgramTitle);
}

// Extra lines are ignored, not refused, so the message is the one for success.
TEST_F(SettingsCommandsTest, FileWithMoreLinesLoadsItsFirstFiftyOne) {
  SettingsImage image;
  image[kEntryRatedCurrent] = 4.71f;
  dialogs.openNames = {writeFile("long.ovd", formatConfig(image, '.') + "extra&1\r\n")};
  commands.openFile();
  EXPECT_EQ(state.image[kEntryRatedCurrent], 4.71f);
  expectOnlyMessage(kOpenSucceededText, MessageIcon::Information, kProgramTitle);
}

// No file names are scripted, which the fake dialogs treat as cancelled. The two recorded filters
// show that both dialogs did open.
TEST_F(SettingsCommandsTest, CancelledDialogsEndQuietly) {
  commands.openFile();
  commands.saveAs();
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_TRUE(view.captions.empty());
  EXPECT_EQ(dialogs.filters.size(), 2u);
}

TEST_F(SettingsCommandsTest, SaveAfterOpenWritesTheFileSaveAfterSaveAsAsksAgain) {
  const QString opened = writeFile("opened.ovd", formatConfig(state.image, '.'));
  dialogs.openNames = {opened};
  commands.openFile();
  // Changed after opening, so finding 99 in the file proves that save() wrote the current image to
  // it.
  state.image[kEntryCurrentKp] = 99;
  commands.save();
  EXPECT_EQ((*loadConfigFile(opened, {}, '.').image)[kEntryCurrentKp], 99);
  EXPECT_EQ(dialogs.filters.size(), 1u);  // no save dialog

  // Save As also forgets the file opened earlier: the following save() asks for a name instead of
  // writing to opened.ovd. That makes one open dialog and two save dialogs, three filters.
  dialogs.saveNames = {dir.filePath("other.ovd"), std::nullopt};
  commands.saveAs();
  commands.save();  // the save dialog again, cancelled
  EXPECT_EQ(dialogs.filters.size(), 3u);
}

TEST_F(SettingsCommandsTest, SaveAsAsksBeforeReplacingAFile) {
  const QString path = writeFile("exists.ovd", "old");
  dialogs.saveNames = {path, path};
  dialogs.answers = {Answer::No, Answer::Yes};
  commands.saveAs();
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), "old");
  f.close();
  // This reference is used up before the next saveAs(), which adds a message and may move the
  // stored ones.
  const Message& q = dialogs.messages.at(0);
  EXPECT_EQ(q.text, kOverwriteQuestion);
  EXPECT_EQ(q.icon, MessageIcon::Information);
  EXPECT_EQ(q.title, kProgramTitle);
  EXPECT_EQ(q.defaultButton, Answer::No);
  EXPECT_TRUE(view.captions.empty());

  commands.saveAs();
  // The former content, "old", is no valid configuration, so a successful load shows that the file
  // was replaced.
  EXPECT_TRUE(loadConfigFile(path, {}, '.').image);
  EXPECT_EQ(view.captions, std::vector<QString>{"exists.ovd"});
}

TEST_F(SettingsCommandsTest, FailedSaveKeepsCaptionAndFile) {
  const QString opened = writeFile("opened.ovd", formatConfig(state.image, '.'));
  dialogs.openNames = {opened};
  commands.openFile();
  dialogs.messages.clear();
  // The folder does not exist, so the write fails. There is no file to replace either, hence no
  // overwrite question before the error.
  dialogs.saveNames = {dir.filePath("no/such/folder/x.ovd")};
  commands.saveAs();
  expectOnlyMessage(kSaveFailedText, MessageIcon::Error, kProgramTitle);
  EXPECT_EQ(view.captions, std::vector<QString>{"opened.ovd"});
  // The opened file stays current, so a later Save still goes to it.
  EXPECT_EQ(commands.file().currentFile, opened);
}

TEST_F(SettingsCommandsTest, CloseFileForgetsTheFileOnly) {
  dialogs.openNames = {writeFile("opened.ovd", formatConfig(state.image, '.'))};
  commands.openFile();
  // Closing must send nothing to the drive, so the count may not change.
  const size_t requests = drive.requests().size();
  commands.closeFile();
  EXPECT_FALSE(view.isEnabled(Command::FileClose));
  EXPECT_EQ(view.captions.back(), "");
  EXPECT_TRUE(commands.file().currentFile.isEmpty());
  EXPECT_EQ(drive.requests().size(), requests);
}

TEST_F(SettingsCommandsTest, FilesFollowTheDecimalSeparatorGiven) {
  // A second set of commands on the same state, view and dialogs, differing only in the separator.
  // It has to both write and read the comma form.
  SettingsCommands comma(state, view, dialogs, dir.path(), ',');
  state.image[kEntryPhaseResistance] = 1.5f;
  state.image[kEntryPeakCurrent] = 8.5f;
  dialogs.saveNames = {dir.filePath("komma.ovd")};
  comma.saveAs();
  QFile f(dir.filePath("komma.ovd"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_TRUE(f.readAll().contains("F7& 1,5 \r\n"));
  fillImage(0);
  dialogs.openNames = {dir.filePath("komma.ovd")};
  comma.openFile();
  EXPECT_EQ(state.image[kEntryPhaseResistance], 1.5f);
  EXPECT_EQ(drive.reg(0x28), 85);
}

TEST_F(SettingsCommandsTest, ResetLoadsTheFactoryFileWritesAndStoresIt) {
  QFile::copy(kSourceDir + "/data/default.ini", dir.filePath(kDefaultsFileName));
  // Gives the reset a caption and a current file to clear; with neither set, the checks at the end
  // would pass without it.
  dialogs.openNames = {writeFile("opened.ovd", formatConfig(state.image, '.'))};
  commands.openFile();
  dialogs.messages.clear();
  // Moves three registers away from their factory values, so the checks below cannot pass unless
  // the reset writes them.
  for (int r : {0, 0xF7, 0xFF}) drive.setReg(r, 1);
  dialogs.answers = {Answer::Yes};
  commands.reset();
  EXPECT_EQ(state.image[kEntryFlags], 326);
  EXPECT_EQ(drive.reg(0xF7), 280);
  EXPECT_EQ(drive.storedReg(0xFF), 326);
  ASSERT_EQ(dialogs.messages.size(), 2u);
  EXPECT_EQ(dialogs.messages[1].text, kResetSucceededText);
  EXPECT_EQ(dialogs.messages[1].icon, MessageIcon::Information);
  EXPECT_EQ(view.captions.back(), "");
  EXPECT_TRUE(commands.file().currentFile.isEmpty());
  EXPECT_EQ(view.waitingTexts.back(), kResettingText);
}

// A reset that does not go through leaves the tool's settings as they were, as a failed download
// does: the factory values would otherwise stand in the image although the drive lacks them.
TEST_F(SettingsCommandsTest, AFailedResetKeepsTheImageItHadBefore) {
  QFile::copy(kSourceDir + "/data/default.ini", dir.filePath(kDefaultsFileName));
  const QString opened = writeFile("opened.ovd", formatConfig(state.image, '.'));
  struct Case {
    // Each fault is a function so that it is set off just before the reset. One depends on the
    // time since then, the other on the number of requests: 44 answers cover the settings and
    // leave the store without a reply.
    const char* what;
    std::function<void()> fault;
    QString text;
    QString detail;
  } cases[] = {
      {"a write gives up", [&] { badAnswersToTheFirstWrite(); }, kDownloadFailedText,
       "The drive did not take 1 of the 44 factory settings (register 0x00). The tool keeps the "
       "settings it had before the reset."},
      {"the store gives up", [&] { drive.faults().stopAfterRequests = 44; }, kCommFailureText,
       "The drive did not store the factory settings. The tool keeps the settings it had before "
       "the reset."},
  };
  for (const Case& c : cases) {
    drive.faults() = {};
    // Opened while the drive is healthy, so that there is a caption and a current file for the
    // failed reset to leave alone. The image is then changed, so going back to the file's values
    // would be noticed too.
    dialogs.openNames = {opened};
    commands.openFile();
    fillImage(5);
    state.image[kEntryMotorInertia] = 0.00012f;
    const SettingsImage before = state.image;
    const std::vector<QString> captions = view.captions;
    dialogs.messages.clear();
    dialogs.answers = {Answer::Yes};
    // Has to come after openFile(), whose own 44 writes would otherwise use up the fault.
    c.fault();
    commands.reset();
    EXPECT_EQ(state.image.entries, before.entries) << c.what;
    ASSERT_EQ(dialogs.messages.size(), 2u) << c.what;
    EXPECT_EQ(dialogs.messages[1].text, c.text) << c.what;
    EXPECT_EQ(dialogs.messages[1].icon, MessageIcon::Error) << c.what;
    EXPECT_EQ(dialogs.messages[1].detail.toStdString(), c.detail.toStdString()) << c.what;
    // The reset did not happen: the file shown still matches the image.
    EXPECT_EQ(view.captions, captions) << c.what;
    EXPECT_EQ(commands.file().currentFile, opened) << c.what;
    EXPECT_EQ(view.pointer(), Pointer::Default) << c.what;
  }
}

TEST_F(SettingsCommandsTest, BrokenFactoryFileEndsTheResetBeforeAnyWrite) {
  // The cases below are cut from this text: dropping the line that starts with RatedCurrent leaves
  // 50 lines, and 7000 * 10 = 70000 is too large for register 0x28.
  const QByteArray good = formatConfig(state.image, '.');
  struct Case {
    const char* what;
    std::optional<QByteArray> text;  // nullopt: no file at all
  } cases[] = {
      {"missing", std::nullopt},
      {"50 lines", good.left(good.lastIndexOf("RatedCurrent"))},
      {"does not fit", QByteArray(good).replace("28& 0 ", "28& 7000 ")},
      {"huge exponent", QByteArray(good).replace("\n6& 0 ", "\n6& 1e99999999999999999999 ")},
  };
  fillImage(5);
  for (const Case& c : cases) {
    // Removes the previous case's file, so that a case without text really finds none.
    QFile::remove(dir.filePath(kDefaultsFileName));
    if (c.text) writeFile(kDefaultsFileName, *c.text);
    dialogs.messages.clear();
    dialogs.answers = {Answer::Yes};
    commands.reset();
    // The file is read after the confirmation, so the question comes first and the error second.
    ASSERT_EQ(dialogs.messages.size(), 2u) << c.what;
    EXPECT_EQ(dialogs.messages[1].text, kDefaultsBrokenText) << c.what;
    EXPECT_EQ(dialogs.messages[1].icon, MessageIcon::Error) << c.what;
    EXPECT_EQ(dialogs.messages[1].title, kProgramTitle) << c.what;
    EXPECT_TRUE(dialogs.messages[1].detail.contains(kDefaultsFileName)) << c.what;
    EXPECT_TRUE(drive.requests().empty()) << c.what;
    for (int i = 0; i < kParameterCount; ++i) EXPECT_EQ(state.image[i], 5) << c.what << i;
    EXPECT_FALSE(view.waiting) << c.what;
    EXPECT_EQ(view.pointer(), Pointer::Default) << c.what;
  }
}

TEST_F(SettingsCommandsTest, ClicksDuringASequenceDoNotStartAnother) {
  // The second Yes is there for a command started in mid-sequence. If one got as far as its
  // question, it would be confirmed and show up in the counts below.
  dialogs.answers = {Answer::Yes, Answer::Yes};
  dialogs.openNames = {writeFile("a.ovd", formatConfig(state.image, '.'))};
  // The download takes about 11 seconds on the virtual clock, so 2000 ms falls among its writes.
  clock.after(2000, [&] {
    commands.download();
    commands.openFile();
    commands.reset();
  });
  commands.download();
  // 44 settings and one store, from a single download. The two messages are its question and its
  // result; the refused commands add none.
  EXPECT_EQ(drive.writes().size(), 45u);
  ASSERT_EQ(dialogs.messages.size(), 2u);
  EXPECT_EQ(dialogs.messages[1].text, kDownloadSucceededText);
}

}  // namespace
}  // namespace kestrune
