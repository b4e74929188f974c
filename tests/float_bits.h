#pragma once

#include <cstdint>
#include <cstring>

namespace ringsweep::testing {

// The stored bits of a single-precision value (not every C++ library this is
// built with has std::bit_cast yet).
inline std::uint32_t float_bits(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

}  // namespace ringsweep::testing
