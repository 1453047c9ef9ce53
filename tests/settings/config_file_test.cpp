// Configuration file text: the writer's exact form, the reader's tolerance, and that a faulty
// file is refused whole.
#include "settings/config_file.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <string>

#include "common/numeric_text.h"
#include "settings/parameter_table.h"
#include "tests/support/file_size_limit.h"

namespace kestrune {
namespace {

// An image whose values exercise every form of the value text.
SettingsImage sampleImage() {
  SettingsImage image;
  for (int i = 0; i < kParameterCount; ++i) image[i] = float(i * 37 % 1000);
  image[22] = 326;
  image[23] = 2;
  image[30] = 1.5f;
  image[33] = 0.507f;
  image[34] = 0.00012f;
  image[40] = 0.000012f;  // needs the exponent form
  image[46] = 14.1f;
  image[49] = 14.14f;
  image[50] = 4.71f;
  return image;
}

QStringList lines(const QByteArray& text) {
  QStringList out = QString::fromLatin1(text).split("\r\n");
  EXPECT_EQ(out.takeLast(), "");  // the last line ends with CR LF too
  return out;
}

ConfigRead readText(const QByteArray& text, const SettingsImage& base = {}, QChar sep = '.') {
  QBuffer buffer;
  buffer.setData(text);
  buffer.open(QIODevice::ReadOnly);
  return readConfig(buffer, base, sep);
}

TEST(ConfigFile, WritesFiftyOneKeyedLinesEndedByCrLf) {
  const QStringList l = lines(formatConfig(sampleImage(), '.'));
  ASSERT_EQ(l.size(), 51);
  EXPECT_EQ(l[0], "0& 0 ");
  EXPECT_EQ(l[22], "*& 326 ");
  EXPECT_EQ(l[30], "F7& 1.5 ");
  EXPECT_EQ(l[34], "FB& 0.00012 ");
  EXPECT_EQ(l[40], "EF& 1.2E-05 ");
  EXPECT_EQ(l[49], "MaxCurrent& 14.14 ");
  EXPECT_EQ(l[50], "RatedCurrent& 4.71 ");
  EXPECT_EQ(lines(formatConfig(sampleImage(), ','))[30], "F7& 1,5 ");
  EXPECT_EQ(configValueText(-0.0f, '.'), " 0 ");
  EXPECT_EQ(configValueText(-3, '.'), "-3 ");
}

TEST(ConfigFile, ReadsBackWhatItWrote) {
  for (QChar sep : {QChar('.'), QChar(',')}) {
    const ConfigRead r = readText(formatConfig(sampleImage(), sep), {}, sep);
    ASSERT_TRUE(r.image) << sep.toLatin1();
    for (int i = 0; i < kParameterCount; ++i)
      EXPECT_EQ((*r.image)[i], sampleImage()[i]) << "entry " << i << " sep " << sep.toLatin1();
  }
}

double wordOf(const Parameter& p, float entry) {
  return roundHalfEven(scaledValue(p, entry));
}

// Every entry the download writes, at the values on either side of each rounding boundary of
// its register (word 0, 1, 65534, 65535 and the ties between them): what Save writes opens again
// to the same register word. 65535.496 once became " 65535.5 ", which opens as 65536.
TEST(ConfigFile, SavedValuesOpenAgainToTheSameRegisterWords) {
  SettingsImage tie;
  tie[0] = 65535.496f;
  const ConfigRead r = readText(formatConfig(tie, '.'));
  ASSERT_TRUE(r.image);
  EXPECT_EQ(wordOf(parameter(0), (*r.image)[0]), 65535);

  int checked = 0;
  for (int index : writeOrder()) {
    const Parameter& p = parameter(index);
    for (double boundary : {-0.5, 0.5, 1.5, 32767.5, 65534.5, 65535.5}) {
      float entry = static_cast<float>(boundary / p.scale);
      for (int k = 0; k < 16; ++k) entry = std::nextafter(entry, -HUGE_VALF);
      for (int k = 0; k < 32; ++k, entry = std::nextafter(entry, HUGE_VALF)) {
        if (!fitsRegister(p, entry)) continue;
        SettingsImage image = sampleImage();
        image[index] = entry;
        for (QChar sep : {QChar('.'), QChar(',')}) {
          const ConfigRead back = readText(formatConfig(image, sep), {}, sep);
          ASSERT_TRUE(back.image) << "entry " << index << " = " << entry;
          ASSERT_EQ(wordOf(p, (*back.image)[index]), wordOf(p, entry))
              << "entry " << index << " = " << std::setprecision(9) << entry << " written as "
              << configValueText(p, entry, sep).toStdString();
          ++checked;
        }
      }
    }
  }
  EXPECT_GT(checked, 44 * 6 * 32);  // most values near a boundary fit their register
}

// Values that seven digits already carry keep their seven-digit text.
TEST(ConfigFile, ExtraDigitsOnlyWhereSevenDoNotKeepTheWord) {
  EXPECT_EQ(configValueText(parameter(0), 65535.496f, '.'), " 65535.496 ");
  EXPECT_EQ(configValueText(parameter(0), 65534.5f, '.'), " 65534.5 ");
  EXPECT_EQ(configValueText(parameter(34), 0.00012f, '.'), " 0.00012 ");
  EXPECT_EQ(configValueText(parameter(30), 1.0f / 3.0f, '.'), " 0.3333333 ");
  EXPECT_EQ(configValueText(parameter(23), 123456.7f, '.'), " 123456.7 ");  // not written
}

TEST(ConfigFile, ReaderTakesEntriesByLineAndToleratesTheFileForms) {
  QStringList l = lines(formatConfig(sampleImage(), '.'));
  l[0] = "whatever&  12  ";  // the key plays no part
  l[30] = "F7&.5";           // missing leading zero, no blanks
  l[31] = "F8& 2.5E+01 ";    // exponent form
  l[32] = "F9&7&9";          // the second field counts
  l.append("extra& line that is not read");
  SettingsImage base;
  base[51] = 42;
  // Line ends as other editors save them: LF alone, CR alone (an old Mac's), CR doubled.
  for (const char* end : {"\n", "\r", "\r\r\n"}) {
    const QByteArray text = (l.join(end) + end).toLatin1();
    const ConfigRead r = readText(text, base);
    ASSERT_TRUE(r.image) << r.detail.toStdString();
    EXPECT_EQ((*r.image)[0], 12);
    EXPECT_EQ((*r.image)[30], 0.5f);
    EXPECT_EQ((*r.image)[31], 25);
    EXPECT_EQ((*r.image)[32], 7);
    EXPECT_EQ((*r.image)[50], sampleImage()[50]);  // the last line, not the extra one
    EXPECT_EQ((*r.image)[51], 42);                 // not part of any file
  }
}

// Qt switches the C library to the user's locale at start-up; a German engineer's files and
// readings must not lose their decimals to a C function that reads only its own separator.
class CommaLocale {
 public:
  CommaLocale() : saved_(std::setlocale(LC_NUMERIC, nullptr)) {
    if (tryLocales()) return;
    // The build makes a German locale of its own for machines that have none installed.
    const char* old = std::getenv("LOCPATH");
    const std::string oldPath = old ? old : "";
    setenv("LOCPATH", KESTRUNE_TEST_LOCALES, 1);
    const bool found = tryLocales();
    if (old)
      setenv("LOCPATH", oldPath.c_str(), 1);
    else
      unsetenv("LOCPATH");
    if (found) return;
    std::setlocale(LC_NUMERIC, saved_.c_str());
    saved_.clear();
  }
  ~CommaLocale() {
    if (!saved_.empty()) std::setlocale(LC_NUMERIC, saved_.c_str());
  }
  bool active() const { return !saved_.empty(); }

