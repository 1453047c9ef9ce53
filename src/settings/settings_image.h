#pragma once
// The drive's configuration as the tool holds it: 52 single-precision entries (0..50 used),
// each in its own unit, plus the whole flags word of register 0xFF.

#include <array>

namespace kestrune {

constexpr int kImageEntries = 52;
constexpr int kParameterCount = 51;  // entries 0..50

struct SettingsImage {
  std::array<float, kImageEntries> entries{};
  float& operator[](int i) { return entries.at(static_cast<size_t>(i)); }
  float operator[](int i) const { return entries.at(static_cast<size_t>(i)); }
};

}  // namespace kestrune
