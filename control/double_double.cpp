#include "control/double_double.h"

#include <array>
#include <cstddef>

namespace ringsweep {

namespace {

// pi / 2 to about 107 bits; the figures' angles are below 8, so the remainder
// after taking off a multiple of it is good to about 2^-104.
constexpr DoubleDouble half_pi =
    DoubleDouble(0x1.921fb54442d18p+0) + DoubleDouble(0x1.1a62633145c07p-54);

// 1 / n! for n = 0 to 29: the last terms the series on a quarter turn
// needs, at (pi / 4)^29 / 29!, about 10^-34.
constexpr std::size_t last_term = 29;
constexpr std::array<DoubleDouble, last_term + 1> inverse_factorials = [] {
  std::array<DoubleDouble, last_term + 1> terms{};
  terms[0] = 1;
  for (std::size_t n = 1; n <= last_term; ++n) {
    terms[n] = terms[n - 1] / DoubleDouble(static_cast<double>(n));
  }
  return terms;
}();

// sin x = x (1 - x^2/3! + x^4/5! - ...), cos x = 1 - x^2/2! + x^4/4! - ...,
// by Horner's rule in x^2 from the smallest term.
DoubleDouble series(DoubleDouble x_squared, std::size_t first) {
  DoubleDouble sum = 0;
  std::size_t n = first;
  while (n + 2 <= last_term) n += 2;
  for (; n >= first + 2; n -= 2) {
    sum = x_squared * (inverse_factorials[n] - sum);
  }
  return inverse_factorials[first] - sum;
}

struct Reduced {
  DoubleDouble rest;  // within a little over pi / 4 of zero
  int quarter;        // 0 to 3: how many quarter turns were taken off, modulo 4
};

Reduced reduced(DoubleDouble angle) {
  const double turns = std::nearbyint(angle.hi() / half_pi.hi());
  const DoubleDouble rest = angle - half_pi * DoubleDouble(turns);
  const int quarter = static_cast<int>(std::fmod(turns, 4.0));
  return {rest, quarter < 0 ? quarter + 4 : quarter};
}

DoubleDouble sine_near_zero(DoubleDouble x) {
  return x * series(x * x, 1);
}

DoubleDouble cosine_near_zero(DoubleDouble x) {
  return series(x * x, 0);
}

}  // namespace

DoubleDouble sin(DoubleDouble angle) {
  const auto [x, quarter] = reduced(angle);
  switch (quarter) {
    case 0:
      return sine_near_zero(x);
    case 1:
      return cosine_near_zero(x);
    case 2:
      return -sine_near_zero(x);
    default:
      return -cosine_near_zero(x);
  }
}

DoubleDouble cos(DoubleDouble angle) {
  const auto [x, quarter] = reduced(angle);
  switch (quarter) {
    case 0:
      return cosine_near_zero(x);
    case 1:
      return -sine_near_zero(x);
    case 2:
      return -cosine_near_zero(x);
    default:
      return sine_near_zero(x);
  }
}

}  // namespace ringsweep
