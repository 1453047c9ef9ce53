#include "settings/settings_transfer.h"

#include "link/registers.h"
#include "settings/parameter_table.h"

namespace kestrune {

namespace {

void storeWord(const ReadStep& step, uint16_t word, SettingsImage& image, uint16_t& driveFlags,
               QChar separator) {
  for (int index : step.entries) {
    const Parameter& p = parameter(index);
    if (p.conversion == Conversion::FlagsWord) driveFlags = word;
    image[index] = entryFromWord(p, word, image[index], separator);
  }
}

}  // namespace

ReadAllResult readAllSettings(DriveLink& link, SettingsImage& image, uint16_t& driveFlags,
                              QChar separator) {
  for (const ReadStep& step : readSteps()) {
    int attempts = 0;
    if (!link.exchange(Exchange::read(step.reg, 1), attempts))
      return {false, step.step, step.reg, link.state().lastFault, !link.port().isOpen()};
    storeWord(step, link.replyWord(0).value_or(0), image, driveFlags, separator);
  }
  return {};
}

WriteSequenceResult runWriteSequence(DriveLink& link, const SettingsImage& image) {
  WriteSequenceResult result;
  const std::vector<int>& order = writeOrder();
  for (size_t i = 0; i < order.size(); ++i) {
    const Parameter& p = parameter(order[i]);
    if (!link.writeRegisterWithRetries(p.reg, scaledValue(p, image[p.index]))) {
      result.failedRegisters.push_back(p.reg);
      if (link.driveLost()) {
        result.driveLost = true;
        result.portClosed = !link.port().isOpen();
        result.stoppedAtStep = static_cast<int>(i) + 1;
        result.notTried = static_cast<int>(order.size() - i - 1);
        return result;
      }
    }
    if (i + 1 < order.size()) link.delay(kWritePauseMs);
  }
  return result;
}

bool storeSettings(DriveLink& link) {
  Exchange store = Exchange::write(reg::kStoreToEeprom, 1);
  store.extraBeforeReceiveMs = kStoreWaitMs;
  store.afterReceiveMs = kStoreSettleMs;
  int attempts = 0;
  return link.exchange(store, attempts);
}

}  // namespace kestrune
