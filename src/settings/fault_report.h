#pragma once
// The fault history in words: the names of an entry's faults, the ten entries as text and as
// CSV for the engineer to keep before erasing, and which faults a test run added to it.

#include <QString>
#include <cstdint>
#include <optional>

#include "settings/fault_history.h"

namespace kestrune {

// "Over Current, EEprom  Error": the names of the faults set in `entry`, bit 0 first, as the
// Error Log's rows name them; empty when none is set.
QString faultNames(uint16_t entry);

// One line per entry, the most recent first: "Entry 0: 0x0201  Over Current, EEprom  Error",
// "Entry 3: 0x0000  no fault".
QString faultHistoryText(const FaultHistory& history);

// A header line, then one line per entry: the entry, its word, one 0/1 column per fault kind
// and the names of its faults.
QString faultHistoryCsv(const FaultHistory& history);

// The faults the drive recorded between two reads of its history, or nullopt when it recorded
// none. The drive moves its entries down one place for each new fault, so the entries that
// were there before are found further down; whatever came in above them is new. A history
// that no longer holds the old entries at all (erased meanwhile, or rewritten) counts only
// its newest entry, if any fault is set in it.
std::optional<uint16_t> newFaults(const FaultHistory& before, const FaultHistory& after);

// "Drive tripped: Over Current" for the faults of a new entry.
QString tripText(uint16_t faults);

}  // namespace kestrune
