// Opening the connection against the simulated drive and against scripted replies: the probes,
// the flags word, the failure message and closing again.
#include "session/connect_sequence.h"

#include <gtest/gtest.h>

#include "link/registers.h"
#include "sim/sim_drive.h"
#include "sim/sim_port.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/fake_shell_view.h"
#include "tests/support/scripted_port.h"
#include "tests/support/virtual_clock.h"

namespace kestrune {
namespace {

using test::FakeDialogs;
using test::FakeShellView;
using test::VirtualClock;
using Bytes = std::vector<uint8_t>;

int registerOf(const Bytes& frame) {
  return frame[2] * 256 + frame[3];
}

// The failure message of the Connect window, with what the engineer can act on as its detail.
void expectFailureMessage(const FakeDialogs& dialogs, const char* detail = nullptr) {
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, kConnectFailureText);
  EXPECT_EQ(dialogs.messages[0].title, "Communication Error");
  EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::Error);
  if (detail) {
    EXPECT_EQ(dialogs.messages[0].detail.toStdString(), detail);
  }
}

class ConnectToSim : public ::testing::Test {
 protected:
  ConnectToSim() : port(drive, clock), state(port, clock) {}
  ConnectOutcome open(std::optional<QString> device = QString("/dev/kd440")) {
    return openConnection({state, view, dialogs}, device, LineChoice{});
  }
  std::vector<int> requestedRegisters() const {
    std::vector<int> out;
    for (const auto& f : drive.requests()) out.push_back(registerOf(f));
    return out;
  }
  VirtualClock clock;
  sim::SimDrive drive;
  sim::SimPort port;
  AppState state;
  FakeShellView view;
  FakeDialogs dialogs;
};

TEST(LineChoice, BaudFactorIsTheLeadingNumberInThousands) {
  struct Case {
    const char* baud;
    int rate;
    int factor;
  } cases[] = {{"38400", 38400, 38}, {"19200", 19200, 19}, {"9600", 9600, 9}};
  for (const Case& c : cases) {
    const QString text = settingsTextFor(c.baud);
    EXPECT_EQ(text, QString(c.baud) + ",n,8,2");
    EXPECT_EQ(baudRateOf(text), c.rate);
    EXPECT_EQ(baudFactorOf(text), c.factor);
  }
}

TEST_F(ConnectToSim, ADriveThatAnswersIsConnectedWithItsFlagsWord) {
  drive.setReg(reg::kFlags, 0x0146);
  ASSERT_EQ(open(), ConnectOutcome::Connected);
  EXPECT_TRUE(port.isOpen());
  EXPECT_EQ(port.openedDevice(), "/dev/kd440");
  EXPECT_EQ(port.baud(), 38400);
  EXPECT_EQ(state.link.state().BaudFactor, 38);
  EXPECT_EQ(state.link.state().DriveAddress, 1);
  EXPECT_EQ(state.DriveFlags, 0x0146);
  EXPECT_EQ(state.image[kEntryFlags], 0x0146);
  EXPECT_TRUE(state.DriveIdle());
  EXPECT_TRUE(dialogs.messages.empty());
  // The probes look without the reply-time wait, so their replies need a wait or two to
  // arrive whole; they count all the same.
  EXPECT_EQ(requestedRegisters(), (std::vector<int>{253, 254, 255}));
}

