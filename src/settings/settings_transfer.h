#pragma once
// Moving the whole settings image between the drive and memory: the read of all settings, the
// download's write sequence and the store-to-EEPROM command. No window here; the commands of
// the main window show the waiting window and the messages around these.

#include <QChar>
#include <cstdint>
#include <functional>
#include <vector>

#include "link/drive_link.h"
#include "settings/settings_image.h"

namespace kestrune {

// Told after each step of a long sequence: `done` of `total` steps are over.
using StepProgress = std::function<void(int done, int total)>;

struct ReadAllResult {
  bool ok = true;
  int failedStep = 0;  // 1-based step of the read that gave up, 0 when none did
  uint16_t failedRegister = 0;
  LinkOutcome outcome;  // of the read that gave up
};

// Reads the 44 registers one by one, each with its own 12-attempt exchange, into the image;
// the flags word also into driveFlags. Stops at the first register that does not answer: the
// entries of earlier steps keep their new values, the rest their old ones.
ReadAllResult readAllSettings(DriveLink& link, SettingsImage& image, float& driveFlags,
                              QChar separator, const StepProgress& progress = {});

struct WriteSequenceResult {
  std::vector<uint16_t> failedRegisters;  // writes that gave up after their retries
  // The sequence stopped early at its last failed write because the drive is gone
  // (DriveLink::driveLost): the writes after it were not tried.
  bool driveLost = false;
  bool portClosed = false;  // of which: the port closed, the device went away
  int stoppedAtStep = 0;    // 1-based write at which a lost drive stopped the sequence
  int notTried = 0;         // writes after it
  bool ok() const { return failedRegisters.empty(); }
};

// The 44 writes of the download, each with its retries and a 50 ms pause before the next. A
// write that gives up does not stop the sequence, unless the drive is gone altogether (silent in
// every attempt, or its port closed): then it stops there, so the engineer is told at once
// instead of after every remaining write has used up its attempts. The caller decides what to
// report.
WriteSequenceResult runWriteSequence(DriveLink& link, const SettingsImage& image,
                                     const StepProgress& progress = {});

// Register 12 = 1: the drive stores its working settings permanently. Burning the EEPROM takes
// the drive a while, so each attempt waits a second before looking for the echo.
bool storeSettings(DriveLink& link);

// Pause between two writes of the sequence, so the drive can apply each setting.
inline constexpr int kWritePauseMs = 50;
inline constexpr int kStoreWaitMs = 1000;
inline constexpr int kStoreSettleMs = 500;

}  // namespace kestrune
