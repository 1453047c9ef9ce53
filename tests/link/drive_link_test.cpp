// The link against scripted reply bytes and a virtual clock: frames, checks, waits and retries.
#include "link/drive_link.h"

#include <gtest/gtest.h>

#include "link/crc16.h"
#include "tests/support/scripted_port.h"
#include "tests/support/virtual_clock.h"

namespace kestrune {
namespace {

using test::ScriptedPort;
using test::VirtualClock;
using test::withCrc;
using Bytes = std::vector<uint8_t>;

// Each test gets a fresh clock, port and link, with the port already open, so expected times start
// from a known state and no reply queued in one test reaches another. A test queues the reply
// bytes first, then sends, because the port answers a request from what is already queued.
class LinkTest : public ::testing::Test {
 protected:
  LinkTest() : port(clock), link(port, clock) {
    port.open("COM1", 38400, nullptr);
    link.state().DriveAddress = 1;
    // The waits depend on this factor: with 38, an 8-byte reply gives a reply time of 52 ms and a
    // 7-byte one 51 ms. The literal times in the tests below hold only for this value.
    link.state().BaudFactor = 38;
  }
  // Reply to a one-register read of `word`, arriving `delayMs` after the request.
  void replyWord(uint16_t word, int delayMs = 2) {
    // The word goes high byte first after the byte count 2. With the two CRC bytes the reply is 7
    // bytes long, the length a one-register read expects.
    port.queueReply(withCrc({1, 3, 2, uint8_t(word >> 8), uint8_t(word & 0xFF)}), delayMs);
  }
  // Members are constructed in declaration order, and the port takes the clock while the link
  // takes both, so this order must stay.
  VirtualClock clock;
  ScriptedPort port;
  DriveLink link;
};

// The CRC travels low byte first, so 0x0A84 here appears as 84 0A at the end of the read frame in
// the next test.
TEST(Crc16, KnownFrames) {
  Bytes read{1, 3, 0, 0, 0, 1};
  EXPECT_EQ(crc16(read.data(), read.size()), 0x0A84);
  Bytes store{1, 6, 0, 0x0C, 0, 1};
  EXPECT_EQ(crc16(store.data(), store.size()), 0x0988);
}

TEST_F(LinkTest, RequestFramesAreByteExact) {
  link.sendRequest(3, 0, 1);
  link.sendRequest(6, 12, 1);
  auto frames = port.requests();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0], (Bytes{0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x84, 0x0A}));
  EXPECT_EQ(frames[1], (Bytes{0x01, 0x06, 0x00, 0x0C, 0x00, 0x01, 0x88, 0x09}));
  EXPECT_EQ(link.state().ExpectedReplyLength, 8);
  link.sendRequest(3, 256, 50);
  // A read reply is 5 bytes of framing plus 2 per register: 5 + 2 * 50 = 105. A write is answered
  // by an 8-byte echo, whatever the value.
  EXPECT_EQ(link.state().ExpectedReplyLength, 105);
}

TEST_F(LinkTest, SendWaitsOneMillisecondAfterEachByteAndClearsThePort) {
  const int64_t start = clock.nowMs();
  const int clearsBefore = port.clears();
  link.sendRequest(3, 0, 1);
  // A request is 8 bytes at 1 ms each. The virtual clock moves only through delays, so the sum is
  // exact.
  EXPECT_EQ(clock.nowMs() - start, 8);
  EXPECT_EQ(port.clears(), clearsBefore + 1);
  EXPECT_EQ(link.state().LinkErrorCount, 0);
}

// 2.5 goes down to 2 and 3.5 up to 4, both to the even neighbour. The third request uses four
// different bytes, so a swapped high and low byte in register or value would show.
TEST_F(LinkTest, ValuesRoundTiesToEvenBeforeTheyAreSplit) {
  link.sendRequest(6, 4, 2.5f);
  link.sendRequest(6, 4, 3.5f);
  link.sendRequest(6, 0x1234, 0xABCD);
  auto f = port.requests();
  EXPECT_EQ(f[0][5], 2);
  EXPECT_EQ(f[1][5], 4);
  EXPECT_EQ((Bytes{f[2][2], f[2][3], f[2][4], f[2][5]}), (Bytes{0x12, 0x34, 0xAB, 0xCD}));
}

