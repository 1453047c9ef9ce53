#pragma once
// The drive's factory settings: data/default.ini, compiled in, and how each of its 51 lines
// maps to a configuration register.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrune::sim {

inline constexpr int kFactoryEntries = 51;

// Where an entry of the configuration lives in the drive: its register and the factor between
// the value in the file and the register word. The fields of the flags word have no register
// of their own (-1): entry 22 carries the whole word.
struct EntryRegister {
  int address;
  float scale;
};
const std::array<EntryRegister, kFactoryEntries>& entryRegisters();

// The text of data/default.ini as it was at build time.
std::string_view factoryFileText();

// Register words from a configuration file's text: 256 working registers, or nothing when the
// text is not 51 well-formed lines.
std::optional<std::array<uint16_t, 256>> registersFromConfigText(std::string_view text);

// The factory registers (from factoryFileText); never fails for the file that is shipped.
const std::array<uint16_t, 256>& factoryRegisters();

}  // namespace kestrune::sim
