#pragma once
// How long an exchange takes when the drive answers its first attempt: what a sweep or a
// progress line estimates the time left from, before it has timed a run of its own.

#include "link/drive_link.h"

namespace kestrune {

// At `baudFactor` (the baud rate in thousands): the request's eight bytes a millisecond apart,
// the waits before every attempt and before the reply, the link's wait after the reply's bytes
// (L / B + 50 ms), the wait after every receive and the wait after success.
int nominalExchangeMs(const Exchange& exchange, int baudFactor);

}  // namespace kestrune
