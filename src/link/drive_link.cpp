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
  auto a = toWord(address);
  auto v = toWord(countOrValue);
  // A read reply carries its byte count in one byte, so one request reads at most 127 words.
  bool countOk = function != 3 || (v && *v <= 127);
  if (!a || !v || !countOk || !port_.isOpen()) {
    rejected_ = true;
    state_.LinkErrorCount = 1;
    return port_.isOpen() ? SendResult::OutOfRange : SendResult::PortClosed;
  }
  rejected_ = false;
  port_.clear();
  state_.LinkErrorCount = 0;
  state_.CountMismatch = false;
  state_.LastReadCount = countOrValue;

  std::array<uint8_t, 8> frame{state_.DriveAddress,           function,
                               static_cast<uint8_t>(*a >> 8), static_cast<uint8_t>(*a & 0xFF),
                               static_cast<uint8_t>(*v >> 8), static_cast<uint8_t>(*v & 0xFF)};
  uint16_t crc = crc16(frame.data(), 6);
  frame[6] = static_cast<uint8_t>(crc & 0xFF);
  frame[7] = static_cast<uint8_t>(crc >> 8);
  std::copy_n(frame.begin(), 6, state_.RequestFrame.begin());
  state_.ExpectedReplyLength = static_cast<int16_t>(function == 3 ? 2 * *v + 5 : 8);

  // The drive takes the request byte by byte with about a millisecond between bytes.
  for (uint8_t byte : frame) {
    port_.writeByte(byte);
    delay(1);
  }
  return SendResult::Sent;
}

void DriveLink::receiveReply(uint8_t function) {
  if (rejected_) return;  // nothing was sent; LinkErrorCount already says the attempt failed
  const int length = state_.ExpectedReplyLength;
  const int byteWait = length / std::max<int>(1, state_.BaudFactor) + 50;
  while (true) {
    const int waiting = port_.bytesAvailable();
    if (waiting > length) {
      // A stray byte is mixed into the reply; the next request discards the input.
      ++state_.LinkErrorCount;
      return;
    }
    if (waiting == length) break;
    if (state_.LinkErrorCount > 10) {
      ++state_.LinkErrorCount;
      return;
    }
    ++state_.LinkErrorCount;
    delay(byteWait);
  }

  std::vector<uint8_t> reply = port_.readAll();
  if (static_cast<int>(reply.size()) != length) {
    // More arrived between counting and reading: the reply is not the one expected.
    ++state_.LinkErrorCount;
    return;
  }
  state_.ReplyBytes = reply;
  delay(byteWait);

  const auto& r = state_.ReplyBytes;
  bool ok = r[0] == state_.DriveAddress && r[1] == function;
  if (ok) {
    uint16_t crc = crc16(r.data(), length - 2);
    ok = r[length - 2] == (crc & 0xFF) && r[length - 1] == (crc >> 8);
  }
  if (ok && function == 3) {
    const int count = static_cast<int>(roundHalfEven(state_.LastReadCount));
    if (r[2] != 2 * count || length != 2 * count + 5) {
      state_.CountMismatch = true;
      ok = false;
    } else {
      state_.ReplyValues.assign(count, 0.0f);
      for (int i = 0; i < count; ++i) {
        int word = r[3 + 2 * i] * 256 + r[4 + 2 * i];
        state_.ReplyValues[i] = static_cast<float>(word > 32767 ? word - 65536 : word);
      }
    }
  }
  if (ok && function == 6)
    ok = std::equal(r.begin() + 2, r.begin() + 6, state_.RequestFrame.begin() + 2);
  if (!ok) ++state_.LinkErrorCount;
}

void DriveLink::attempt(uint8_t function, float address, float value) {
  state_.DriveIdle = false;
  sendRequest(function, address, value);
  if (rejected_) return;
  delay(replyTime());
  receiveReply(function);
}

bool DriveLink::composite(uint8_t function, float address, float value) {
  attempt(function, address, value);
  int retries = 0;
  while (state_.LinkErrorCount != 0) {
    if (retries == 3 || rejected_) {
      (function == 3 ? state_.ReadFailed : state_.WriteFailed) = true;
      return false;
    }
    ++retries;
    attempt(function, address, value);
  }
  delay(replyTime());
  // Inside a running sequence the drive stays busy until the sequence itself ends.
  if (state_.SequenceDepth == 0) state_.DriveIdle = true;
  return true;
}

bool DriveLink::readRegistersWithRetries(float address, float count) {
  return composite(3, address, count);
}

bool DriveLink::writeRegisterWithRetries(float address, float value) {
  return composite(6, address, value);
}

bool DriveLink::exchange(const Exchange& ex, int& attempts) {
  while (true) {
    if (ex.extraBeforeEachAttemptMs > 0) delay(ex.extraBeforeEachAttemptMs);
    sendRequest(ex.function, ex.address, ex.countOrValue);
    // A request that cannot be framed fails the same way every time: give up at once.
    if (rejected_) return false;
    int before = (ex.beforeReceive ? waitMs(*ex.beforeReceive) : 0) + ex.extraBeforeReceiveMs;
    if (before > 0) delay(before);
    receiveReply(ex.function);
    if (ex.afterReceiveMs > 0) delay(ex.afterReceiveMs);
    if (state_.LinkErrorCount == 0) {
      if (ex.afterSuccess) delay(waitMs(*ex.afterSuccess));
      return true;
    }
    if (attempts > ex.maxAttempts - 2) return false;
    ++attempts;
  }
}

std::optional<uint16_t> DriveLink::replyWord(int i) const {
  const auto& r = state_.ReplyBytes;
  const size_t hi = 3 + 2 * static_cast<size_t>(i);
  if (i < 0 || r.size() < hi + 4) return std::nullopt;  // the CRC follows the last word
  return static_cast<uint16_t>(r[hi] * 256 + r[hi + 1]);
}

}  // namespace kestrune
