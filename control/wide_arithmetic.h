#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

#include "control/float_rounding.h"

// Expressions are worked out in a format with at least a 64-bit significand
// and rounded to single precision only where a result is stored; that is what
// makes every point and radius come out to the bit. The whole-run test proves
// it for the build at hand against the record written on the x87.
//
// long double is that format where it is wide enough: the x87 extended format
// (x86-64, i686), IEEE quad (aarch64, riscv64, s390x, mips64el, wasm) or a
// pair of doubles (ppc64el). Where it is not (32-bit ARM, where it is double)
// or where the build asks for it (RINGSWEEP_PORTABLE_WIDE), the wide format is
// a double-double of IEEE doubles alone, with its own sine and cosine.
#if defined(RINGSWEEP_PORTABLE_WIDE) || LDBL_MANT_DIG < 64
#define RINGSWEEP_WIDE_IS_DOUBLE_DOUBLE 1
#include "control/double_double.h"
#endif

namespace ringsweep {

#ifdef RINGSWEEP_WIDE_IS_DOUBLE_DOUBLE

using Wide = DoubleDouble;

inline float stored(Wide value) {
  return rounded_to_float(value);
}

inline Wide sine(Wide angle) {
  return sin(angle);
}
inline Wide cosine(Wide angle) {
  return cos(angle);
}

#else

using Wide = long double;

static_assert(std::numeric_limits<long double>::digits >= 64);

// Rounds a wide result to the single-precision value that is stored. A long
// double that is a pair of doubles (ppc64el) is rounded through its high half
// made odd, as a double-double is, so the rounding happens once.
inline float stored(Wide value) {
  if constexpr (std::numeric_limits<long double>::digits == 2 * DBL_MANT_DIG) {
    const double hi = static_cast<double>(value);
    return rounded_to_float(hi, static_cast<double>(value - hi));
  }
  return static_cast<float>(value);
}

inline Wide sine(Wide angle) {
  return std::sin(angle);
}
inline Wide cosine(Wide angle) {
  return std::cos(angle);
}

#endif

// Page numbers and colours go to the display as 16-bit integers, rounded to
// nearest with ties to even.
inline std::int16_t to_int16(float value) {
  return static_cast<std::int16_t>(std::nearbyint(value));
}

}  // namespace ringsweep
