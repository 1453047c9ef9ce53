// The fault history in words, and which faults a test run added to it.
#include "settings/fault_report.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace kestrune {
namespace {

// Checks how fault words become names, text lines, CSV rows and a trip message, and how two
// histories are compared. One rule runs through the text forms: bits 0 to 9 give a name each,
// lowest bit first, and higher bits give none. So 0x0201, with bits 0 and 9 set, reads as the
// first and the last kind.
TEST(FaultReport, AnEntryIsNamedByItsFaultsInBitOrder) {
  EXPECT_EQ(faultNames(0x0201), "Over Current, EEprom  Error");
  EXPECT_EQ(faultNames(0x0040), "Following Error");
  EXPECT_EQ(faultNames(0), "");
  EXPECT_EQ(faultNames(0xFC00), "");  // bits 10..15 name nothing
}

// The word is printed as it stands even when it has no name, so 0xFC00 shows in the text although
// its line ends in "no fault".
TEST(FaultReport, TheTenEntriesAsTextAndCsv) {
  const FaultHistory history{0x0201, 0, 0, 0x0040, 0xFC00, 0, 0, 0, 0, 0x0001};
  const QStringList lines = faultHistoryText(history).split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 10);
  EXPECT_EQ(lines[0], "Entry 0: 0x0201  Over Current, EEprom  Error");
  EXPECT_EQ(lines[1], "Entry 1: 0x0000  no fault");
  EXPECT_EQ(lines[3], "Entry 3: 0x0040  Following Error");
  EXPECT_EQ(lines[4], "Entry 4: 0xFC00  no fault");

  const QStringList rows = faultHistoryCsv(history).split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(rows.size(), 11);
  EXPECT_EQ(rows[0],
            "Entry,Word,Over Current,Over Voltage,Low Voltage,Phase Error,Encoder Error,"
            "Limit  Error,Following Error,Brake   Error,Sampling Error,EEprom  Error,Faults");
  EXPECT_EQ(rows[1], "0,0x0201,1,0,0,0,0,0,0,0,0,1,Over Current; EEprom  Error");
  EXPECT_EQ(rows[4], "3,0x0040,0,0,0,0,0,0,1,0,0,0,Following Error");
  // Twelve commas make thirteen fields: entry, word, ten kinds and the names. The names are joined
  // by semicolons because a comma there would split the last field.
  for (const QString& row : rows) EXPECT_EQ(row.count(','), 12) << row.toStdString();
}

// New entries push the old ones down, so the old history is looked for further along. With 0x0040
// twice at the front, the old entries fit one place down and one entry is new. After an erase they
// fit nowhere, and whatever is there counts as new.
TEST(FaultReport, NewFaultsAreWhatCameInAboveTheOldEntries) {
  const FaultHistory before{0x0040, 0x0001, 0x0004, 0, 0, 0, 0, 0, 0, 0};
  const struct {
    const char* what;
    FaultHistory after;
    // Two new entries give their bits combined, 0x0040 | 0x0001 = 0x0041. Bits without a kind give
    // no value at all, not 0.
    std::optional<uint16_t> faults;
  } cases[] = {
      {"nothing new", before, std::nullopt},
      {"one over-current", {0x0001, 0x0040, 0x0001, 0x0004, 0, 0, 0, 0, 0, 0}, 0x0001},
      {"two new entries", {0x0040, 0x0001, 0x0040, 0x0001, 0x0004, 0, 0, 0, 0, 0}, 0x0041},
      {"the same fault as the newest old one",
       {0x0040, 0x0040, 0x0001, 0x0004, 0, 0, 0, 0, 0, 0},
       0x0040},
      {"erased meanwhile, then one trip", {0x0002, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0x0002},
      {"erased meanwhile, nothing since", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, std::nullopt},
      {"a new entry of bits no fault kind has",
       {0xFC00, 0x0040, 0x0001, 0x0004, 0, 0, 0, 0, 0, 0},
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(newFaults(before, c.after), c.faults);
  }
  EXPECT_EQ(tripText(0x0001), "Drive tripped: Over Current");
  EXPECT_EQ(tripText(0x0041), "Drive tripped: Over Current, Following Error");
}

}  // namespace
}  // namespace kestrune
