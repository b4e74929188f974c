#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace ringsweep {

// Expressions are worked out in a format at least as wide as the x87 extended
// one and rounded to single precision only where a result is stored; that is
// what makes every point and radius come out to the bit.
using Wide = long double;

static_assert(std::numeric_limits<Wide>::digits >= 64,
              "long double must have at least the 64-bit significand of the extended format");

// Rounds a wide result to the single-precision value that is stored.
constexpr float stored(Wide value) {
  return static_cast<float>(value);
}

// Page numbers and colours go to the display as 16-bit integers, rounded to
// nearest with ties to even.
inline std::int16_t to_int16(float value) {
  return static_cast<std::int16_t>(std::nearbyint(value));
}

}  // namespace ringsweep
