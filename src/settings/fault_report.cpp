/*
 * Turns fault history words into text, CSV and a trip message, and compares two reads of the
 * history to find what was added. Both listings and the trip message take their fault names from
 * faultNames(), so they follow the order of faultKinds(). The comparison works only on the words
 * and returns a bit mask that tripText() can put into words.
 */
#include "settings/fault_report.h"

#include <QStringList>

namespace kestrune {

namespace {

// toUpper() also changes the prefix, so replace() puts it back: 0x02af becomes 0X02AF, then
// 0x02AF.
QString hexWord(uint16_t word) {
  return QStringLiteral("0x%1").arg(word, 4, 16, QLatin1Char('0')).toUpper().replace("0X", "0x");
}

// Whether `after` holds `before`'s first 10 - shift entries `shift` places further down.
bool movedDownBy(const FaultHistory& before, const FaultHistory& after, int shift) {
  for (int c = shift; c < kFaultHistoryEntries; ++c)
    if (after[static_cast<size_t>(c)] != before[static_cast<size_t>(c - shift)]) return false;
  return true;
}

}  // namespace

QString faultNames(uint16_t entry) {
  QStringList names;
  for (const FaultKind& kind : faultKinds())
    if (faultSet(entry, kind.bit)) names << QString::fromLatin1(kind.name);
  return names.join(QStringLiteral(", "));
}

QString faultHistoryText(const FaultHistory& history) {
  QString text;
  for (int c = 0; c < kFaultHistoryEntries; ++c) {
    const uint16_t entry = history[static_cast<size_t>(c)];
    const QString names = faultNames(entry);
    // An entry with only bits above 9 set, such as 0x0400, has no names and reads "no fault"
    // beside its non-zero word.
    text += QStringLiteral("Entry %1: %2  %3\n")
                .arg(c)
                .arg(hexWord(entry), names.isEmpty() ? QStringLiteral("no fault") : names);
  }
  return text;
}

QString faultHistoryCsv(const FaultHistory& history) {
  QStringList header{QStringLiteral("Entry"), QStringLiteral("Word")};
  for (const FaultKind& kind : faultKinds()) header << QString::fromLatin1(kind.name);
  header << QStringLiteral("Faults");
  QString csv = header.join(',') + '\n';
  for (int c = 0; c < kFaultHistoryEntries; ++c) {
    const uint16_t entry = history[static_cast<size_t>(c)];
    QStringList row{QString::number(c), hexWord(entry)};
    for (const FaultKind& kind : faultKinds())
      row << QString::number(faultSet(entry, kind.bit) ? 1 : 0);
    // The names are joined with "; " so that the column holds no comma.
    row << faultNames(entry).replace(QStringLiteral(", "), QStringLiteral("; "));
    csv += row.join(',') + '\n';
  }
  return csv;
}

std::optional<uint16_t> newFaults(const FaultHistory& before, const FaultHistory& after) {
  // Without this test, ten equal non-zero entries would match a shift of 1 and count as a new
  // fault.
  if (after == before) return std::nullopt;
  // The smallest shift that fits wins, so no more entries than necessary count as new. If entry 0
  // was 0x0001 with zeros below, and the history now starts 0x0002, 0x0001 with zeros below, shift
  // 1 fits and the result is 0x0002.
  for (int shift = 1; shift < kFaultHistoryEntries; ++shift) {
    if (!movedDownBy(before, after, shift)) continue;
    uint16_t faults = 0;
    for (int c = 0; c < shift; ++c) faults |= after[static_cast<size_t>(c)];
    faults &= kShownFaultBits;
    // A result that holds a value therefore has at least one shown bit set, which tripText() needs
    // to have a name to print.
    if (faults == 0) return std::nullopt;
    return faults;
  }
  const uint16_t newest = after[0] & kShownFaultBits;
  if (newest == 0) return std::nullopt;
  return newest;
}

QString tripText(uint16_t faults) {
  return QStringLiteral("Drive tripped: %1").arg(faultNames(faults));
}

}  // namespace kestrune