 private:
  static bool tryLocales() {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"})
      if (std::setlocale(LC_NUMERIC, name) && *std::localeconv()->decimal_point == ',') return true;
    return false;
  }
  std::string saved_;
};

TEST(ConfigFile, FilesAndReadingsKeepTheirDecimalsUnderACommaLocale) {
  CommaLocale locale;
  if (!locale.active()) GTEST_SKIP() << "no comma-decimal locale installed";
  for (QChar sep : {QChar('.'), QChar(',')}) {
    const ConfigRead r = readText(formatConfig(sampleImage(), sep), {}, sep);
    ASSERT_TRUE(r.image) << sep.toLatin1();
    EXPECT_EQ((*r.image)[30], 1.5f) << sep.toLatin1();
    EXPECT_EQ((*r.image)[40], 0.000012f) << sep.toLatin1();
    EXPECT_EQ(lines(formatConfig(sampleImage(), sep))[30], QString("F7& 1") + sep + "5 ");
    EXPECT_EQ(entryFromWord(parameter(30), 29, 0, sep), 0.29f) << sep.toLatin1();
  }
}

TEST(ConfigFile, FaultyFilesAreRefusedWhole) {
  struct Case {
    const char* what;
    int line;
    const char* replacement;  // nullptr: the file ends before this line
    ConfigFault fault;
  } cases[] = {
      {"50 lines", 50, nullptr, ConfigFault::TooFewLines},
      {"empty file", 0, nullptr, ConfigFault::TooFewLines},
      {"no ampersand", 7, "8 20", ConfigFault::NoSeparator},
      {"empty line", 12, "", ConfigFault::NoSeparator},
      {"not a number", 3, "20& forty ", ConfigFault::NotANumber},
      {"number and text", 3, "20& 40x ", ConfigFault::NotANumber},
      {"too big for a single", 3, "20& 1E+39 ", ConfigFault::NotANumber},
      {"exponent beyond any number", 5, "6& 1e99999999999999999999 ", ConfigFault::NotANumber},
      {"digits beyond a single", 5, "6& 1000000000000000000000000000000000000000 ",
       ConfigFault::NotANumber},
      {"inertia too big for its register", 34, "FB& 0.9 ", ConfigFault::DoesNotFit},
      {"negative gain", 0, "0&-1 ", ConfigFault::DoesNotFit},
      {"flags word too big", 22, "*& 70000 ", ConfigFault::DoesNotFit},
  };
  for (const Case& c : cases) {
    QStringList l = lines(formatConfig(sampleImage(), '.'));
    if (c.replacement)
      l[c.line] = c.replacement;
    else
      l = l.mid(0, c.line);
    QByteArray text = l.join("\r\n").toLatin1();
    if (!l.isEmpty()) text += "\r\n";
    const ConfigRead r = readText(text);
    EXPECT_FALSE(r.image) << c.what;
    EXPECT_EQ(r.fault, c.fault) << c.what;
    EXPECT_EQ(r.line, c.line) << c.what;
  }
}

// A configuration file is 51 short lines: a huge file or a huge line is refused before it is
// read whole, so a stray multi-megabyte file cannot stall the tool or take its memory.
TEST(ConfigFile, HugeFilesAndLinesAreRefused) {
  const QByteArray good = formatConfig(sampleImage(), '.');
  QByteArray tooLarge = good;
  while (tooLarge.size() <= kMaxConfigFileBytes) tooLarge += "padding&0\r\n";
  QByteArray longLine = good;
  longLine.replace("\n6& 185 ", "\n6&" + QByteArray(100000, ' ') + "185 ");
  QByteArray justShort = good;  // the longest line that is still read
  justShort.replace("\n6& 185 ", "\n6&" + QByteArray(kMaxConfigLineChars - 6, ' ') + "185 ");
  QByteArray justLong = good;
  justLong.replace("\n6& 185 ", "\n6&" + QByteArray(kMaxConfigLineChars - 5, ' ') + "185 ");

  EXPECT_TRUE(readText(good).image);
  EXPECT_TRUE(readText(justShort).image);
  const ConfigRead large = readText(tooLarge);
  EXPECT_FALSE(large.image);
  EXPECT_EQ(large.fault, ConfigFault::TooLarge);
  for (const QByteArray& text : {longLine, justLong}) {
    const ConfigRead r = readText(text);
    EXPECT_FALSE(r.image);
    EXPECT_EQ(r.fault, ConfigFault::LineTooLong);
    EXPECT_EQ(r.line, 5);
  }
}

// A device without a size (a pipe, a device file) that delivers one endless line: the reader
// stops after the longest line it accepts instead of gathering the whole line first.
class EndlessLine final : public QIODevice {
 public:
  EndlessLine() { open(QIODevice::ReadOnly); }
  bool isSequential() const override { return true; }
  qint64 bytesAvailable() const override { return 1024 + QIODevice::bytesAvailable(); }
  qint64 delivered = 0;