TEST_F(LinkTest, OutOfRangeValueSendsNothingAndFailsAtOnce) {
  // The range is checked after rounding: 65535.6 becomes 65536 and -0.6 becomes -1, both outside
  // an unsigned word, while -0.4 below becomes 0 and is sent.
  for (float bad : {65535.6f, -0.6f, 70000.0f}) {
    EXPECT_EQ(link.sendRequest(6, 40, bad), SendResult::OutOfRange) << bad;
    EXPECT_EQ(link.state().LastFault, LinkFault::Rejected) << bad;
  }
  EXPECT_EQ(link.sendRequest(6, 40, -0.4f), SendResult::Sent);  // rounds to 0
  EXPECT_EQ(port.requests().size(), 1u);
  const int64_t before = clock.nowMs();
  // A rejected value would be rejected again on every attempt, so both retrying calls give up
  // without using their retries or their waits.
  EXPECT_FALSE(link.writeRegisterWithRetries(40, 1e6f));
  EXPECT_TRUE(link.state().WriteFailed);
  EXPECT_FALSE(link.exchange(Exchange::write(40, 1e6f)));
  EXPECT_FALSE(link.driveLost());    // the drive was never asked
  EXPECT_EQ(clock.nowMs(), before);  // no waiting for a reply that cannot come
  EXPECT_EQ(port.requests().size(), 1u);
}

// One reply word is readable in two ways: ReplyValues holds it as signed, replyWord as unsigned.
// 0xFFFF is therefore -1 in the first and 65535 in the second.
TEST_F(LinkTest, SignedAndUnsignedWords) {
  struct Case {
    uint16_t word;
    float value;
  } cases[] = {{0xFFFF, -1}, {0x8000, -32768}, {0x7FFF, 32767}, {0, 0}};
  for (const Case& c : cases) {
    replyWord(c.word);
    ASSERT_TRUE(link.readRegistersWithRetries(0, 1));
    ASSERT_EQ(link.state().ReplyValues.size(), 1u);
    EXPECT_EQ(link.state().ReplyValues[0], c.value);
    EXPECT_EQ(link.replyWord(0), c.word);
  }
}

TEST_F(LinkTest, MultiRegisterReadDecodesEveryWord) {
  // The byte count 20 is two bytes for each of the ten registers. Each word equals its index, so a
  // shifted or skipped word changes the value checked at index 9.
  Bytes reply{1, 3, 20};
  for (int i = 0; i < 10; ++i) {
    reply.push_back(0);
    reply.push_back(uint8_t(i));
  }
  port.queueReply(withCrc(reply), 5);
  ASSERT_TRUE(link.readRegistersWithRetries(16, 10));
  ASSERT_EQ(link.state().ReplyValues.size(), 10u);
  EXPECT_EQ(link.state().ReplyValues[9], 9);
  EXPECT_EQ(link.replyWord(9), 9);
  EXPECT_FALSE(link.replyWord(10).has_value());
}

