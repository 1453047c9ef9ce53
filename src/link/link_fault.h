#pragma once
// What an exchange with the drive came to, and the one place that words a fault for the
// engineer: the windows' detail lines, the settings commands and kestrune-cli all say it the
// same way.

#include <QString>
#include <cstdint>
#include <optional>
#include <span>

#include "link/registers.h"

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
  Refused,        // a sound Modbus exception reply: the drive heard the request and refused it
};

// The standard Modbus exception codes; a drive may send others, which are shown by number.
namespace exception {
constexpr uint8_t kIllegalFunction = 1;
constexpr uint8_t kIllegalDataAddress = 2;
constexpr uint8_t kIllegalDataValue = 3;
constexpr uint8_t kServerDeviceFailure = 4;
}  // namespace exception

// An exception reply has the request's function code with this bit set.
constexpr uint8_t kExceptionFunctionBit = 0x80;
constexpr int kExceptionReplyLength = 5;  // station, function | 0x80, code, CRC low, CRC high

// The exception code when `reply` is a well-formed exception reply from `station` to a request
// of `function`: five bytes, the function with its high bit set, a code from 1 up, a CRC that
// holds. Anything else is not a refusal, however close.
std::optional<uint8_t> exceptionCodeOf(std::span<const uint8_t> reply, uint8_t station,
                                       uint8_t function);

// How one exchange ended: whether it went through, why its last attempt failed, how many
// attempts it made, and the request it was about (for the wording).
struct LinkOutcome {
  bool ok = true;
  LinkFault fault = LinkFault::None;  // of the last attempt
  int attempts = 0;                   // attempts this exchange made, the last included
  uint8_t function = reg::kFunctionRead;
  float address = 0;
  float countOrValue = 0;
  uint8_t exceptionCode = 0;  // LinkFault::Refused: the drive's exception code
  bool portClosed = false;    // the port was closed when the last attempt ended: the line went

  // The outcome reads as its success flag, so a caller that only asks whether the exchange went
  // through writes `if (!link.exchange(...))` or `const bool ok = link.exchange(...)`.
  operator bool() const { return ok; }
};

// How much of the outcome the text says.
enum class FaultWording {
  Fault,             // "no reply", "a bad CRC", "a refusal, illegal data address (exception 2)"
  FaultAndAttempts,  // "no reply after 4 attempts"
  RequestAndFault,   // "reading register 31 (0x1F): no reply after 4 attempts", or for a
                     // refusal "the drive refused register 880 (0x370): illegal data address
                     // (exception 2)"
};

// The fault of an outcome in the engineer's words, to follow a colon in the caller's sentence.
// A refusal and a line that went away are said without the attempts: retrying changes
// neither.
QString linkFaultText(const LinkOutcome& outcome, FaultWording wording = FaultWording::Fault);

// "880 (0x370)": a register number as the engineer types it and as the drive's manual lists it.
QString registerText(int reg);

}  // namespace kestrune
