/*
 * Adds up the planned waits and byte times of one exchange, using the link's integer arithmetic.
 */
#include "link/nominal_exchange.h"

#include <algorithm>

namespace kestrune {

namespace {

constexpr int kRequestBytes = 8;

int replyLength(const Exchange& e) {
  return e.function == reg::kFunctionRead ? 2 * static_cast<int>(e.countOrValue) + 5 : 8;
}

int waitFor(const std::optional<Wait>& wait, int length, int factor) {
  // An absent wait adds nothing, not even a constant.
  return wait ? length * wait->lengthFactor / factor + wait->constantMs : 0;
}

}  // namespace

// Reading one register at factor 9 expects 7 bytes: 8 + (70 / 9 + 50) + (7 / 9 + 50) + (70 / 9 +
// 50) = 172 ms.
int nominalExchangeMs(const Exchange& e, int baudFactor) {
  // A baud rate below 1000 gives factor 0, which would divide by zero.
  const int factor = std::max(1, baudFactor);
  const int length = replyLength(e);
  return kRequestBytes + e.extraBeforeEachAttemptMs + waitFor(e.beforeReceive, length, factor) +
         e.extraBeforeReceiveMs + length / factor + 50 + e.afterReceiveMs +
         waitFor(e.afterSuccess, length, factor);
}

}  // namespace kestrune
