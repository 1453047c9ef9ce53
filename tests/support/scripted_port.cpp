/*
 * Plays the far end of a serial line from a script. Written bytes gather into 8-byte requests, and
 * a complete request takes the next queued reply. The reply's bytes wait with a due time on the
 * clock, and the reading methods first move the due ones into the input.
 */
#include "tests/support/scripted_port.h"

#include "link/crc16.h"

namespace kestrune::test {

bool ScriptedPort::open(const QString&, int, QString* error) {
  if (failOpen) {
    if (error) *error = "No such file or directory";
    return false;
  }
  open_ = true;
  return true;
}

void ScriptedPort::release() {
  const int64_t now = clock_.nowMs();
  std::vector<Pending> still;
  for (const Pending& p : pending_) {
    if (p.at <= now)
      input_.push_back(p.byte);
    else
      still.push_back(p);
  }
  pending_ = still;
}

int ScriptedPort::bytesAvailable() {
  release();
  return static_cast<int>(input_.size());
}

std::vector<uint8_t> ScriptedPort::readAll() {
  release();
  std::vector<uint8_t> out;
  out.swap(input_);
  return out;
}

// Drops unread input, replies under way and a half-written request. Replies still queued and the
// record of written bytes stay.
void ScriptedPort::clear() {
  ++clears_;
  input_.clear();
  pending_.clear();
  current_.clear();
}

void ScriptedPort::writeByte(uint8_t byte) {
  written_.push_back(byte);
  current_.push_back(byte);
  if (current_.size() < 8) return;
  std::vector<uint8_t> request = current_;
  current_.clear();
  // Called before the queue is checked, so a reply queued here answers this same request.
  if (onRequest) onRequest(request);
  if (replies_.empty()) return;
  std::vector<uint8_t> reply = replies_.front();
  replies_.pop_front();
  int delay = replyDelays_.front();
  replyDelays_.pop_front();
  const int64_t at = clock_.nowMs() + delay;
  for (size_t i = 0; i < reply.size(); ++i) {
    bool last = i + 1 == reply.size();
    // Sent at 1000 with a delay of 10 and a late last byte of 30, the bytes fall due at 1010 and
    // the last at 1040.
    pending_.push_back({last ? at + lateLastByteMs_ : at, reply[i]});
  }
  // Applies to one reply; a request that found no reply returned earlier and left it set.
  lateLastByteMs_ = 0;
}

void ScriptedPort::queueReply(std::vector<uint8_t> bytes, int delayMs) {
  replies_.push_back(std::move(bytes));
  replyDelays_.push_back(delayMs);
}

std::vector<std::vector<uint8_t>> ScriptedPort::requests() const {
  std::vector<std::vector<uint8_t>> out;
  for (size_t i = 0; i + 8 <= written_.size(); i += 8)
    out.emplace_back(written_.begin() + i, written_.begin() + i + 8);
  return out;
}

std::vector<uint8_t> withCrc(std::vector<uint8_t> bytes) {
  uint16_t crc = crc16(bytes.data(), bytes.size());
  // Modbus RTU sends the low CRC byte first.
  bytes.push_back(static_cast<uint8_t>(crc & 0xFF));
  bytes.push_back(static_cast<uint8_t>(crc >> 8));
  return bytes;
}

}  // namespace kestrune::test
