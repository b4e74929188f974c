#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

namespace ringsweep {

// hi + lo, a double and a correction of at most half its ulp, rounded once,
// to nearest with ties to even, to single precision. hi alone is already
// rounded to double, and rounding that to float again could land exactly on a
// halfway point the whole value is not on. So hi is first rounded to odd:
// where lo is not zero and hi's last bit is clear, hi steps one ulp towards
// lo. An odd double then stands for every value between its neighbours, and
// with 53 bits against a float's 24 (two more are enough) the rounding to
// float comes out as that of hi + lo.
inline float rounded_to_float(double hi, double lo) {
  std::uint64_t pattern;  // no std::bit_cast in the web build's library
  std::memcpy(&pattern, &hi, sizeof pattern);
  if (lo != 0 && (pattern & 1) == 0) {
    hi = std::nextafter(hi, lo > 0 ? INFINITY : -INFINITY);
  }
  return static_cast<float>(hi);
}

}  // namespace ringsweep
