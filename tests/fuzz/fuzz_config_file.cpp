// Fuzz target: the configuration-file reader. Whatever the bytes, the reader either refuses
// them with a reason or gives an image whose every written entry fits its register, and what
// Save writes from that image opens again to the same register words.
#include <QBuffer>
#include <QByteArray>
#include <cmath>
#include <cstdint>

#include "common/numeric_text.h"
#include "settings/config_file.h"
#include "settings/parameter_table.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

kestrune::ConfigRead readBytes(const QByteArray& bytes, QChar separator) {
  QByteArray copy = bytes;
  QBuffer buffer(&copy);
  buffer.open(QIODevice::ReadOnly);
  kestrune::SettingsImage base;
  base[51] = 7;  // no file line reaches it
  return kestrune::readConfig(buffer, base, separator);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kestrune;
  if (size < 1) return 0;
  // The first byte picks the user's decimal separator; the rest is the file.
  const QChar separator = (data[0] & 1) ? QChar(',') : QChar('.');
  const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
  const ConfigRead read = readBytes(bytes, separator);
  if (!read.image) {
    FUZZ_CHECK(read.fault != ConfigFault::None);
    FUZZ_CHECK(!read.detail.isEmpty());
    return 0;
  }
  const SettingsImage& image = *read.image;
  FUZZ_CHECK(read.fault == ConfigFault::None);
  FUZZ_CHECK(image[51] == 7);
  FUZZ_CHECK(!firstUnfitEntry(image));
  for (int i = 0; i < kParameterCount; ++i) FUZZ_CHECK(std::isfinite(image[i]));

  const ConfigRead again = readBytes(formatConfig(image, separator), separator);
  FUZZ_CHECK(again.image);
  for (int index : writeOrder()) {
    const Parameter& p = parameter(index);
    FUZZ_CHECK(roundHalfEven(scaledValue(p, (*again.image)[index])) ==
               roundHalfEven(scaledValue(p, image[index])));
  }
  return 0;
}
