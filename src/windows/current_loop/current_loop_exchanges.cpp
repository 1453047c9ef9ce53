/*
 * Builds register exchanges with their waits set, and adds up what a run of them should cost. The
 * builders start from a plain read or write and override the wait before the reply and the one
 * after success. The estimates price exchanges from these same builders, so changing a wait here
 * moves the estimates too.
 */
#include "windows/current_loop/current_loop_exchanges.h"

#include "link/nominal_exchange.h"
#include "settings/fault_history.h"
#include "windows/current_loop/current_loop_inputs.h"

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
  // Clears any wait the exchange came with, so one from gainWrite() would lose its pause after
  // success.
  e.afterSuccess = std::nullopt;
  return e;
}

int nominalTestMs(int baudFactor) {
  // The fault history is read as the Error Log reads it: the reply time before its reply,
  // nothing after it.
  const Exchange exchanges[] = {
      gainWrite(reg::kCurrentKp, 0),
      gainWrite(reg::kCurrentKi, 0),
      testCurrentWrite(0),
      unpaced(Exchange::write(reg::kCurrentStepTest, 1), kLongWrite),
      unpaced(Exchange::read(stepBlockStart(0), kStepBlockWords), kLongWrite),
      unpaced(Exchange::read(stepBlockStart(1), kStepBlockWords), kLongWrite),
      unpaced(Exchange::read(stepBlockStart(2), kStepBlockWords), kLongWrite),
      unpaced(Exchange::read(stepBlockStart(3), kStepBlockWords), kLongWrite),
      unpaced(Exchange::read(kFaultHistoryRegister, kFaultHistoryEntries), Wait::replyTime()),
  };
  int total = 0;
  for (const Exchange& e : exchanges) total += nominalExchangeMs(e, baudFactor);
  return total;
}

int nominalGainWriteMs(int baudFactor) {
  // Kp stands for either gain, since gainWrite() sets the same waits whatever the register.
  return nominalExchangeMs(gainWrite(reg::kCurrentKp, 0), baudFactor);
}

}  // namespace kestrune::current_loop
