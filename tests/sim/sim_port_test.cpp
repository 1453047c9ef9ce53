// The in-process line: the link against the simulated drive on a virtual clock.
#include "sim/sim_port.h"

#include <gtest/gtest.h>

#include "link/drive_link.h"
#include "tests/sim/sim_test_frames.h"
#include "tests/support/virtual_clock.h"

namespace kestrune::sim {
namespace {

using namespace kestrune::sim::test;

class SimPortTest : public ::testing::Test {
 protected:
  SimPortTest() : port(drive, clock), link(port, clock) { openAt(38400); }
  void openAt(int baud) {
    ASSERT_TRUE(port.open("/dev/ttyKD0", baud, nullptr));
    link.state().DriveAddress = 1;
    link.state().BaudFactor = static_cast<int16_t>(baud / 1000);
  }
  // One attempt as every caller makes it: send, wait the reply time, receive.
  uint8_t attempt(uint8_t function, float address, float value) {
    link.sendRequest(function, address, value);
    link.delay(link.replyTime());
    link.receiveReply(function);
    return link.state().LinkErrorCount;
  }
  void send(const Bytes& frame) {
    for (uint8_t b : frame) {
      port.writeByte(b);
      clock.delay(1);
    }
  }

  SimDrive drive;
  kestrune::test::VirtualClock clock;
  SimPort port;
  DriveLink link;
};

TEST_F(SimPortTest, WholeReplyIsThereAtTheFirstLook) {
  struct Case {
    int baud;
    uint8_t function;
    int address, countOrValue;
  };
  for (const Case& c : {Case{38400, 3, 0, 1}, Case{38400, 3, 256, 50}, Case{38400, 3, 0, 125},
                        Case{38400, 6, 31, 1400}, Case{19200, 3, 256, 50}, Case{9600, 3, 0, 125}}) {
    SCOPED_TRACE(testing::Message() << c.baud << " " << c.address << " " << c.countOrValue);
    openAt(c.baud);
    EXPECT_EQ(attempt(c.function, c.address, c.countOrValue), 0);
  }
  EXPECT_EQ(drive.reg(31), 1400);
  ASSERT_TRUE(link.readRegistersWithRetries(0, 1));
  EXPECT_EQ(link.state().ReplyValues, std::vector<float>{800});
}

// The drive refuses what lies outside its register map; the link reads the refusal as such, after
// all its attempts, and does not take the drive for gone.
TEST_F(SimPortTest, RefusedReadAndWriteSayWhy) {
  struct Case {
    uint8_t function;
    float address, countOrValue;
    uint8_t code;
  } cases[] = {{3, 880, 50, 2}, {3, 0, 0, 3}, {6, 900, 1, 2}};
  for (const Case& c : cases) {
    const size_t before = drive.requests().size();
    const LinkOutcome o = c.function == 3
                              ? link.readRegistersWithRetries(c.address, c.countOrValue)
                              : link.writeRegisterWithRetries(c.address, c.countOrValue);
    EXPECT_FALSE(o) << c.address;
    EXPECT_EQ(o.fault, LinkFault::Refused) << c.address;
    EXPECT_EQ(o.exceptionCode, c.code) << c.address;
    EXPECT_EQ(drive.requests().size() - before, 4u) << c.address;
    EXPECT_FALSE(link.driveLost()) << c.address;
  }
  EXPECT_TRUE(drive.writes().empty());
  ASSERT_TRUE(link.readRegistersWithRetries(729, 127));  // the buffer's last 127 words
  EXPECT_EQ(link.state().ReplyValues.size(), 127u);
}

TEST_F(SimPortTest, ReplyTakesItsLineTime) {
  // 105 bytes at 38400 8N2 take about 30 ms after the drive's millisecond.
  send(readFrame(256, 50));
  clock.delay(20);
  EXPECT_GT(port.bytesAvailable(), 0);
  EXPECT_LT(port.bytesAvailable(), 105);
  clock.delay(12);
  EXPECT_EQ(port.bytesAvailable(), 105);
}

TEST_F(SimPortTest, LineFaultsFailTheAttempt) {
  drive.faults().lateLastByteMs = 80;
  EXPECT_GE(attempt(3, 0, 1), 1);
  drive.faults() = Faults{};
  drive.faults().extraByte = true;
  EXPECT_EQ(attempt(3, 0, 1), 1);
  drive.faults() = Faults{};
  drive.faults().failNext = 1;
  ASSERT_TRUE(link.readRegistersWithRetries(0, 1));  // the retry is answered
  EXPECT_EQ(drive.requests().size(), 4u);
}

TEST_F(SimPortTest, ALateLastByteFollowsTheRestOfTheReply) {
  // The rest of the reply is on time, so a last byte later than every wait is a short reply
  // from a drive that is there, not the silence of one that has gone.
  drive.faults().lateLastByteMs = 80;
  send(readFrame(0, 1));
  clock.delay(10);
  EXPECT_EQ(port.bytesAvailable(), 6);
  clock.delay(80);
  EXPECT_EQ(port.bytesAvailable(), 7);
  port.clear();
  drive.faults().lateLastByteMs = 2000;
  EXPECT_FALSE(link.readRegistersWithRetries(0, 1));
  EXPECT_EQ(link.state().LastFault, LinkFault::ShortReply);
  EXPECT_FALSE(link.driveLost());
}

TEST_F(SimPortTest, ClearDropsAPartialRequest) {
  const Bytes frame = readFrame(0, 1);
  port.writeByte(frame[0]);
  port.writeByte(frame[1]);
  port.clear();
  send(frame);
  clock.delay(60);
  EXPECT_EQ(port.bytesAvailable(), 7);
  port.clear();
  EXPECT_EQ(port.bytesAvailable(), 0);
}

// A byte that starts no request is left behind by the request that follows; a request that the
// PC held up in the middle is still answered, once.
TEST_F(SimPortTest, OnlySoundFramesAreAnsweredHoweverTheyPaused) {
  const Bytes frame = readFrame(0, 1);
  port.writeByte(frame[0]);
  clock.delay(60);
  send(frame);
  clock.delay(60);
  EXPECT_EQ(port.bytesAvailable(), 7);
  port.clear();
  send(Bytes(frame.begin(), frame.begin() + 3));
  clock.delay(500);
  send(Bytes(frame.begin() + 3, frame.end()));
  clock.delay(60);
  EXPECT_EQ(port.bytesAvailable(), 7);
  EXPECT_EQ(drive.requests().size(), 2u);
}

TEST_F(SimPortTest, MissingDeviceAndClosedPort) {
  port.setMissing("/dev/ttyUSB9");
  QString error;
  EXPECT_FALSE(port.open("/dev/ttyUSB9", 38400, &error));
  EXPECT_FALSE(error.isEmpty());
  port.close();
  EXPECT_FALSE(port.isOpen());
  port.writeByte(1);
  EXPECT_EQ(port.bytesAvailable(), 0);
  EXPECT_TRUE(port.open("/dev/ttyUSB0", 38400, &error));
  EXPECT_EQ(port.openedDevice(), "/dev/ttyUSB0");
}

TEST_F(SimPortTest, MisaddressedAndNoisyRepliesFailTheAttempt) {
  for (auto set :
       {+[](Faults& f) { f.wrongStation = true; }, +[](Faults& f) { f.strayByteBefore = true; }}) {
    drive.faults() = Faults{};
    set(drive.faults());
    EXPECT_GE(attempt(3, 0, 1), 1);
    drive.faults() = Faults{};
    port.clear();
    EXPECT_EQ(attempt(3, 0, 1), 0);
  }
}

class LostLineTest : public SimPortTest {
 protected:
  LostLineTest() {
    port.onLost = [this](const QString& reason) {
      ++lost;
      lostReason = reason;
      EXPECT_FALSE(port.isOpen());  // closed before it is told
    };
  }
  int lost = 0;
  QString lostReason;
};

TEST_F(LostLineTest, UnpluggedPortClosesOnceAndCannotBeOpened) {
  ASSERT_EQ(attempt(6, 31, 1234), 0);
  port.unplug();
  EXPECT_FALSE(port.isOpen());
  EXPECT_EQ(lost, 1);
  EXPECT_FALSE(lostReason.isEmpty());
  port.unplug();
  port.writeByte(1);
  EXPECT_EQ(lost, 1);
  EXPECT_EQ(port.bytesAvailable(), 0);
  EXPECT_GE(attempt(3, 0, 1), 1);
  QString error;
  EXPECT_FALSE(port.open("/dev/ttyKD0", 38400, &error));
  EXPECT_EQ(error, "No such device");
  EXPECT_FALSE(port.isOpen());
  // Back in: the drive kept its state, the line works again.
  port.replug();
  ASSERT_TRUE(port.open("/dev/ttyKD0", 38400, &error));
  ASSERT_TRUE(link.readRegistersWithRetries(31, 1));
  EXPECT_EQ(link.state().ReplyValues, std::vector<float>{1234});
  EXPECT_EQ(lost, 1);
}

TEST_F(LostLineTest, LostAfterSomeRequests) {
  port.unplugAfterRequests(2);
  EXPECT_EQ(attempt(3, 0, 1), 0);
  EXPECT_EQ(attempt(6, 31, 1400), 0);
  EXPECT_TRUE(port.isOpen());
  EXPECT_EQ(lost, 0);
  const size_t heard = drive.requests().size();
  EXPECT_GE(attempt(3, 0, 1), 1);  // the adapter goes at its first byte
  EXPECT_EQ(lost, 1);
  EXPECT_FALSE(port.isOpen());
  EXPECT_EQ(drive.requests().size(), heard);
  EXPECT_FALSE(port.open("/dev/ttyKD0", 38400, nullptr));
}

TEST_F(LostLineTest, UnpluggedWhileClosedTellsNobody) {
  port.close();
  port.unplug();
  EXPECT_EQ(lost, 0);
  EXPECT_FALSE(port.open("/dev/ttyKD0", 38400, nullptr));
  port.replug();
  EXPECT_TRUE(port.open("/dev/ttyKD0", 38400, nullptr));
}

TEST_F(SimPortTest, CaptureThroughTheLink) {
  // The clock the port runs on is the drive's time: a capture is complete one trace later.
  int attempts = 0;
  ASSERT_TRUE(link.exchange(Exchange::write(26, 5), attempts));
  ASSERT_TRUE(link.exchange(Exchange::write(20, 200), attempts));
  ASSERT_TRUE(link.exchange(Exchange::read(28), attempts));
  EXPECT_EQ(link.replyWord(0), 0);
  clock.delay(500);
  ASSERT_TRUE(link.exchange(Exchange::read(28), attempts));
  EXPECT_EQ(link.replyWord(0), 1);
}

TEST_F(SimPortTest, FirstTraceOfARunIsReadyAtTheSecondPoll) {
  // The Position Mode window arms, starts the run and polls the status once a trace length;
  // the drive hands over from the machine's motion quickly enough that the trace armed for the
  // run is there at the second poll, whatever the trace time.
  for (int code : {1, 5, 20, 30}) {
    SCOPED_TRACE(code);
    clock.delay(700);  // the machine moves under its normal command
    for (auto [a, v] : std::vector<std::pair<int, int>>{{19, 10000},
                                                        {22, 2500},
                                                        {21, 50},
                                                        {23, 0},
                                                        {24, 40000},
                                                        {27, 200},
                                                        {25, 1},
                                                        {26, code},
                                                        {17, 145},
                                                        {20, 200},
                                                        {9, 2}})
      ASSERT_TRUE(link.exchange(Exchange::write(a, v)));
    int polls = 0;
    for (;;) {
      int attempts = 0;
      ASSERT_TRUE(link.exchange(Exchange::read(28), attempts));
      ++polls;
      if (link.replyWord(0) == 1 || polls > 3) break;
      clock.delay(code * 100);
    }
    EXPECT_LE(polls, 2);
    ASSERT_TRUE(link.exchange(Exchange::write(9, 0)));
  }
}

}  // namespace
}  // namespace kestrune::sim
