/*
 * Reads and erases the drive's fault history through DriveLink, passing both requests through one
 * helper so that they share the same attempt limit and add no wait after success.
 */
#include "settings/fault_history.h"

namespace kestrune {

namespace {

// faultKindName() uses the bit as the index into this array, so row n must describe bit n.
constexpr FaultKind kKinds[kFaultKinds] = {
    {0, "Over Current", "over_current"},       {1, "Over Voltage", "over_voltage"},
    {2, "Low Voltage", "low_voltage"},         {3, "Phase Error", "phase_error"},
    {4, "Encoder Error", "encoder_error"},     {5, "Limit  Error", "limit_error"},
    {6, "Following Error", "following_error"}, {7, "Brake   Error", "brake_error"},
    {8, "Sampling Error", "sampling_error"},   {9, "EEprom  Error", "eeprom_error"},
};

// Works on its own copy of the exchange and replaces its attempt limit and afterSuccess, whatever
// the caller's exchange held.
Exchange historyExchange(Exchange ex) {
  ex.maxAttempts = kFaultHistoryAttempts;
  ex.afterSuccess.reset();
  return ex;
}

}  // namespace

std::span<const FaultKind> faultKinds() {
  return kKinds;
}

const char* faultKindName(int bit) {
  return bit >= 0 && bit < kFaultKinds ? kKinds[bit].name : nullptr;
}

std::optional<FaultHistory> readFaultHistory(DriveLink& link) {
  if (!link.exchange(historyExchange(Exchange::read(kFaultHistoryRegister, kFaultHistoryEntries))))
    return std::nullopt;
  FaultHistory history{};
  for (int c = 0; c < kFaultHistoryEntries; ++c) {
    const auto word = link.replyWord(c);
    // One missing word discards the whole result, so a caller never gets a partly filled history.
    if (!word) return std::nullopt;
    history[static_cast<size_t>(c)] = *word;
  }
  return history;
}

bool eraseFaultHistory(DriveLink& link, FaultErase what) {
  return link.exchange(
      historyExchange(Exchange::write(kFaultHistoryRegister, static_cast<float>(what))));
}

}  // namespace kestrune
