// Fuzz target: the number reader every window and file uses, and the writers beside it. Any
// text reads without overflow; a whole-number text agrees with its leading number; the texts the
// tool writes for a single read back to that single.
#include <QString>
#include <cmath>
#include <cstdint>

#include "common/numeric_text.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kestrune;
  if (size < 1) return 0;
  // The first byte: the decimal separator, the text's encoding and the display decimals.
  const QChar separator = (data[0] & 1) ? QChar(',') : QChar('.');
  const char* text = reinterpret_cast<const char*>(data + 1);
  const auto length = static_cast<qsizetype>(size - 1);
  const QString s =
      (data[0] & 2) ? QString::fromUtf8(text, length) : QString::fromLatin1(text, length);
  const int decimals = (data[0] >> 2) % 7;

  const double leading = leadingNumber(s, separator);
  FUZZ_CHECK(!std::isnan(leading));
  if (const auto whole = parseNumber(s, separator)) {
    FUZZ_CHECK(std::isfinite(*whole));
    FUZZ_CHECK(*whole == leading);
  }

  const float single = static_cast<float>(leading);
  if (!std::isfinite(single)) return 0;
  for (const QString& written :
       {formatGeneral(single, separator, 9), formatShortest(single, separator)}) {
    const auto back = parseNumber(written, separator);
    FUZZ_CHECK(back);
    FUZZ_CHECK(static_cast<float>(*back) == single);
  }
  const auto seven = parseNumber(formatGeneral(single, separator), separator);
  FUZZ_CHECK(seven);
  const auto fixed = parseNumber(formatFixed(leading, decimals, separator), separator);
  FUZZ_CHECK(fixed);
  // Rounded to the pattern's decimals: within half a unit of the last place (and the text's own
  // shortest digits of the value).
  FUZZ_CHECK(std::fabs(*fixed - leading) <=
             0.5 * std::pow(10.0, -decimals) * (1 + 1e-9) + std::fabs(leading) * 1e-7);
  return 0;
}
