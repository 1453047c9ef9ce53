#include "link/drive_link.h"

#include <algorithm>
#include <cmath>

#include "common/numeric_text.h"
#include "link/crc16.h"

namespace kestrune {

namespace {

std::optional<uint16_t> toWord(float value) {
  if (!std::isfinite(value)) return std::nullopt;
  double r = roundHalfEven(value);
  if (r < 0 || r > 65535) return std::nullopt;
  return static_cast<uint16_t>(r);
}

}  // namespace

int DriveLink::waitMs(const Wait& wait) const {
  // The drive's formula in 16-bit integer arithmetic; a factor of 0 (port never opened at a
  // known baud rate) would divide by zero, so it counts as 1.
  const int factor = std::max<int>(1, state_.BaudFactor);
  const int length = state_.ExpectedReplyLength;
  return static_cast<int16_t>(length * wait.lengthFactor / factor + wait.constantMs);
}

SendResult DriveLink::sendRequest(uint8_t function, float address, float countOrValue) {
  const SendResult result = send(function, address, countOrValue);
  settle();
  portClosedAfter_ = !port_.isOpen();
  return result;
}

void DriveLink::settle() {
  if (owedMs_ == 0) return;
  const int ms = owedMs_;
  owedMs_ = 0;
  clock_.delay(ms);
}

SendResult DriveLink::send(uint8_t function, float address, float countOrValue) {
  settle();
  request_ = {function, address, countOrValue};
  attemptsMade_ = 1;
  state_.LastException = 0;
  auto a = toWord(address);
  auto v = toWord(countOrValue);
  // A read reply carries its byte count in one byte, so one request reads at most 127 words.
  bool countOk = function != reg::kFunctionRead || (v && *v <= 127);
  if (!a || !v || !countOk || !port_.isOpen()) {
    rejected_ = true;
    state_.LinkErrorCount = 1;
    state_.LastFault = LinkFault::Rejected;
    portClosedAfter_ = !port_.isOpen();
    return portClosedAfter_ ? SendResult::PortClosed : SendResult::OutOfRange;
  }
  rejected_ = false;
  port_.clear();
  state_.LinkErrorCount = 0;
  state_.CountMismatch = false;
  state_.LastFault = LinkFault::None;
  state_.LastReadCount = countOrValue;

  std::array<uint8_t, 8> frame{state_.DriveAddress,           function,
                               static_cast<uint8_t>(*a >> 8), static_cast<uint8_t>(*a & 0xFF),
                               static_cast<uint8_t>(*v >> 8), static_cast<uint8_t>(*v & 0xFF)};
  uint16_t crc = crc16(frame.data(), 6);
  frame[6] = static_cast<uint8_t>(crc & 0xFF);
  frame[7] = static_cast<uint8_t>(crc >> 8);
  std::copy_n(frame.begin(), 6, state_.RequestFrame.begin());
  state_.ExpectedReplyLength =
      static_cast<int16_t>(function == reg::kFunctionRead ? 2 * *v + 5 : 8);

  // The drive takes the request byte by byte with about a millisecond between bytes. The
  // millisecond after the last byte is owed, and slept together with the wait for the reply.
  for (uint8_t byte : frame) {
    settle();
    port_.writeByte(byte);
    owe(1);
  }
  return SendResult::Sent;
}

bool DriveLink::fail(LinkFault fault) {
  ++state_.LinkErrorCount;
  state_.LastFault = fault;
  return false;
}

void DriveLink::receiveReply(uint8_t function) {
  if (rejected_) return;  // nothing was sent; LinkErrorCount already says the attempt failed
  receive(function);
  settle();
  portClosedAfter_ = !port_.isOpen();
}

void DriveLink::receive(uint8_t function) {
  const int length = state_.ExpectedReplyLength;
  const int byteWait = length / std::max<int>(1, state_.BaudFactor) + 50;
  while (true) {
    settle();
    const int waiting = port_.bytesAvailable();
    // A stray byte is mixed into the reply; the next request discards the input.
    if (waiting > length) return void(fail(LinkFault::StrayByte));
    if (waiting == length) break;
    if (state_.LinkErrorCount > 10) {
      if (waiting == 0) return void(fail(LinkFault::NoReply));
      fail(LinkFault::ShortReply);
      // Five bytes where the reply needs more may be the drive refusing the request. It is
      // looked at only now, once the attempt has waited as long as for any reply cut short.
      if (waiting == kExceptionReplyLength) refusedIfException(port_.readAll(), function);
      return;
    }
    ++state_.LinkErrorCount;
    owe(byteWait);
  }

  std::vector<uint8_t> reply = port_.readAll();
  // More arrived between counting and reading: the reply is not the one expected.
  if (static_cast<int>(reply.size()) != length) return void(fail(LinkFault::StrayByte));
  state_.ReplyBytes = reply;
  // Owed, so that a wait after the reply (the caller's pause before its next request) is slept
  // in the same stretch.
  owe(byteWait);

  const LinkFault fault = checkReply(function);
  if (fault != LinkFault::None)
    fail(fault);
  else if (state_.LinkErrorCount > 0)
    state_.LastFault = LinkFault::LateReply;  // sound, but the caller repeats it all the same
}

LinkFault DriveLink::checkReply(uint8_t function) {
  const auto& r = state_.ReplyBytes;
  const int length = static_cast<int>(r.size());
  if (r[0] != state_.DriveAddress) return LinkFault::WrongStation;
  if (r[1] != function) {
    const auto code = exceptionCodeOf(r, state_.DriveAddress, function);
    if (!code) return LinkFault::WrongFunction;
    state_.LastException = *code;
    return LinkFault::Refused;
  }
  const uint16_t crc = crc16(r.data(), length - 2);
  if (r[length - 2] != (crc & 0xFF) || r[length - 1] != (crc >> 8)) return LinkFault::BadCrc;
  if (function == reg::kFunctionRead) {
    const int count = static_cast<int>(roundHalfEven(state_.LastReadCount));
    if (r[2] != 2 * count || length != 2 * count + 5) {
      state_.CountMismatch = true;
      return LinkFault::WrongCount;
    }
    state_.ReplyValues.assign(count, 0.0f);
    for (int i = 0; i < count; ++i) {
      int word = r[3 + 2 * i] * 256 + r[4 + 2 * i];
      state_.ReplyValues[i] = static_cast<float>(word > 32767 ? word - 65536 : word);
    }
  }
  if (function == reg::kFunctionWrite &&
      !std::equal(r.begin() + 2, r.begin() + 6, state_.RequestFrame.begin() + 2))
    return LinkFault::WrongEcho;
  return LinkFault::None;
}

void DriveLink::refusedIfException(const std::vector<uint8_t>& bytes, uint8_t function) {
  const auto code = exceptionCodeOf(bytes, state_.DriveAddress, function);
  if (!code) return;
  state_.LastFault = LinkFault::Refused;
  state_.LastException = *code;
}

bool DriveLink::attempt(const Exchange& ex) {
  if (ex.composite) state_.DriveIdle = false;
  owe(ex.extraBeforeEachAttemptMs);
  send(ex.function, ex.address, ex.countOrValue);
  if (rejected_) {
    noteAttempt();
    return false;
  }
  owe((ex.beforeReceive ? waitMs(*ex.beforeReceive) : 0) + ex.extraBeforeReceiveMs);
  receive(ex.function);
  portClosedAfter_ = !port_.isOpen();
  noteAttempt();
  owe(ex.afterReceiveMs);
  return true;
}

LinkOutcome DriveLink::exchange(const Exchange& ex, int& attempts) {
  onlySilence_ = true;
  for (int made = 1;; ++made) {
    const bool sent = attempt(ex);
    attemptsMade_ = made;
    if (sent && state_.LinkErrorCount == 0) break;
    ++failedAttempts_;
    // A request that cannot be framed fails the same way every time: give up at once.
    if (!sent || attempts > ex.maxAttempts - 2) {
      // A line that went away during the last waits is said so, whatever the attempt met.
      settle();
      if (!port_.isOpen()) portClosedAfter_ = true;
      if (ex.composite)
        (ex.function == reg::kFunctionRead ? state_.ReadFailed : state_.WriteFailed) = true;
      return lastOutcome();
    }
    ++attempts;
  }
  if (ex.afterSuccess) owe(waitMs(*ex.afterSuccess));
  settle();
  if (!port_.isOpen()) portClosedAfter_ = true;
  // Inside a running sequence the drive stays busy until the sequence itself ends.
  if (ex.composite && state_.SequenceDepth == 0) state_.DriveIdle = true;
  return lastOutcome();
}

LinkOutcome DriveLink::lastOutcome() const {
  LinkOutcome o;
  o.ok = state_.LinkErrorCount == 0;
  o.fault = state_.LastFault;
  o.attempts = attemptsMade_;
  o.function = request_.function;
  o.address = request_.address;
  o.countOrValue = request_.countOrValue;
  o.exceptionCode = state_.LastFault == LinkFault::Refused ? state_.LastException : 0;
  o.portClosed = portClosedAfter_;
  return o;
}

std::optional<uint16_t> DriveLink::replyWord(int i) const {
  const auto& r = state_.ReplyBytes;
  const size_t hi = 3 + 2 * static_cast<size_t>(i);
  if (i < 0 || r.size() < hi + 4) return std::nullopt;  // the CRC follows the last word
  return static_cast<uint16_t>(r[hi] * 256 + r[hi + 1]);
}

}  // namespace kestrune
