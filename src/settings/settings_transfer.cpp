/*
 * Moves settings over the link one register at a time. The read walks the read steps and lets
 * storeWord spread each word over the entries that share its register; the write sequence walks
 * the write order and sends scaled image values. The read ends at its first failed exchange, while
 * the write sequence collects failures and goes on unless the drive is lost.
 */
#include "settings/settings_transfer.h"

#include "link/registers.h"
#include "settings/parameter_table.h"

namespace kestrune {

namespace {

void storeWord(const ReadStep& step, uint16_t word, SettingsImage& image, float& driveFlags,
               QChar separator) {
  for (int index : step.entries) {
    const Parameter& p = parameter(index);
    if (p.conversion == Conversion::FlagsWord) driveFlags = static_cast<float>(word);
    // The entry's old value is passed in before it is overwritten, because the operating mode
    // falls back on it when both mode bits are set.
    image[index] = entryFromWord(p, word, image[index], separator);
  }
}

}  // namespace

ReadAllResult readAllSettings(DriveLink& link, SettingsImage& image, float& driveFlags,
                              QChar separator, const StepProgress& progress) {
  const auto& steps = readSteps();
  for (const ReadStep& step : steps) {
    int attempts = 0;
    const LinkOutcome read = link.exchange(Exchange::read(step.reg, 1), attempts);
    if (!read) return {false, step.step, step.reg, read};
    storeWord(step, link.replyWord(0).value_or(0), image, driveFlags, separator);
    if (progress) progress(step.step, static_cast<int>(steps.size()));
  }
  return {};
}

WriteSequenceResult runWriteSequence(DriveLink& link, const SettingsImage& image,
                                     const StepProgress& progress) {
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
        // With 44 writes and a loss at i = 9, stoppedAtStep is 10 and notTried is 34.
        result.notTried = static_cast<int>(order.size() - i - 1);
        return result;
      }
    }
    // A write that failed without losing the drive still counts as a step, so the progress can
    // reach its total.
    if (progress) progress(static_cast<int>(i) + 1, static_cast<int>(order.size()));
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
