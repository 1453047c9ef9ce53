/*
 * Turns the outcome of a drive exchange into words and picks out a drive's exception reply from
 * raw reply bytes. linkFaultText first settles what went wrong (a refusal, a line that went away
 * or a plain fault), then adds the attempts and the request as far as the wording asks. The
 * helpers build the request's part from the numbers kept in the LinkOutcome. Nothing here keeps
 * state or talks to the drive.
 */
#include "link/link_fault.h"

#include <cmath>

#include "common/numeric_text.h"
#include "link/crc16.h"

namespace kestrune {

namespace {

const char* faultWords(LinkFault fault) {
  switch (fault) {
    case LinkFault::None:
      return "no fault";
    case LinkFault::NoReply:
      return "no reply";
    case LinkFault::ShortReply:
      return "a reply cut short";
    case LinkFault::LateReply:
      return "a late reply";
    case LinkFault::StrayByte:
      return "a stray byte in the reply";
    case LinkFault::WrongStation:
      return "a reply from another station";
    case LinkFault::WrongFunction:
      return "a reply to another function";
    case LinkFault::BadCrc:
      return "a bad CRC";
    case LinkFault::WrongCount:
      return "a wrong byte count";
    case LinkFault::WrongEcho:
      return "a wrong echo";
    case LinkFault::Rejected:
      return "a request that could not be sent";
    case LinkFault::Refused:
      return "a refusal";
  }
  // Reached only by a value outside the enumerators, so the caller never gets a null pointer.
  return "an unknown fault";
}

// "illegal data address (exception 2)", or "exception 9" for a code without a standard name.
QString exceptionText(uint8_t code) {
  const char* name = nullptr;
  switch (code) {
    case exception::kIllegalFunction:
      name = "illegal function";
      break;
    case exception::kIllegalDataAddress:
      name = "illegal data address";
      break;
    case exception::kIllegalDataValue:
      name = "illegal data value";
      break;
    case exception::kServerDeviceFailure:
      name = "server device failure";
      break;
    default:
      return QStringLiteral("exception %1").arg(code);
  }
  return QStringLiteral("%1 (exception %2)").arg(QLatin1String(name)).arg(code);
}

// A number of the request as it went out (rounded to its word), or as the caller gave it when
// it could not go out.
QString requestNumber(float v) {
  // A NaN compares false against the limit, so it needs the isfinite test; without both tests the
  // cast could meet a value the integer type cannot hold.
  if (!std::isfinite(v) || std::abs(v) > 1e9f) return QString::number(v);
  return QString::number(static_cast<long long>(roundHalfEven(v)));
}

QString registerOf(float address) {
  // The limit keeps the rounded address within an int. Beyond it the number is shown alone, with
  // no hexadecimal form.
  if (!std::isfinite(address) || std::abs(address) > 1e9f) return requestNumber(address);
  return registerText(static_cast<int>(roundHalfEven(address)));
}

// "reading register 31 (0x1F)", "reading registers 256 (0x100) to 305 (0x131)", "writing
// register 9 (0x9) = 2".
QString requestText(const LinkOutcome& o) {
  if (o.function == reg::kFunctionWrite)
    return QStringLiteral("writing register %1 = %2")
        .arg(registerOf(o.address), requestNumber(o.countOrValue));
  // A count that is not finite is worded as a single register.
  const double count = std::isfinite(o.countOrValue) ? roundHalfEven(o.countOrValue) : 1;
  if (count <= 1 || !std::isfinite(o.address))
    return QStringLiteral("reading register %1").arg(registerOf(o.address));
  // Both ends are inclusive: address 256 with count 50 ends at 256 + 50 - 1 = 305.
  return QStringLiteral("reading registers %1 to %2")
      .arg(registerOf(o.address), registerOf(static_cast<float>(o.address + count - 1)));
}

}  // namespace

std::optional<uint8_t> exceptionCodeOf(std::span<const uint8_t> reply, uint8_t station,
                                       uint8_t function) {
  if (reply.size() != kExceptionReplyLength) return std::nullopt;
  // A request of function 3 is refused with 0x83 in the second byte. A code of 0 does not count as
  // a refusal.
  if (reply[0] != station || reply[1] != (function | kExceptionFunctionBit) || reply[2] == 0)
    return std::nullopt;
  // The CRC covers the first three bytes and arrives low byte first.
  const uint16_t crc = crc16(reply.data(), kExceptionReplyLength - 2);
  if (reply[3] != (crc & 0xFF) || reply[4] != (crc >> 8)) return std::nullopt;
  return reply[2];
}

QString registerText(int reg) {
  return QStringLiteral("%1 (0x%2)").arg(reg).arg(QString::number(reg, 16).toUpper());
}

// A refusal is tested before the closed port, so the drive's answer is still reported if the port
// closed afterwards. For other failures the closed port takes precedence over the recorded fault.
QString linkFaultText(const LinkOutcome& o, FaultWording wording) {
  const bool refused = o.fault == LinkFault::Refused;
  if (refused && wording == FaultWording::RequestAndFault)
    return QStringLiteral("the drive refused register %1: %2")
        .arg(registerOf(o.address), exceptionText(o.exceptionCode));
  QString text;
  if (refused)
    text = QStringLiteral("a refusal, %1").arg(exceptionText(o.exceptionCode));
  else if (o.portClosed && !o.ok)
    text = QStringLiteral("no reply: the line went away");
  else
    text = QLatin1String(faultWords(o.fault));
  // A single attempt is not mentioned, nor are the attempts of a request that never went out.
  const bool saysAttempts = wording != FaultWording::Fault && !refused && !o.portClosed &&
                            o.fault != LinkFault::Rejected && o.attempts > 1;
  if (saysAttempts) text += QStringLiteral(" after %1 attempts").arg(o.attempts);
  if (wording == FaultWording::RequestAndFault) text = requestText(o) + QStringLiteral(": ") + text;
  return text;
}

}  // namespace kestrune
