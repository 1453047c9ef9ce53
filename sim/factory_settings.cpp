/*
 * Turns the compiled-in configuration text into the register words the simulated drive starts
 * from. The text is cut into lines, the number after each line's '&' is scaled to a word, and the
 * line's position in the table decides which register takes it. One bad line rejects the whole
 * text. The factory registers are worked out on the first call and kept for later ones.
 */
#include "sim/factory_settings.h"

#include <charconv>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "sim/default_ini_data.h"

namespace kestrune::sim {

const std::array<EntryRegister, kFactoryEntries>& entryRegisters() {
  static const std::array<EntryRegister, kFactoryEntries> table{{
      {0, 1},     {1, 1},      {31, 1},       {32, 1}, {13, 1}, {6, 1},   {7, 1},     {8, 1},
      {33, 1},    {14, 1},     {15, 1},       {18, 1}, {46, 1}, {47, 1},  {48, 1},    {42, 1},
      {43, 1},    {44, 1},     {45, 1},       {49, 1}, {19, 1}, {34, 1},  {255, 1},   {-1, 1},
      {-1, 1},    {-1, 1},     {-1, 1},       {-1, 1}, {-1, 1}, {252, 1}, {247, 100}, {248, 100},
      {249, 100}, {250, 1000}, {251, 100000}, {51, 1}, {52, 1}, {53, 1},  {54, 1},    {238, 1},
      {239, 1},   {240, 1},    {241, 1},      {55, 1}, {56, 1}, {41, 1},  {40, 10},   {39, 1},
      {58, 1},    {245, 100},  {246, 100},
  }};
  return table;
}

std::string_view factoryFileText() {
  return std::string_view(reinterpret_cast<const char*>(kDefaultIniBytes), sizeof kDefaultIniBytes);
}

namespace {

// A closing line end adds no empty line: "a\r\nb\r\n" and "a\r\nb" both give two. An empty line in
// between does count. The views point into `text`, which must outlive them.
std::vector<std::string_view> crlfLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// The value of a line: a plain decimal number between blanks, as the tool writes them.
std::optional<double> lineValue(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::nullopt;
  const size_t last = text.find_last_not_of(' ');
  const char* begin = text.data() + first;
  const char* end = text.data() + last + 1;
  double value = 0;
  const auto [ptr, ec] = std::from_chars(begin, end, value, std::chars_format::general);
  // The number must fill the whole text, so "3 A" is refused. from_chars also reads "inf" and
  // "nan", hence the last test.
  if (ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<uint16_t> lineWord(std::string_view line, float scale) {
  const size_t amp = line.find('&');
  if (amp == std::string_view::npos) return std::nullopt;
  auto number = lineValue(line.substr(amp + 1));
  if (!number) return std::nullopt;
  // The same single-precision product as a download to the drive, rounded to the nearest
  // word with ties to even (the default rounding mode).
  const float product = static_cast<float>(*number) * scale;
  const double w = std::nearbyint(static_cast<double>(product));
  // With a scale of 100, 4.2 becomes 420, while 700 would be 70000 and is refused instead of
  // wrapping round.
  if (!(w >= 0 && w <= 65535)) return std::nullopt;
  return static_cast<uint16_t>(w);
}

}  // namespace

std::optional<std::array<uint16_t, 256>> registersFromConfigText(std::string_view text) {
  const auto lines = crlfLines(text);
  if (lines.size() != kFactoryEntries) return std::nullopt;
  std::array<uint16_t, 256> regs{};
  for (int n = 0; n < kFactoryEntries; ++n) {
    const EntryRegister& e = entryRegisters()[n];
    auto w = lineWord(lines[n], e.scale);
    if (!w) return std::nullopt;
    // Lines without a register must still be well formed. Registers that no line names stay 0.
    if (e.address >= 0) regs[e.address] = *w;
  }
  return regs;
}

const std::array<uint16_t, 256>& factoryRegisters() {
  static const std::array<uint16_t, 256> regs = [] {
    auto r = registersFromConfigText(factoryFileText());
    if (!r) throw std::logic_error("data/default.ini compiled into the simulator is malformed");
    return *r;
  }();
  return regs;
}

}  // namespace kestrune::sim
