#pragma once
// The only path to the drive: Modbus-RTU style request/reply frames (function 3 reads
// registers, function 6 writes one), sent byte by byte, with the drive's timing and retries.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "link/registers.h"
#include "platform/clock.h"
#include "platform/serial_port.h"

namespace kestrune {

// Why the last attempt failed, beside LinkErrorCount (which only says that it did).
enum class LinkFault : uint8_t {
  None,           // the attempt succeeded
  NoReply,        // not one byte came back within the waits
  ShortReply,     // some bytes came, but fewer than the reply must have
  LateReply,      // the reply came whole and sound, but only after a wait: a failed attempt
  StrayByte,      // more bytes than the reply must have
  WrongStation,   // the reply's first byte is not DriveAddress
  WrongFunction,  // the reply's function code is not the request's
  BadCrc,         // the CRC does not match the reply's bytes
  WrongCount,     // a read reply whose byte count is not twice the registers asked for
  WrongEcho,      // a write reply that does not echo the request's register and value
  Rejected,       // no request went out: a value outside 0..65535, or the port is closed
};

// "no reply", "bad CRC", ...: the fault in a few words, for the detail of a message.
const char* linkFaultText(LinkFault fault);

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
  LinkFault lastFault = LinkFault::None;  // why the last attempt failed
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
  static Wait replyTime() { return {10, 50}; }
  static Wait shortReplyTime() { return {1, 50}; }  // L / B + 50
  static Wait fixed(int ms) { return {0, ms}; }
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

  static Exchange read(float address, float count = 1) {
    return {reg::kFunctionRead, address, count};
  }
  static Exchange write(float address, float value) {
    return {reg::kFunctionWrite, address, value};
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

  // Composite operations: up to four attempts each. On failure they set ReadFailed or
  // WriteFailed and leave DriveIdle false.
  bool readRegistersWithRetries(float address, float count);
  bool writeRegisterWithRetries(float address, float value);

  // The attempt loop shared by the windows. `attempts` is the caller's counter, so several
  // requests (a status poll, the writes of one OK) can share one budget; the exchange gives up
  // once a failed attempt finds it already above maxAttempts - 2.
  bool exchange(const Exchange& ex, int& attempts);
  bool exchange(const Exchange& ex) {
    int attempts = 0;
    return exchange(ex, attempts);
  }

  // Register word i of the last reply, unsigned from ReplyBytes (offsets 3 + 2i, 4 + 2i).
  std::optional<uint16_t> replyWord(int i = 0) const;
  // Last request was refused without a frame (value out of range or port closed).
  bool lastRequestRejected() const { return rejected_; }

  // After a composite operation or an exchange that failed: the drive is gone altogether, not
  // merely answering badly. The port has closed (the device went away) or not one byte came
  // back in any attempt. A long sequence stops at once for this instead of trying every
  // remaining request; a drive that answers, however badly, keeps its retries.
  bool driveLost() const { return !port_.isOpen() || onlySilence_; }

 private:
  bool composite(uint8_t function, float address, float value);
  void attempt(uint8_t function, float address, float value);
  bool fail(LinkFault fault);
  LinkFault checkReply(uint8_t function);
  void noteAttempt() {
    if (state_.lastFault != LinkFault::NoReply) onlySilence_ = false;
  }

  SerialPort& port_;
  Clock& clock_;
  LinkState state_;
  bool rejected_ = false;
  bool onlySilence_ = false;  // every attempt of the running operation drew no byte
};

// The message shown when an exchange has failed.
inline constexpr const char* kCommFailureText =
    "Unable to communicate with the connected drive. Check your connection";
inline constexpr const char* kCommFailureTitle = "Cmmunication Error";

}  // namespace kestrune
