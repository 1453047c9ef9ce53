// Fuzz target: the link's reply parser. The link sends one request to a port whose reply is the
// fuzzer's bytes, delivered in two parts at times the input chooses; the reply is accepted only
// when it is exactly the reply that request must have, every failure has its named reason, a
// refusal is only ever a well-formed exception reply to this request, and every outcome has
// its words.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "link/crc16.h"
#include "link/drive_link.h"
#include "link/link_fault.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using namespace kestrune;

class FuzzClock final : public Clock {
 public:
  int64_t nowMs() override { return now_; }
  void delay(int ms) override { now_ += std::max(ms, 0); }

 private:
  int64_t now_ = 0;
};

// A line that answers each request with the same bytes: the first `split` of them `firstMs`
// after the request, the rest `restMs` later.
class FuzzPort final : public SerialPort {
 public:
  FuzzPort(Clock& clock, std::vector<uint8_t> reply, size_t split, int firstMs, int restMs)
      : clock_(clock),
        reply_(std::move(reply)),
        split_(std::min(split, reply_.size())),
        firstMs_(firstMs),
        restMs_(restMs) {}
  bool open(const QString&, int, QString*) override { return open_ = true; }
  void close() override { open_ = false; }
  bool isOpen() const override { return open_; }
  int bytesAvailable() override { return static_cast<int>(arrived().size()); }
  std::vector<uint8_t> readAll() override {
    std::vector<uint8_t> out = arrived();
    consumed_ += out.size();
    return out;
  }
  void writeByte(uint8_t) override {
    if (++written_ % 8 == 0) {
      sentAt_ = clock_.nowMs();
      consumed_ = 0;
      answering_ = true;
    }
  }
  void clear() override { answering_ = false; }

 private:
  std::vector<uint8_t> arrived() {
    if (!answering_) return {};
    const int64_t age = clock_.nowMs() - sentAt_;
    size_t n = age >= firstMs_ ? split_ : 0;
    if (age >= firstMs_ + restMs_) n = reply_.size();
    if (n <= consumed_) return {};
    return std::vector<uint8_t>(reply_.begin() + static_cast<long>(consumed_),
                                reply_.begin() + static_cast<long>(n));
  }
  Clock& clock_;
  std::vector<uint8_t> reply_;
  size_t split_;
  int firstMs_, restMs_;
  bool open_ = false, answering_ = false;
  size_t written_ = 0, consumed_ = 0;
  int64_t sentAt_ = 0;
};

bool crcHolds(const std::vector<uint8_t>& r) {
  const uint16_t crc = crc16(r.data(), r.size() - 2);
  return r[r.size() - 2] == (crc & 0xFF) && r[r.size() - 1] == (crc >> 8);
}

// The reply the link accepted is the one the request must have.
void checkAccepted(const DriveLink& link, uint8_t function, int count) {
  const LinkState& s = link.state();
  const auto& r = s.ReplyBytes;
  FUZZ_CHECK(static_cast<int>(r.size()) == s.ExpectedReplyLength);
  FUZZ_CHECK(r[0] == s.DriveAddress && r[1] == function && crcHolds(r));
  if (function == 3) {
    FUZZ_CHECK(r[2] == 2 * count && static_cast<int>(s.ReplyValues.size()) == count);
    for (int i = 0; i < count; ++i) {
      const auto word = link.replyWord(i);
      FUZZ_CHECK(word && *word == r[3 + 2 * i] * 256 + r[4 + 2 * i]);
      FUZZ_CHECK(s.ReplyValues[i] == static_cast<int16_t>(*word));
    }
    FUZZ_CHECK(!link.replyWord(count));
  } else {
    FUZZ_CHECK(std::equal(r.begin() + 2, r.begin() + 6, s.RequestFrame.begin() + 2));
  }
}

// A refusal is read from exactly five bytes that arrived, the start of the reply: a well-formed
// exception reply from this station to this function, with the code the link recorded.
void checkRefusal(const DriveLink& link, uint8_t function, const std::vector<uint8_t>& reply) {
  const LinkState& s = link.state();
  if (s.LastFault != LinkFault::Refused) return;
  FUZZ_CHECK(s.LinkErrorCount != 0 && reply.size() >= kExceptionReplyLength);
  const auto code = exceptionCodeOf(std::span(reply.data(), kExceptionReplyLength), 1, function);
  FUZZ_CHECK(code && *code == s.LastException);
}

// The outcome agrees with the link state, and each wording says something.
void checkOutcome(const DriveLink& link, bool ok) {
  const LinkOutcome o = link.lastOutcome();
  FUZZ_CHECK(o.ok == ok && o.fault == link.state().LastFault);
  FUZZ_CHECK((o.exceptionCode != 0) == (o.fault == LinkFault::Refused));
  for (FaultWording w :
       {FaultWording::Fault, FaultWording::FaultAndAttempts, FaultWording::RequestAndFault})
    FUZZ_CHECK(!linkFaultText(o, w).isEmpty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  // Header: function and composite or single attempt, count or value, the split of the reply
  // and its two arrival times; the rest is the reply.
  const uint8_t function = (data[0] & 1) ? 6 : 3;
  const bool composite = data[0] & 2;
  const int count = 1 + data[1] % 127;
  const float countOrValue = function == 3 ? static_cast<float>(count) : data[1] * 257.0f;
  std::vector<uint8_t> reply(data + 5, data + size);
  FuzzClock clock;
  FuzzPort port(clock, reply, data[2], data[3], data[4] * 4);
  DriveLink link(port, clock);
  port.open("fuzz", 38400, nullptr);
  link.state().DriveAddress = 1;
  link.state().BaudFactor = 38;

  bool ok;
  if (composite) {
    ok = function == 3 ? link.readRegistersWithRetries(40, countOrValue)
                       : link.writeRegisterWithRetries(40, countOrValue);
    FUZZ_CHECK(ok == link.state().DriveIdle);
    FUZZ_CHECK(!ok || link.state().LastFault == LinkFault::None);
    // A drive that sends nothing is lost; a lost drive sent nothing in its last attempt.
    if (!ok && reply.empty()) FUZZ_CHECK(link.driveLost());
    if (!ok && link.driveLost()) FUZZ_CHECK(link.state().LastFault == LinkFault::NoReply);
    FUZZ_CHECK(link.lastOutcome().attempts >= 1 && link.lastOutcome().attempts <= 4);
  } else {
    FUZZ_CHECK(link.sendRequest(function, 40, countOrValue) == SendResult::Sent);
    link.delay(link.replyTime());
    link.receiveReply(function);
    ok = link.state().LinkErrorCount == 0;
    FUZZ_CHECK(ok == (link.state().LastFault == LinkFault::None));
    if (!ok) FUZZ_CHECK(link.state().LastFault != LinkFault::Rejected);
  }
  if (ok) checkAccepted(link, function, count);
  checkRefusal(link, function, reply);
  checkOutcome(link, ok);
  return 0;
}
