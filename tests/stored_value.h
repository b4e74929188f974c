#pragma once

// How the tables name a stored single-precision value: its bit pattern, which
// is compared, and its figure to four decimals, which a reader can follow.

#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>

namespace ringsweep::testing {

inline std::uint32_t bits(float value) {
  return std::bit_cast<std::uint32_t>(value);
}

inline std::string four_decimals(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", static_cast<double>(value));
  return text;
}

// A stored value as a failure shows it: "0x345D74F7 (0.0000)".
inline std::string shown(float value) {
  char text[48];
  std::snprintf(text, sizeof text, "0x%08X (%s)", bits(value), four_decimals(value).c_str());
  return text;
}

}  // namespace ringsweep::testing
