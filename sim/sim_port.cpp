/*
 * Stands in for the line and the drive at its far end: written bytes gather into request frames,
 * each complete frame goes to the drive model at once, and its reply is queued with a due time per
 * byte. Reading first moves the bytes now due into the input, so a caller sees them arrive only by
 * polling as the clock advances.
 */
#include "sim/sim_port.h"

namespace kestrune::sim {

bool SimPort::open(const QString& device, int baud, QString* error) {
  if (unplugged_) {
    if (error) *error = "No such device";
    return false;
  }
  if (missing_.contains(device) || baud <= 0) {
    if (error)
      *error = missing_.contains(device) ? "No such file or directory" : "Invalid baud rate";
    return false;
  }
  open_ = true;
  device_ = device;
  baud_ = baud;
  clear();
  return true;
}

void SimPort::close() {
  open_ = false;
  clear();
}

void SimPort::release() {
  const double now = static_cast<double>(clock_.nowMs());
  size_t ready = 0;
  // The scan stops at the first byte not yet due, so pending_ must stay in ascending time order.
  while (ready < pending_.size() && pending_[ready].atMs <= now)
    input_.push_back(pending_[ready++].byte);
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(ready));
}

int SimPort::bytesAvailable() {
  if (!open_) return 0;
  release();
  return static_cast<int>(input_.size());
}

std::vector<uint8_t> SimPort::readAll() {
  if (!open_) return {};
  release();
  std::vector<uint8_t> out;
  out.swap(input_);
  return out;
}

void SimPort::unplug(const QString& reason) {
  requestsBeforeLoss_ = -1;
  if (unplugged_) return;
  unplugged_ = true;
  if (!open_) return;
  close();
  // Called last, with the port already closed, so a handler that tries open() fails until
  // replug().
  if (onLost) onLost(reason);
}

void SimPort::replug() {
  unplugged_ = false;
  requestsBeforeLoss_ = -1;
}

void SimPort::writeByte(uint8_t byte) {
  if (!open_) return;
  // The byte that finds the count at zero is lost and does not enter written_.
  if (requestsBeforeLoss_ == 0) {
    unplug();
    return;
  }
  written_.push_back(byte);
  const int64_t now = clock_.nowMs();
  auto frame = sync_.feed(byte, now);
  if (!frame) return;
  if (requestsBeforeLoss_ > 0) --requestsBeforeLoss_;
  Reply reply = drive_.respond(*frame, now);
  // The drive answers after its processing time; each byte then takes its time on the line.
  // Bytes still pending from an earlier reply keep their place ahead of these.
  double at = now + kProcessingMs;
  if (!pending_.empty()) at = std::max(at, pending_.back().atMs);
  for (size_t i = 0; i < reply.bytes.size(); ++i) {
    // At 38400 baud a byte takes about 0.286 ms, so a request completed at 100 ms has its first
    // reply byte due at about 101.286 ms.
    at += byteTimeMs();
    const bool last = i + 1 == reply.bytes.size();
    pending_.push_back({last ? at + reply.lateLastByteMs : at, reply.bytes[i]});
  }
}

void SimPort::clear() {
  input_.clear();
  pending_.clear();
  sync_.reset();
}

}  // namespace kestrune::sim
