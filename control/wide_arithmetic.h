#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace ringsweep {

// Expressions are worked out in a format with at least a 64-bit significand
// (the x87 extended format, or IEEE quad on aarch64 and in wasm) and rounded
// to single precision only where a result is stored; that is what makes every
// point and radius come out to the bit. The whole-run test proves it for the
// build at hand against the record written on the x87.
using Wide = long double;

static_assert(std::numeric_limits<long double>::digits >= 64,
              "long double on this target has fewer than 64 significand bits: the figures "
              "cannot be exact here");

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