TEST_F(ConnectToSim, VelocityModeDisablesTheLoopTuningCommands) {
  struct Case {
    uint16_t flags;
    bool loopsKept;
  } cases[] = {{0x0010, false}, {0x0146, true}, {0x0020, true}, {0x0030, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    port.close();
    drive.setReg(reg::kFlags, c.flags);
    view.enableAll();
    ASSERT_EQ(open(), ConnectOutcome::Connected);
    EXPECT_EQ(view.isEnabled(Command::CurrentLoop), c.loopsKept);
    EXPECT_EQ(view.isEnabled(Command::PositionLoop), c.loopsKept);
    EXPECT_EQ(view.isEnabled(Command::CurrentLoopButton), c.loopsKept);
    EXPECT_TRUE(view.isEnabled(Command::PositionLoopButton));
    EXPECT_TRUE(view.isEnabled(Command::Scope));
  }
}

TEST_F(ConnectToSim, ASilentDriveEndsInTheFailureMessageWithThePortClosed) {
  drive.faults().silent = true;
  const int64_t start = clock.nowMs();
  EXPECT_EQ(open(), ConnectOutcome::Failed);
  expectFailureMessage(dialogs,
                       "COM1 (/dev/kd440) is open, but the drive at station 1 did not answer "
                       "register 0xFD: no reply.");
  EXPECT_FALSE(port.isOpen());
  EXPECT_TRUE(state.DriveIdle());
  // The first probe gives up after its eleven waits of about 50 ms.
  EXPECT_GE(clock.nowMs() - start, 550);
  EXPECT_LT(clock.nowMs() - start, 700);
}

// The Connect window reads each identification register once. A program connecting to many
// drives may read again one that drew no reply at all, up to its count, and nothing else.
TEST(IdentificationReads, OnlyASilentReadIsReadAgainAndOnlyAsOftenAsAsked) {
  using O = ConnectOutcome;
  struct Case {
    const char* name;
    int tries;
    int silentRequests;
    uint8_t refuseWith;
    ConnectOutcome outcome;
    std::vector<int> registers;
  } cases[] = {
      {"the window's single read", 1, 1, 0, O::Failed, {253}},
      {"a drive that answers is read once", 3, 0, 0, O::Connected, {253, 254, 255}},
      {"a silent read is read again", 3, 1, 0, O::Connected, {253, 253, 254, 255}},
      {"the last of the reads answers", 3, 2, 0, O::Connected, {253, 253, 253, 254, 255}},
      {"silent every time", 3, 3, 0, O::Failed, {253, 253, 253}},
      {"a refusal is an answer", 3, 0, 4, O::Failed, {253}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VirtualClock clock;
    sim::SimDrive drive;
    sim::SimPort port(drive, clock);
    AppState state(port, clock);
    FakeShellView view;
    FakeDialogs dialogs;
    drive.faults().failNext = c.silentRequests;
    drive.faults().refuseWith = c.refuseWith;
    EXPECT_EQ(openConnection({state, view, dialogs}, QString("/dev/kd440"), LineChoice{}, nullptr,
                             IdentificationReads{c.tries}),
              c.outcome);
    std::vector<int> registers;
    for (const auto& f : drive.requests()) registers.push_back(registerOf(f));
    EXPECT_EQ(registers, c.registers);
    // Every identification read that drew no good reply is counted with the link's own.
    EXPECT_EQ(state.link.failedAttempts(),
              std::min(c.silentRequests, c.tries) + (c.refuseWith > 0 ? 1 : 0));
  }
}

TEST_F(ConnectToSim, APortWithoutADeviceEndsInTheFailureMessage) {
  port.setMissing("/dev/gone");
  struct Case {
    std::optional<QString> device;
    const char* detail;
  } cases[] = {
      {std::nullopt,
       "COM1 has no serial device behind it: the system lists fewer serial devices, and none is "
       "set for it under [Ports] in Kestrune.ini."},
      {QString("/dev/gone"), "COM1: No such file or directory"},  // the port's own reason
  };
  for (const Case& c : cases) {
    dialogs.messages.clear();
    EXPECT_EQ(open(c.device), ConnectOutcome::Failed);
    expectFailureMessage(dialogs, c.detail);
    EXPECT_FALSE(port.isOpen());
  }
  EXPECT_TRUE(drive.requests().empty());
}

TEST_F(ConnectToSim, AWindowGoneMeanwhileStopsTheSequenceQuietly) {
  auto outcome = openConnection({state, view, dialogs}, QString("/dev/kd440"), LineChoice{},
                                [] { return true; });
  EXPECT_EQ(outcome, ConnectOutcome::Abandoned);
  EXPECT_FALSE(port.isOpen());
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_EQ(requestedRegisters(), (std::vector<int>{253}));
}

TEST_F(ConnectToSim, CompletingReadsAllSettingsThenEnablesThePortCommands) {
  ASSERT_EQ(open(), ConnectOutcome::Connected);
  bool readWhileDisabled = false;
  completeConnection({state, view, dialogs}, [&] {
    readWhileDisabled =
        !view.isEnabled(Command::PositionLoop) && !view.isEnabled(Command::ErrorLog);
  });
  EXPECT_TRUE(readWhileDisabled);
  EXPECT_TRUE(view.isEnabled(Command::PositionLoop));
  EXPECT_TRUE(view.isEnabled(Command::ErrorLog));
  EXPECT_FALSE(view.isEnabled(Command::Scope));
}

TEST_F(ConnectToSim, APortClosedDuringTheReadEnablesNothing) {
  ASSERT_EQ(open(), ConnectOutcome::Connected);
  completeConnection({state, view, dialogs}, [&] { port.close(); });
  EXPECT_FALSE(view.isEnabled(Command::PositionLoop));
  EXPECT_FALSE(view.isEnabled(Command::ErrorLog));
}

TEST_F(ConnectToSim, ClosingDisablesTheTenItemsAndTheSevenButtons) {
  ASSERT_EQ(open(), ConnectOutcome::Connected);
  view.enableAll();
  closeConnection({state, view, dialogs});
  EXPECT_FALSE(port.isOpen());
  for (Command c : kDriveCommands) EXPECT_FALSE(view.isEnabled(c)) << static_cast<int>(c);
  EXPECT_EQ(std::size(kDriveCommands), 17u);
  // "Close" of the File menu belongs to the file shown, not to the connection.
  EXPECT_TRUE(view.isEnabled(Command::FileClose));
}

TEST_F(ConnectToSim, TheTuningHistoryBelongsToTheConnectedDriveUntilTheLineCloses) {
  ASSERT_EQ(open(), ConnectOutcome::Connected);
  // The drive's model number and firmware version, as the connect probes read them.
  const DriveId id{drive.reg(reg::kIdentification1), drive.reg(reg::kIdentification2)};
  EXPECT_NE(id, (DriveId{0, 0}));
  EXPECT_EQ(state.tuningHistory.drive(), id);
  EXPECT_EQ(state.tuningHistory.record(
                currentLoopRun({}, 1000, 50, 1, std::vector<float>(200, 0.0f), 0.05)),
            1);
  closeConnection({state, view, dialogs});
  EXPECT_FALSE(state.tuningHistory.drive().has_value());
  EXPECT_TRUE(state.tuningHistory.runs().empty());
  // A drive that does not answer opens no history.
  drive.faults().silent = true;
  EXPECT_EQ(open(), ConnectOutcome::Failed);
  EXPECT_FALSE(state.tuningHistory.drive().has_value());
}

// Replies scripted per register, to put an older reply in the way of the checks.
class ConnectScripted : public ::testing::Test {
 protected:
  ConnectScripted() : port(clock), state(port, clock) {
    port.onRequest = [this](const Bytes& frame) {
      auto it = replies.find(registerOf(frame));
      if (it != replies.end()) port.queueReply(it->second, 2);
    };
  }
  static Bytes wordReply(uint16_t word) {
    return test::withCrc({1, 3, 2, uint8_t(word >> 8), uint8_t(word & 0xFF)});
  }
  ConnectOutcome open() {
    return openConnection({state, view, dialogs}, QString("COM1"), LineChoice{});
  }
  VirtualClock clock;
  test::ScriptedPort port;
  AppState state;
  FakeShellView view;
  FakeDialogs dialogs;
  std::map<int, Bytes> replies;
};

TEST_F(ConnectScripted, AnOlderReplyDoesNotProveThatADriveAnswers) {
  // A reply of an earlier connection is still in ReplyBytes; the probes get no answer of their
  // own. Taking the old word as proof would go on to the flags read.
  state.link.state().ReplyBytes = wordReply(0x1234);
  replies[255] = wordReply(0x0000);
  EXPECT_EQ(open(), ConnectOutcome::Failed);
  expectFailureMessage(dialogs);
  EXPECT_FALSE(port.isOpen());
  EXPECT_EQ(port.requests().size(), 1u);
}

TEST_F(ConnectScripted, BothProbesMustBeAnswered) {
  replies[253] = wordReply(1);
  replies[255] = wordReply(0);
  EXPECT_EQ(open(), ConnectOutcome::Failed);
  EXPECT_EQ(port.requests().size(), 2u);
}

TEST_F(ConnectScripted, AFlagsReadThatGaveUpIsAFailureWhateverItsCount) {
  replies[253] = wordReply(1);
  replies[254] = wordReply(2);
  Bytes badCrc = wordReply(0x0010);
  badCrc.back() ^= 0xFF;
  replies[255] = badCrc;
  state.DriveFlags = 7;
  state.image[kEntryFlags] = 7;
  EXPECT_EQ(open(), ConnectOutcome::Failed);
  // Each of the four attempts failed at once on the CRC: a small count that must not pass.
  EXPECT_EQ(state.link.state().LinkErrorCount, 1);
  EXPECT_EQ(state.link.state().LastFault, LinkFault::BadCrc);
  EXPECT_TRUE(state.link.state().ReadFailed);
  expectFailureMessage(dialogs,
                       "COM1 (COM1) is open, but the drive at station 1 did not answer register "
                       "0xFF: a bad CRC.");
  EXPECT_FALSE(port.isOpen());
  EXPECT_EQ(state.DriveFlags, 7);
  EXPECT_EQ(state.image[kEntryFlags], 7);
  EXPECT_EQ(port.requests().size(), 6u);
}

}  // namespace
}  // namespace kestrune
