/*
 * Keeps the last fault history that was read and compares the next reading with it to find new
 * faults.
 */
#include "settings/trip_watch.h"

#include "settings/fault_report.h"

namespace kestrune {

bool TripWatch::start(DriveLink& link) {
  // A failed read also clears a history left from an earlier start.
  last_ = readFaultHistory(link);
  return last_.has_value();
}

TripWatch::Check TripWatch::afterTest(DriveLink& link) {
  const std::optional<FaultHistory> now = readFaultHistory(link);
  if (!now) return {};
  Check check{true, std::nullopt};
  if (last_) check.newFaults = newFaults(*last_, *now);
  last_ = now;
  return check;
}

}  // namespace kestrune
