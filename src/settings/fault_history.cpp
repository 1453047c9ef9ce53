#include "settings/fault_history.h"

namespace kestrune {

namespace {

constexpr FaultKind kKinds[kFaultKinds] = {
    {0, "Over Current"},   {1, "Over Voltage"},  {2, "Low Voltage"},     {3, "Phase Error"},
    {4, "Encoder Error"},  {5, "Limit  Error"},  {6, "Following Error"}, {7, "Brake   Error"},
    {8, "Sampling Error"}, {9, "EEprom  Error"},
};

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
