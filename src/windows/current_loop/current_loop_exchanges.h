#pragma once
// The Current Loop window's exchanges with the drive and their waits, in the drive's terms
// (L × factor / B + constant, L the reply's length, B the baud rate in thousands).

#include <cstdint>

#include "link/drive_link.h"

namespace kestrune::current_loop {

inline constexpr Wait kOpeningRead{10, 30};
inline constexpr Wait kLongWrite = Wait::replyTime();
inline constexpr Wait kShortWrite = Wait::shortReplyTime();

// A read as the window opens: the opening wait before the reply and again after it.
Exchange openingRead(uint16_t reg);
// A gain write: the long wait before the reply and after it.
Exchange gainWrite(uint16_t reg, float value);
// The test current (register 4) is answered sooner, but the step write after it waits long.
Exchange testCurrentWrite(float word);
// The start of the step, the block reads and the closing write follow the next request
// directly: `before` the reply, nothing after it.
Exchange unpaced(Exchange exchange, Wait before);

// One Test so answered: the two gain writes, the test current, the start, the four blocks and
// the fault history read after them. A sweep's first estimate of the time it has left.
int nominalTestMs(int baudFactor);
// One gain write so answered: what putting a gain back costs.
int nominalGainWriteMs(int baudFactor);

}  // namespace kestrune::current_loop