// Each bad reply fails one attempt at once; a good reply behind it is then accepted.
TEST_F(LinkTest, RejectedRepliesFailTheAttempt) {
  // Each reply has the full expected length, so it gets past the waiting and fails on its content.
  // The byte count row claims 4 data bytes but carries 2, which keeps it at 7 bytes. The last row
  // is wrong twice and shows that the station is reported ahead of the CRC.
  struct Case {
    const char* name;
    uint8_t function;
    Bytes reply;
    LinkFault fault;
  } cases[] = {
      {"byte count", 3, withCrc({1, 3, 4, 0, 1}), LinkFault::WrongCount},
      {"station", 3, withCrc({2, 3, 2, 0, 1}), LinkFault::WrongStation},
      {"function", 3, withCrc({1, 4, 2, 0, 1}), LinkFault::WrongFunction},
      {"crc", 3, {1, 3, 2, 0, 1, 0, 0}, LinkFault::BadCrc},
      {"echo value", 6, withCrc({1, 6, 0, 4, 0, 7}), LinkFault::WrongEcho},
      {"echo register", 6, withCrc({1, 6, 0, 5, 0, 6}), LinkFault::WrongEcho},
      {"station and crc", 3, {2, 3, 2, 0, 1, 0, 0}, LinkFault::WrongStation},
  };
  for (const Case& c : cases) {
    port.queueReply(c.reply, 2);
    // Register 4 and value 6 are what the echo rows are measured against: one returns value 7, the
    // other register 5.
    link.sendRequest(c.function, 4, c.function == 3 ? 1 : 6);
    link.delay(link.replyTime());
    link.receiveReply(c.function);
    EXPECT_EQ(link.state().LinkErrorCount, 1) << c.name;
    EXPECT_EQ(link.state().CountMismatch, std::string(c.name) == "byte count") << c.name;
    EXPECT_EQ(link.state().ReplyBytes, c.reply) << c.name;  // a complete reply is kept
    EXPECT_EQ(link.state().LastFault, c.fault) << c.name;
  }
  port.queueReply(withCrc({1, 6, 0, 4, 0, 6}), 2);
  link.sendRequest(6, 4, 6);
  link.delay(link.replyTime());
  link.receiveReply(6);
  EXPECT_EQ(link.state().LinkErrorCount, 0);
  EXPECT_EQ(link.state().LastFault, LinkFault::None);
}

TEST_F(LinkTest, AReplyCutShortIsAShortReply) {
  port.queueReply({1, 3, 2}, 2);
  link.sendRequest(3, 0, 1);
  link.delay(link.replyTime());
  link.receiveReply(3);
  // Three of seven bytes arrive, so the receive uses up its waits and ends with the same count as
  // silence. Only LastFault tells the two apart.
  EXPECT_EQ(link.state().LinkErrorCount, 12);
  EXPECT_EQ(link.state().LastFault, LinkFault::ShortReply);
}

// The link tells a drive that is gone (no byte in any attempt, or the port closed under it)
// from a drive that answers badly, so a long sequence can stop at once for the first only.
TEST_F(LinkTest, DriveLostOnlyForSilenceOrAClosedPort) {
  // The echo is right for writing 2 to register 9, so the CRC is the only thing wrong with it.
  const Bytes badCrc{1, 6, 0, 9, 0, 2, 0, 0};
  struct Case {
    const char* what;
    // One bad byte sequence in any of the four attempts is enough to make the drive count as
    // present, whether it comes first or last.
    std::vector<std::optional<Bytes>> replies;  // per attempt; nullopt: silence
    bool closeOnFirstRequest;
    bool lost;
  } cases[] = {
      {"silence", {std::nullopt, std::nullopt, std::nullopt, std::nullopt}, false, true},
      {"bad CRC every time", {badCrc, badCrc, badCrc, badCrc}, false, false},
      {"silence then a bad CRC", {std::nullopt, std::nullopt, std::nullopt, badCrc}, false, false},
      {"a bad CRC then silence", {badCrc, std::nullopt, std::nullopt, std::nullopt}, false, false},
      {"the port closes", {}, true, true},
  };
  for (const Case& c : cases) {
    // The last case closes the port, so each case opens it again and does not depend on the order
    // of the rows.
    port.open("COM1", 38400, nullptr);
    size_t attempt = 0;
    port.onRequest = [&](const Bytes&) {
      if (c.closeOnFirstRequest) port.close();
      if (attempt < c.replies.size() && c.replies[attempt]) port.queueReply(*c.replies[attempt], 2);
      ++attempt;
    };
    EXPECT_FALSE(link.writeRegisterWithRetries(9, 2)) << c.what;
    EXPECT_EQ(link.driveLost(), c.lost) << c.what;
  }
}

