#pragma once
// Whether the drive tripped during a test: a tuning window reads the drive's fault history once
// as it opens and again after each test (the Current Loop's Test, each capture of a Position
// Mode run), and a new entry is a trip of that test.

#include <cstdint>
#include <optional>

#include "link/drive_link.h"
#include "settings/fault_history.h"

namespace kestrune {

class TripWatch {
 public:
  // The history as the window opens, to compare the first Test with. False when the drive did
  // not answer the read.
  bool start(DriveLink& link);

  struct Check {
    bool read = false;                  // the history was read
    std::optional<uint16_t> newFaults;  // the faults of the entries added since the last read
  };
  // After a Test: reads the history again. A read that fails keeps the history read before, so
  // a trip of this Test is still found after the next one. Without an earlier history (the
  // opening's read failed) nothing counts as new.
  Check afterTest(DriveLink& link);

  const std::optional<FaultHistory>& history() const { return last_; }

 private:
  std::optional<FaultHistory> last_;
};

}  // namespace kestrune
