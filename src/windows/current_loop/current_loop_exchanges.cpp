#include "windows/current_loop/current_loop_exchanges.h"

namespace kestrune::current_loop {

Exchange openingRead(uint16_t reg) {
  Exchange e = Exchange::read(reg);
  e.beforeReceive = kOpeningRead;
  e.afterSuccess = kOpeningRead;
  return e;
}

Exchange gainWrite(uint16_t reg, float value) {
  Exchange e = Exchange::write(reg, value);
  e.beforeReceive = kLongWrite;
  e.afterSuccess = kLongWrite;
  return e;
}

Exchange testCurrentWrite(float word) {
  Exchange e = Exchange::write(reg::kTestCurrent, word);
  e.beforeReceive = kShortWrite;
  e.afterSuccess = kLongWrite;
  return e;
}

Exchange unpaced(Exchange e, Wait before) {
  e.beforeReceive = before;
  e.afterSuccess = std::nullopt;
  return e;
}

}  // namespace kestrune::current_loop
