#pragma once
// The only path to the drive: Modbus-RTU style request/reply frames (function 3 reads
// registers, function 6 writes one), sent byte by byte, with the drive's timing and retries.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "link/link_fault.h"
#include "link/registers.h"
#include "platform/clock.h"
#include "platform/serial_port.h"

namespace kestrune {

// State of the link, one per program, readable by every caller.
struct LinkState {
  uint8_t DriveAddress = 0;
  int16_t BaudFactor = 0;           // baud rate / 1000, integer division
  int16_t ExpectedReplyLength = 0;  // bytes the reply to the last request must have
  uint8_t LinkErrorCount = 0;       // 0 after receiveReply: the attempt succeeded
  std::array<uint8_t, 6> RequestFrame{};
  std::vector<uint8_t> ReplyBytes;  // last reply of the expected length, as read
  std::vector<float> ReplyValues;   // signed words of the last accepted read
  float LastReadCount = 0;
  bool CountMismatch = false;
  LinkFault LastFault = LinkFault::None;  // why the last attempt failed
  uint8_t LastException = 0;              // its exception code when LastFault is Refused
  bool DriveIdle = true;                  // no multi-request sequence is running
  int SequenceDepth = 0;                  // DriveSequence guards on the stack
  bool ReadFailed = false;
  bool WriteFailed = false;
};

enum class SendResult {
  Sent,
  OutOfRange,  // an address, count or value outside 0..65535 after rounding: nothing was sent
  PortClosed,  // the port is not open: nothing was sent
};

// How long an exchange waits at one of its points, in the drive's terms: L × lengthFactor /
// BaudFactor + constantMs, L being the expected reply length (integer arithmetic).
struct Wait {
  int lengthFactor = 10;
  int constantMs = 50;
  static constexpr Wait replyTime() { return {10, 50}; }
  static constexpr Wait shortReplyTime() { return {1, 50}; }  // L / B + 50
  static constexpr Wait fixed(int ms) { return {0, ms}; }
};

// One request run as an attempt loop: send, wait, receive, and after success an optional wait
// before the caller's next request. The defaults are the common 12-attempt exchange.
struct Exchange {
  uint8_t function = reg::kFunctionRead;
  float address = 0;
  float countOrValue = 1;
  int extraBeforeEachAttemptMs = 0;  // a fixed wait before every send
  std::optional<Wait> beforeReceive = Wait::replyTime();
  int extraBeforeReceiveMs = 0;  // added to beforeReceive (the store's 1000 ms)
  int afterReceiveMs = 0;        // after every receive (the store's 500 ms)
  std::optional<Wait> afterSuccess = Wait::replyTime();
  int maxAttempts = 12;
  // The composite read and write: DriveIdle is cleared before every attempt and set again after
  // a success outside a running DriveSequence; a failure sets ReadFailed or WriteFailed.
  bool composite = false;

  static Exchange read(float address, float count = 1) {
    return {reg::kFunctionRead, address, count};
  }
  static Exchange write(float address, float value) {
    return {reg::kFunctionWrite, address, value};
  }
  // The link's own read and write with retries: four attempts, the reply time before each
  // receive and once more after success.
  static Exchange withRetries(uint8_t function, float address, float countOrValue) {
    Exchange ex{function, address, countOrValue};
    ex.maxAttempts = 4;
    ex.composite = true;
    return ex;
  }
};

class DriveLink {
 public:
  DriveLink(SerialPort& port, Clock& clock) : port_(port), clock_(clock) {}

  LinkState& state() { return state_; }
  const LinkState& state() const { return state_; }
  SerialPort& port() { return port_; }
  Clock& clock() { return clock_; }

  // Elementary steps.
  SendResult sendRequest(uint8_t function, float address, float countOrValue);
  void receiveReply(uint8_t function);
  void delay(int ms) { clock_.delay(ms); }
  int replyTime() const { return waitMs(Wait::replyTime()); }
  int waitMs(const Wait& wait) const;

  // The one attempt loop. `attempts` is the caller's counter, so several requests (a status
  // poll, the writes of one OK) can share one budget; the exchange gives up once a failed
  // attempt finds it already above maxAttempts - 2. A request that cannot be framed fails at
  // once.
  LinkOutcome exchange(const Exchange& ex, int& attempts);
  LinkOutcome exchange(const Exchange& ex) {
    int attempts = 0;
    return exchange(ex, attempts);
  }

  // Composite operations: Exchange::withRetries. On failure they set ReadFailed or WriteFailed
  // and leave DriveIdle false.
  LinkOutcome readRegistersWithRetries(float address, float count) {
    return exchange(Exchange::withRetries(reg::kFunctionRead, address, count));
  }
  LinkOutcome writeRegisterWithRetries(float address, float value) {
    return exchange(Exchange::withRetries(reg::kFunctionWrite, address, value));
  }

  // The outcome of the last exchange, or of the last lone send and receive (one attempt): what
  // a caller words after a sequence of its own has given up.
  LinkOutcome lastOutcome() const;

  // Register word i of the last reply, unsigned from ReplyBytes (offsets 3 + 2i, 4 + 2i).
  std::optional<uint16_t> replyWord(int i = 0) const;

  // After a composite operation or an exchange that failed: the drive is gone altogether, not
  // merely answering badly. The port has closed (the device went away) or not one byte came
  // back in any attempt. A long sequence stops at once for this instead of trying every
  // remaining request; a drive that answers, however badly, keeps its retries.
  bool driveLost() const { return !port_.isOpen() || onlySilence_; }

  // Attempts of exchanges that drew no good reply since the link was made, each repeated or
  // given up: how well the line has served, for a program that runs many drives at once.
  int failedAttempts() const { return failedAttempts_; }
  // An attempt that a caller ran by hand, with sendRequest and receiveReply, and that drew no
  // good reply: counted with those of the exchanges.
  void countFailedAttempt() { ++failedAttempts_; }

 private:
  // One pass of the attempt loop: send, the waits around the receive. False when the request
  // could not be sent.
  bool attempt(const Exchange& ex);
  SendResult send(uint8_t function, float address, float countOrValue);
  void receive(uint8_t function);
  // Waits with nothing sent or read between them are slept as one: owe() adds a wait to the
  // stretch of silence the line is owed, settle() sleeps it before the next byte goes out or
  // the input is looked at, and before a public step returns. The drive sees the same silence;
  // the program wakes once for it instead of two or three times.
  void owe(int ms) {
    if (ms > 0) owedMs_ += ms;
  }
  void settle();
  bool fail(LinkFault fault);
  LinkFault checkReply(uint8_t function);
  void refusedIfException(const std::vector<uint8_t>& bytes, uint8_t function);
  void noteAttempt() {
    if (state_.LastFault != LinkFault::NoReply) onlySilence_ = false;
  }

  SerialPort& port_;
  Clock& clock_;
  LinkState state_;
  bool rejected_ = false;
  bool onlySilence_ = false;  // every attempt of the running operation drew no byte
  int failedAttempts_ = 0;
  // The record behind lastOutcome: the last request as the caller gave it, the attempts of the
  // last exchange and whether the port was closed when its last attempt ended.
  struct Request {
    uint8_t function = reg::kFunctionRead;
    float address = 0;
    float countOrValue = 0;
  } request_;
  int attemptsMade_ = 0;
  bool portClosedAfter_ = false;
  int owedMs_ = 0;
};

// The message shown when an exchange has failed.
inline constexpr const char* kCommFailureText =
    "Unable to communicate with the connected drive. Check your connection";
inline constexpr const char* kCommFailureTitle = "Cmmunication Error";

}  // namespace kestrune
