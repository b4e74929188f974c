#pragma once

// How the tables name a stored single-precision value: its bit pattern, which
// is compared, and its figure to four decimals, which a reader can follow.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace ringsweep::testing {

// Copied out byte for byte: not every C++ library this is built with (the web
// build's among them) has std::bit_cast yet.
inline std::uint32_t bits(float value) {
  std::uint32_t pattern;
  std::memcpy(&pattern, &value, sizeof pattern);
  return pattern;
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