TEST_F(LinkTest, LateLastByteCountsAsFailedAndIsRepeated) {
  port.lateLastByte(100);
  replyWord(7);
  replyWord(8);
  int attempts = 0;
  link.sendRequest(3, 0, 1);
  link.delay(link.replyTime());
  link.receiveReply(3);
  EXPECT_GE(link.state().LinkErrorCount, 1);  // the last byte came only after a wait
  EXPECT_EQ(link.state().LastFault, LinkFault::LateReply);
  // The first request used up the reply with 7, so this one gets 8. The counter holds failed
  // attempts, and a first-try success leaves it at 0.
  ASSERT_TRUE(link.exchange(Exchange::read(0), attempts));
  EXPECT_EQ(attempts, 0);
  EXPECT_EQ(link.state().LastFault, LinkFault::None);
  EXPECT_EQ(link.replyWord(0), 8);
  EXPECT_EQ(port.requests().size(), 2u);
  EXPECT_FALSE(link.driveLost());
}

TEST_F(LinkTest, OneByteTooManyFailsWithoutReading) {
  Bytes reply = withCrc({1, 3, 2, 0, 9});
  reply.push_back(0);
  port.queueReply(reply, 2);
  link.sendRequest(3, 0, 1);
  link.delay(link.replyTime());
  link.receiveReply(3);
  EXPECT_EQ(link.state().LinkErrorCount, 1);
  EXPECT_EQ(link.state().LastFault, LinkFault::StrayByte);
  EXPECT_TRUE(link.state().ReplyBytes.empty());
  // The 7-byte reply and its extra byte are all still in the port, because the link refuses an
  // overlong reply before reading it. The next send has to clear them, or they would mix with the
  // new reply.
  EXPECT_EQ(port.bytesAvailable(), 8);
  replyWord(5);
  link.sendRequest(3, 0, 1);  // discards the stray bytes
  link.delay(link.replyTime());
  link.receiveReply(3);
  EXPECT_EQ(link.state().LinkErrorCount, 0);
}

TEST_F(LinkTest, SilentDriveTimesOutAfterElevenWaits) {
  link.sendRequest(3, 0, 1);
  const int64_t start = clock.nowMs();
  link.receiveReply(3);
  EXPECT_EQ(link.state().LinkErrorCount, 12);
  EXPECT_EQ(link.state().LastFault, LinkFault::NoReply);
  // The division is in integers, so 7 / 38 is 0 and each of the eleven waits is 50 ms, 550 ms in
  // total. The error count ends one above the number of waits.
  EXPECT_EQ(clock.nowMs() - start, 11 * (7 / 38 + 50));
}

TEST_F(LinkTest, CompositeReadMakesFourAttemptsAgainstSilence) {
  // Set to true first, so that the false below proves the failed read cleared it.
  link.state().DriveIdle = true;
  EXPECT_FALSE(link.readRegistersWithRetries(0, 1));
  EXPECT_EQ(port.requests().size(), 4u);
  EXPECT_TRUE(link.state().ReadFailed);
  EXPECT_FALSE(link.state().DriveIdle);
  EXPECT_FALSE(link.state().WriteFailed);
  EXPECT_EQ(link.state().LastFault, LinkFault::NoReply);
  EXPECT_TRUE(link.driveLost());
}

TEST_F(LinkTest, CompositeWriteSucceedsAfterRetriesAndSetsDriveIdle) {
  port.queueReply(withCrc({1, 6, 0, 9, 0, 3}), 2);  // wrong echo
  port.queueReply(withCrc({1, 6, 0, 9, 0, 2}), 2);
  link.state().DriveIdle = false;
  const int64_t start = clock.nowMs();
  ASSERT_TRUE(link.writeRegisterWithRetries(9, 2));
  EXPECT_TRUE(link.state().DriveIdle);
  EXPECT_FALSE(link.state().WriteFailed);
  EXPECT_EQ(link.state().LastFault, LinkFault::None);
  // Two attempts of 8 byte waits + reply time + receive wait, then the reply time once more.
  EXPECT_EQ(clock.nowMs() - start, 2 * (8 + 52 + 50) + 52);
  EXPECT_EQ(link.failedAttempts(), 1);
}