 protected:
  qint64 readData(char* data, qint64 maxSize) override {
    std::fill(data, data + maxSize, ' ');
    delivered += maxSize;
    return maxSize;
  }
  qint64 writeData(const char*, qint64) override { return -1; }
};

TEST(ConfigFile, AnEndlessLineIsRefusedAfterTheLongestLineAllowed) {
  EndlessLine device;
  const ConfigRead r = readConfig(device, {}, '.');
  EXPECT_EQ(r.fault, ConfigFault::LineTooLong);
  EXPECT_EQ(r.line, 0);
  EXPECT_LT(device.delivered, 64 * 1024);  // QIODevice reads ahead in chunks of 16 kB
}

TEST(ConfigFile, ARefusedFileSaysWhichLineAndWhy) {
  QStringList l = lines(formatConfig(sampleImage(), '.'));
  const auto with = [&](int line, const QString& text) {
    QStringList copy = l;
    copy[line] = text;
    return readText((copy.join("\r\n") + "\r\n").toLatin1());
  };
  struct Case {
    ConfigRead read;
    const char* detail;
  } cases[] = {
      {readText(""), "The file is empty; a configuration file has 51 lines."},
      {readText((l.mid(0, 50).join("\r\n") + "\r\n").toLatin1()),
       "The file ends after line 50; a configuration file has 51 lines."},
      {with(7, "8 20"), "Line 8 has no \"&\" between the key and the value."},
      {with(3, "20& forty "), "Line 4: \"forty\" is not a number."},
      {with(5, "6& 1e99999999999999999999 "),
       "Line 6: \"1e99999999999999999999\" is too large for any setting."},
      {with(34, "FB& 0.9 "), "Line 35 (Motor Inertia): 0.9 does not fit the drive's register."},
      {with(6, "7&" + QString(300, ' ') + "1"), "Line 7 is longer than 256 characters."},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(c.read.image) << c.detail;
    EXPECT_EQ(c.read.detail.toStdString(), c.detail);
  }
  // Saved as "Unicode" by an editor: every other byte is zero, which no message can show.
  const QString text = QString::fromLatin1(formatConfig(sampleImage(), '.'));
  for (const char* bom : {"\xFF\xFE", ""}) {
    const QByteArray utf16 =
        QByteArray(bom) + QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    const ConfigRead r = readText(utf16);
    EXPECT_EQ(r.fault, ConfigFault::NotText);
    EXPECT_EQ(r.detail.toStdString(),
              "Line 1 holds a zero byte: the file is not plain text (it may be saved as "
              "UTF-16).");
  }
  QByteArray huge(kMaxConfigFileBytes + 1, ' ');
  EXPECT_EQ(readText(huge).detail.toStdString(),
            "The file is larger than 1 MB; a configuration file is 51 short lines.");
  const ConfigRead missing = loadConfigFile("/no/such/folder/drive.ovd", {}, '.');
  EXPECT_EQ(missing.detail.toStdString(),
            "/no/such/folder/drive.ovd cannot be opened: No such file or directory.");
}

TEST(ConfigFile, ViewsAndUnwrittenEntriesNeedNotFitARegister) {
  QStringList l = lines(formatConfig(sampleImage(), '.'));
  l[23] = "*& 123456 ";
  l[40] = "EF&-5 ";
  const ConfigRead r = readText((l.join("\r\n") + "\r\n").toLatin1());
  ASSERT_TRUE(r.image);
  EXPECT_EQ((*r.image)[23], 123456);
}

TEST(ConfigFile, SaveReplacesTheFileAndLoadReadsIt) {
  QTemporaryDir dir;
  const QString path = dir.filePath("drive.ovd");
  ASSERT_TRUE(saveConfigFile(path, sampleImage(), '.'));
  SettingsImage other = sampleImage();
  other[0] = 1234;
  ASSERT_TRUE(saveConfigFile(path, other, '.'));
  const ConfigRead r = loadConfigFile(path, {}, '.');
  ASSERT_TRUE(r.image);
  EXPECT_EQ((*r.image)[0], 1234);
  EXPECT_EQ(loadConfigFile(dir.filePath("missing.ovd"), {}, '.').fault, ConfigFault::CannotOpen);
  EXPECT_FALSE(saveConfigFile(dir.filePath("no/such/folder.ovd"), other, '.'));
}

// A disk that fills up while the file is written: the old file must survive whole.
TEST(ConfigFile, SaveThatFailsHalfWayKeepsTheOldFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath("drive.ovd");
  ASSERT_TRUE(saveConfigFile(path, sampleImage(), '.'));
  QFile old(path);
  ASSERT_TRUE(old.open(QIODevice::ReadOnly));
  const QByteArray before = old.readAll();
  old.close();

  SettingsImage other = sampleImage();
  other[0] = 1234;
  bool saved_ok = true;
  {
    test::FileSizeLimit disk(100);  // the file is about 600 bytes
    saved_ok = saveConfigFile(path, other, '.');
  }

  EXPECT_FALSE(saved_ok);
  ASSERT_TRUE(old.open(QIODevice::ReadOnly));
  EXPECT_EQ(old.readAll(), before);
  EXPECT_EQ(test::folderEntries(dir.path()), QStringList{"drive.ovd"});
}

}  // namespace
}  // namespace kestrune
