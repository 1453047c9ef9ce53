// data/default.ini: its format, and that the drive's factory state is exactly that file.
#include "sim/factory_settings.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>

#include "common/numeric_text.h"
#include "sim/sim_drive.h"

namespace kestrune::sim {
namespace {

// The keys in file order, one per line. Entries 22 to 28 all carry an asterisk, so only their
// position tells them apart, and the order here must match the file.
const char* const kKeys[kFactoryEntries] = {
    "0",  "1",  "1F", "20", "D",  "6",  "7",  "8",  "21", "E",  "F",          "12",          "2E",
    "2F", "30", "2A", "2B", "2C", "2D", "31", "13", "22", "*",  "*",          "*",           "*",
    "*",  "*",  "*",  "FC", "F7", "F8", "F9", "FA", "FB", "33", "34",         "35",          "36",
    "EE", "EF", "F0", "F1", "37", "38", "29", "28", "27", "3A", "MaxCurrent", "RatedCurrent"};

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. If the open fails,
// the test goes on with empty bytes.
QByteArray shippedFile() {
  QFile f(KESTRUNE_DEFAULT_INI);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly));
  return f.readAll();
}

TEST(FactorySettings, FileIsInTheConfigurationFormat) {
  const QByteArray bytes = shippedFile();
  ASSERT_TRUE(bytes.endsWith("\r\n"));
  // Dropping the final line end avoids an empty last element after the split. It also takes the
  // last line's carriage return, which is why the check below excepts that line.
  const QList<QByteArray> lines = bytes.chopped(2).split('\n');
  ASSERT_EQ(lines.size(), kFactoryEntries);
  for (int n = 0; n < kFactoryEntries; ++n) {
    SCOPED_TRACE(n);
    ASSERT_TRUE(lines[n].endsWith('\r') || n == kFactoryEntries - 1);
    const QString line = QString::fromLatin1(lines[n]).remove('\r');
    const int amp = line.indexOf('&');
    ASSERT_GT(amp, 0);
    EXPECT_EQ(line.left(amp), kKeys[n]);
    // The value is written the way the tool writes one: general form, a blank either side.
    const QString value = line.mid(amp + 1);
    auto number = parseNumber(value);
    ASSERT_TRUE(number.has_value());
    // Parsing and formatting again must give the same text, so 800 has to stand as a blank, 800
    // and a blank.
    EXPECT_EQ(value, " " + formatGeneral(static_cast<float>(*number)) + " ");
  }
}

TEST(FactorySettings, CompiledInTextIsTheFile) {
  const QByteArray bytes = shippedFile();
  EXPECT_EQ(std::string_view(bytes.constData(), bytes.size()), factoryFileText());
}

// The running and the stored registers must both hold the scaled value, rounded half to even.
// Entries with a negative address have no register of their own and are skipped.
TEST(FactorySettings, DriveStartsWithTheFileValuesTimesTheirScale) {
  const QList<QByteArray> lines = shippedFile().split('\n');
  SimDrive drive;
  for (int n = 0; n < kFactoryEntries; ++n) {
    const EntryRegister& e = entryRegisters()[n];
    if (e.address < 0) continue;
    const float value =
        static_cast<float>(*parseNumber(QString::fromLatin1(lines[n]).section('&', 1).trimmed()));
    const auto word = static_cast<uint16_t>(roundHalfEven(value * e.scale));
    EXPECT_EQ(drive.reg(e.address), word) << "entry " << n;
    EXPECT_EQ(drive.storedReg(e.address), word) << "entry " << n;
  }
  // Entries 23..28 are fields of the flags word in entry 22.
  const int flags = drive.reg(255);
  // A value that does not parse becomes -1, which matches none of the fields compared below.
  auto entry = [&](int n) {
    return parseNumber(QString::fromLatin1(lines[n]).section('&', 1).trimmed()).value_or(-1);
  };
  // Two bits hold the mode, and their order is swapped against the entry: 0x10 reads as 2, 0x20 as
  // 1, and neither or both as 0.
  const int mode = flags & 0x30;
  EXPECT_EQ(entry(23), mode == 0x10 ? 2 : mode == 0x20 ? 1 : 0);
  EXPECT_EQ(entry(24), (flags & 0x40) ? 1 : 0);
  EXPECT_EQ(entry(25), (flags & 0x80) ? 1 : 0);
  EXPECT_EQ(entry(26), (flags & 0x08) ? 1 : 0);
  EXPECT_EQ(entry(27), (flags & 0x100) ? 1 : 0);
  EXPECT_EQ(entry(28), (flags & 0x04) ? 1 : 0);
  EXPECT_EQ(entry(40), 0);
}

TEST(FactorySettings, MalformedTextIsRefused) {
  std::string text(factoryFileText());
  EXPECT_TRUE(registersFromConfigText(text).has_value());
  // Cutting at the last key leaves the text one entry short.
  EXPECT_FALSE(registersFromConfigText(text.substr(0, text.rfind("Rated"))).has_value());
  std::string noAmp = text;
  noAmp[noAmp.find('&')] = ' ';
  EXPECT_FALSE(registersFromConfigText(noAmp).has_value());
  std::string negative = text;
  // The replacement has the same length, so the value turns negative without moving the rest of
  // the text.
  negative.replace(negative.find("& 800 "), 6, "& -800");
  EXPECT_FALSE(registersFromConfigText(negative).has_value());
}

}  // namespace
}  // namespace kestrune::sim