TEST_F(LinkTest, TwelveAttemptExchangeGivesUpAfterTwelve) {
  int attempts = 0;
  EXPECT_FALSE(link.exchange(Exchange::read(28), attempts));
  EXPECT_EQ(port.requests().size(), 12u);
  // The counter stops at the index of the last attempt, so twelve failures starting from 0 leave
  // 11.
  EXPECT_EQ(attempts, 11);
  EXPECT_TRUE(link.driveLost());
  // A budget shared over several requests continues where it stood.
  attempts = 9;
  // Starting at 9 leaves attempts 9, 10 and 11, hence three more requests. The link's own failure
  // total keeps adding up across both calls.
  EXPECT_FALSE(link.exchange(Exchange::read(28), attempts));
  EXPECT_EQ(port.requests().size(), 12u + 3u);
  EXPECT_EQ(link.failedAttempts(), 12 + 3);
}

TEST_F(LinkTest, ExchangeWaitsAsTheCallerAsks) {
  // The store: reply time, 1000 ms, receive, 500 ms, then the reply time after success.
  port.queueReply(withCrc({1, 6, 0, 12, 0, 1}), 2);
  Exchange store = Exchange::write(12, 1);
  store.extraBeforeReceiveMs = 1000;
  store.afterReceiveMs = 500;
  const int64_t start = clock.nowMs();
  ASSERT_TRUE(link.exchange(store));
  // The sum is 1662 ms; the 50 is the receive's single wait, which happens even though the reply
  // has already arrived.
  EXPECT_EQ(clock.nowMs() - start, 8 + 52 + 1000 + 50 + 500 + 52);

  Exchange stop = Exchange::write(9, 0);
  stop.extraBeforeEachAttemptMs = 200;
  // Without a wait after success, the total below ends with the receive: 310 ms and no second 52.
  stop.afterSuccess.reset();
  port.queueReply(withCrc({1, 6, 0, 9, 0, 0}), 2);
  const int64_t t1 = clock.nowMs();
  ASSERT_TRUE(link.exchange(stop));
  EXPECT_EQ(clock.nowMs() - t1, 200 + 8 + 52 + 50);
}

// The waits after a good reply are the exchange's too: a line that goes away in them is said
// with the outcome, so the caller's next request is not the first to find it gone.
TEST_F(LinkTest, ALineLostInTheWaitAfterAGoodReplyIsSaid) {
  replyWord(7);
  clock.after(8 + 52 + 70, [&] { port.close(); });  // between the reply and the next request
  const LinkOutcome o = link.exchange(Exchange::read(4));
  EXPECT_TRUE(o.ok);
  EXPECT_EQ(link.replyWord(), 7);
  EXPECT_TRUE(o.portClosed);
  EXPECT_TRUE(link.driveLost());
}

// The times match 50 ms plus 10 * length / BaudFactor with the fraction dropped: for factor 9 and
// 105 bytes, 1050 / 9 gives 116, so 166. The length is set directly in the state, so no request is
// needed.
TEST(LinkTiming, ReplyTimes) {
  test::VirtualClock clock;
  test::ScriptedPort port(clock);
  DriveLink link(port, clock);
  struct Case {
    int16_t baudFactor;
    int16_t length;
    int ms;
  } cases[] = {{38, 7, 51}, {9, 7, 57}, {38, 8, 52}, {38, 105, 77}, {9, 105, 166}, {19, 7, 53}};
  for (const Case& c : cases) {
    link.state().BaudFactor = c.baudFactor;
    link.state().ExpectedReplyLength = c.length;
    EXPECT_EQ(link.replyTime(), c.ms) << c.baudFactor << " " << c.length;
  }
}

// A closed port records the same Rejected fault as an unsendable value, but here driveLost is
// true, so callers can tell a missing line from a bad argument.
TEST_F(LinkTest, PortClosedSendsNothing) {
  port.close();
  EXPECT_EQ(link.sendRequest(3, 0, 1), SendResult::PortClosed);
  EXPECT_EQ(link.state().LastFault, LinkFault::Rejected);
  EXPECT_FALSE(link.readRegistersWithRetries(0, 1));
  EXPECT_TRUE(link.driveLost());
  EXPECT_TRUE(port.written().empty());
}

}  // namespace
}  // namespace kestrune
