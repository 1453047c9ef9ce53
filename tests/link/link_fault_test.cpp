// The drive's refusals (Modbus exception replies) as the link reads them, and the wording of
// every fault for the engineer.
#include "link/link_fault.h"

#include <gtest/gtest.h>

#include "link/drive_link.h"
#include "tests/support/scripted_port.h"
#include "tests/support/virtual_clock.h"

namespace kestrune {
namespace {

using test::withCrc;
using Bytes = std::vector<uint8_t>;

// Follows a drive's refusal from raw reply bytes to the text an engineer reads. exceptionCodeOf is
// checked alone on hand-made replies, then a DriveLink on a scripted port and a virtual clock must
// turn the same kind of reply into its outcome and state, and linkFaultText must put such outcomes
// into words. The link keeps the fault record of its latest exchange, so a test has to look at it
// before sending the next request.
TEST(ExceptionReply, OnlyAWellFormedRefusalOfThisRequestCounts) {
  struct Case {
    const char* what;
    Bytes reply;
    uint8_t function;
    // Empty means the bytes are not a refusal of this request. A refusal carries the function with
    // its top bit set, so 3 comes back as 0x83 and 6 as 0x86.
    std::optional<uint8_t> code;
  } cases[] = {
      // The reply of an independent Modbus server that refused a read of 880.
      {"illegal data address", {0x01, 0x83, 0x02, 0xC0, 0xF1}, 3, 2},
      {"a refused write", withCrc({1, 0x86, 4}), 6, 4},
      {"another station", withCrc({2, 0x83, 2}), 3, std::nullopt},
      {"another function", withCrc({1, 0x86, 2}), 3, std::nullopt},
      {"no exception bit", withCrc({1, 0x03, 2}), 3, std::nullopt},
      {"bad CRC", {0x01, 0x83, 0x02, 0xC0, 0xF0}, 3, std::nullopt},
      {"truncated", {0x01, 0x83, 0x02, 0xC0}, 3, std::nullopt},
      {"a byte too many", withCrc({1, 0x83, 2, 0}), 3, std::nullopt},
      {"code 0", withCrc({1, 0x83, 0}), 3, std::nullopt},
  };
  // The station asked is fixed at 1, which is why the reply starting with 2 yields no code even
  // though its CRC and function fit.
  for (const Case& c : cases) EXPECT_EQ(exceptionCodeOf(c.reply, 1, c.function), c.code) << c.what;
}

// Sets up a link to station 1 but scripts no reply. A test that queues nothing and installs no
// handler therefore sees its requests go unanswered.
class RefusalTest : public ::testing::Test {
 protected:
  RefusalTest() : port(clock), link(port, clock) {
    port.open("COM1", 38400, nullptr);
    link.state().DriveAddress = 1;
    link.state().BaudFactor = 38;
  }
  // Every request is answered with `reply`; returns the time the operation took.
  int64_t answeredWith(const Bytes& reply, const std::function<void()>& operation) {
    // The handler holds its own copy of the reply and answers retries too. It stays installed
    // after this call, until the next call replaces it.
    port.onRequest = [this, reply](const Bytes&) { port.queueReply(reply, 2); };
    const int64_t start = clock.nowMs();
    operation();
    return clock.nowMs() - start;
  }
  // Members are constructed in the order declared, and the port and the link are both given the
  // clock, so the clock has to stay first and the link last.
  test::VirtualClock clock;
  test::ScriptedPort port;
  DriveLink link;
};

// A refusal keeps every attempt and wait of a reply cut short; only the fault says more.
TEST_F(RefusalTest, ARefusedReadOrWriteTakesItsAttemptsAndSaysWhy) {
  struct Case {
    uint8_t function;
    float address, countOrValue;
    // 50 registers need 3 + 100 + 2 = 105 bytes and a write's echo needs 8, so five bytes are too
    // few for both. In the write's reply, 3 and 132 are the address: 3 * 256 + 132 = 900.
    Bytes shortReply;  // as many bytes, not a refusal
  } cases[] = {{3, 880, 50, {1, 3, 100, 0, 0}}, {6, 900, 7, {1, 6, 3, 132, 0}}};
  for (const Case& c : cases) {
    // The same operation runs against both replies, so a difference in time or attempts can come
    // only from the reply.
    const auto run = [&] {
      c.function == 3 ? link.readRegistersWithRetries(c.address, c.countOrValue)
                      : link.writeRegisterWithRetries(c.address, c.countOrValue);
    };
    const size_t before = port.requests().size();
    const int64_t cutShortMs = answeredWith(c.shortReply, run);
    EXPECT_EQ(link.lastOutcome().fault, LinkFault::ShortReply);
    // withCrc adds two bytes to these three, which makes the refusal exactly as long as the short
    // reply before it.
    const int64_t refusedMs = answeredWith(withCrc({1, uint8_t(c.function | 0x80), 2}), run);
    // Times on the virtual clock can be compared for equality; a real clock would need a
    // tolerance.
    EXPECT_EQ(refusedMs, cutShortMs) << int(c.function);
    // Two runs of four attempts each. A refusal that ended the retries early would give fewer than
    // 8.
    EXPECT_EQ(port.requests().size() - before, 8u);
    const LinkOutcome o = link.lastOutcome();
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.fault, LinkFault::Refused);
    EXPECT_EQ(link.state().LastFault, LinkFault::Refused);
    EXPECT_EQ(o.exceptionCode, 2);
    EXPECT_EQ(o.attempts, 4);
    EXPECT_FALSE(link.driveLost());  // the drive answers
  }
  // Checked after both cases, so the failed write must not have cleared the flag for the failed
  // read.
  EXPECT_TRUE(link.state().ReadFailed);
  EXPECT_TRUE(link.state().WriteFailed);
}

// A read of no register expects the five bytes a refusal has: it is read whole and kept.
TEST_F(RefusalTest, ARefusalOfTheReplysOwnLengthIsKept) {
  const Bytes refusal = withCrc({1, 0x83, 3});
  port.queueReply(refusal, 2);
  // The exchange is made step by step here, with no retries: send, wait for the reply time, then
  // receive. That is why the error count below is exactly 1.
  link.sendRequest(3, 0, 0);
  link.delay(link.replyTime());
  link.receiveReply(3);
  EXPECT_EQ(link.state().LinkErrorCount, 1);
  EXPECT_EQ(link.state().LastFault, LinkFault::Refused);
  EXPECT_EQ(link.state().LastException, 3);
  EXPECT_EQ(link.state().ReplyBytes, refusal);
  // The next request's fault record starts afresh.
  port.queueReply(withCrc({1, 3, 2, 0, 5}), 2);
  // One register is asked for, so the reply carries a byte count of 2 and the value 5. The code 3
  // of the refusal above must be gone from the outcome.
  link.sendRequest(3, 0, 1);
  link.delay(link.replyTime());
  link.receiveReply(3);
  EXPECT_EQ(link.lastOutcome().exceptionCode, 0);
  EXPECT_TRUE(link.lastOutcome().ok);
}

TEST_F(RefusalTest, TheOutcomeCountsTheAttemptsOfItsOwnExchange) {
  // Nine is handed in, yet the outcome must report 3: the attempts this exchange made, not a
  // figure taken from the shared budget.
  int budget = 9;
  const LinkOutcome shared = link.exchange(Exchange::read(28), budget);
  EXPECT_EQ(shared.attempts, 3);
  EXPECT_EQ(shared.fault, LinkFault::NoReply);
  // A single queued reply is enough, because the first attempt succeeds and nothing is sent again.
  port.queueReply(withCrc({1, 3, 2, 0, 1}), 2);
  const LinkOutcome good = link.exchange(Exchange::read(28));
  EXPECT_TRUE(good);
  EXPECT_EQ(good.attempts, 1);
  EXPECT_EQ(good.fault, LinkFault::None);
}

// Builds a failed outcome for register 31. The function is left at its default, which the wording
// treats as a read; a test of a write sets it to 6.
LinkOutcome failed(LinkFault fault, int attempts = 1, uint8_t code = 0) {
  LinkOutcome o;
  o.ok = false;
  o.fault = fault;
  o.attempts = attempts;
  o.exceptionCode = code;
  o.address = 31;
  o.countOrValue = 1;
  return o;
}

// Refused is missing from the first table because its text depends on the exception code; the
// second table covers it. Code 11 has no name there, so just its number is shown.
TEST(FaultWording, EachFaultInTheEngineersWords) {
  struct Case {
    LinkFault fault;
    const char* text;
  } cases[] = {
      {LinkFault::NoReply, "no reply"},
      {LinkFault::ShortReply, "a reply cut short"},
      {LinkFault::LateReply, "a late reply"},
      {LinkFault::StrayByte, "a stray byte in the reply"},
      {LinkFault::WrongStation, "a reply from another station"},
      {LinkFault::WrongFunction, "a reply to another function"},
      {LinkFault::BadCrc, "a bad CRC"},
      {LinkFault::WrongCount, "a wrong byte count"},
      {LinkFault::WrongEcho, "a wrong echo"},
      {LinkFault::Rejected, "a request that could not be sent"},
  };
  for (const Case& c : cases) EXPECT_EQ(linkFaultText(failed(c.fault)).toStdString(), c.text);
  struct Refusal {
    uint8_t code;
    const char* text;
  } refusals[] = {
      {1, "a refusal, illegal function (exception 1)"},
      {2, "a refusal, illegal data address (exception 2)"},
      {3, "a refusal, illegal data value (exception 3)"},
      {4, "a refusal, server device failure (exception 4)"},
      {11, "a refusal, exception 11"},
  };
  // Four attempts are passed in, but the default wording leaves them out.
  for (const Refusal& r : refusals)
    EXPECT_EQ(linkFaultText(failed(LinkFault::Refused, 4, r.code)).toStdString(), r.text);
}

TEST(FaultWording, AttemptsAndTheRequestWhenAsked) {
  LinkOutcome lostLine = failed(LinkFault::Rejected, 2);
  // A closed port takes precedence over the fault: Rejected reads as a line that went away,
  // without the 2 attempts.
  lostLine.portClosed = true;
  LinkOutcome block = failed(LinkFault::BadCrc, 12);
  block.address = 256;
  // The last register named is 256 + 50 - 1 = 305, which is 0x131.
  block.countOrValue = 50;
  LinkOutcome refusedBlock = failed(LinkFault::Refused, 4, 2);
  refusedBlock.address = 880;
  refusedBlock.countOrValue = 50;
  LinkOutcome write = failed(LinkFault::WrongEcho, 12);
  write.function = 6;
  write.address = 9;
  write.countOrValue = 2;
  // The copy keeps the 12 attempts of the write, but a refusal's text does not mention them. Code
  // 7 gets no name, just its number.
  LinkOutcome refusedWrite = write;
  refusedWrite.fault = LinkFault::Refused;
  refusedWrite.exceptionCode = 7;
  LinkOutcome outOfRange = write;
  outOfRange.fault = LinkFault::Rejected;
  // The value must be written out as 1000000, not in exponent form.
  outOfRange.countOrValue = 1e6f;
  using W = FaultWording;
  struct Case {
    LinkOutcome outcome;
    W wording;
    const char* text;
  } cases[] = {
      {failed(LinkFault::NoReply, 4), W::FaultAndAttempts, "no reply after 4 attempts"},
      {failed(LinkFault::NoReply, 1), W::FaultAndAttempts, "no reply"},
      {lostLine, W::FaultAndAttempts, "no reply: the line went away"},
      {refusedBlock, W::FaultAndAttempts, "a refusal, illegal data address (exception 2)"},
      {failed(LinkFault::NoReply, 4), W::RequestAndFault,
       "reading register 31 (0x1F): no reply after 4 attempts"},
      {block, W::RequestAndFault,
       "reading registers 256 (0x100) to 305 (0x131): a bad CRC after 12 attempts"},
      {refusedBlock, W::RequestAndFault,
       "the drive refused register 880 (0x370): illegal data address (exception 2)"},
      {write, W::RequestAndFault, "writing register 9 (0x9) = 2: a wrong echo after 12 attempts"},
      {refusedWrite, W::RequestAndFault, "the drive refused register 9 (0x9): exception 7"},
      {outOfRange, W::RequestAndFault,
       "writing register 9 (0x9) = 1000000: a request that could not be sent"},
  };
  for (const Case& c : cases) EXPECT_EQ(linkFaultText(c.outcome, c.wording).toStdString(), c.text);
}

}  // namespace
}  // namespace kestrune
