#include "cli/watched_port.h"

namespace kestrune::cli {

bool WatchedPort::open(const QString& device, int baud, QString* error) {
  openError_.clear();
  filled_ = 0;
  QString reason;
  const bool ok = inner_.open(device, baud, &reason);
  if (!ok) openError_ = reason.isEmpty() ? QStringLiteral("cannot be opened") : reason;
  if (error) *error = reason;
  return ok;
}

void WatchedPort::writeByte(uint8_t byte) {
  inner_.writeByte(byte);
  // Every request is eight bytes, and the link discards both buffers before each one.
  frame_[filled_++] = byte;
  if (filled_ < 8) return;
  filled_ = 0;
  lastFunction_ = frame_[1];
  lastRegister_ = frame_[2] * 256 + frame_[3];
  if (observer_) observer_(lastFunction_, lastRegister_);
}

void WatchedPort::clear() {
  filled_ = 0;
  inner_.clear();
}

}  // namespace kestrune::cli
