#pragma once

// A wide format built from IEEE doubles alone: a value is the unevaluated sum
// hi + lo of two doubles with |lo| at most half an ulp of hi, about 106
// significand bits. It stands in for long double where that has fewer than 64
// bits (32-bit ARM, for one), so only + - * / of doubles are used, each
// rounded to double: no fused multiply-add (the build has -ffp-contract=off)
// and no wider registers.

#include <cfloat>

#include "control/float_rounding.h"

static_assert(FLT_EVAL_METHOD == 0,
              "the double-double evaluation needs every double operation rounded to double");

namespace ringsweep {

class DoubleDouble {
 public:
  constexpr DoubleDouble() = default;
  // Implicit, as a float or an integer widens to long double.
  constexpr DoubleDouble(double value) : hi_(value) {}  // NOLINT(google-explicit-constructor)

  constexpr double hi() const { return hi_; }
  constexpr double lo() const { return lo_; }

  // s + e == a + b exactly, s the rounded sum.
  static constexpr DoubleDouble two_sum(double a, double b) {
    const double s = a + b;
    const double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
  }

  // p + e == a * b exactly, by splitting each factor into two 26-bit halves.
  static constexpr DoubleDouble two_product(double a, double b) {
    const double p = a * b;
    const auto [a_hi, a_lo] = split(a);
    const auto [b_hi, b_lo] = split(b);
    return {p, ((a_hi * b_hi - p) + a_hi * b_lo + a_lo * b_hi) + a_lo * b_lo};
  }

  friend constexpr DoubleDouble operator+(DoubleDouble a, DoubleDouble b) {
    const DoubleDouble s = two_sum(a.hi_, b.hi_);
    const DoubleDouble t = two_sum(a.lo_, b.lo_);
    const DoubleDouble u = fast_two_sum(s.hi_, s.lo_ + t.hi_);
    return fast_two_sum(u.hi_, u.lo_ + t.lo_);
  }

  friend constexpr DoubleDouble operator-(DoubleDouble a) { return {-a.hi_, -a.lo_}; }
  friend constexpr DoubleDouble operator-(DoubleDouble a, DoubleDouble b) { return a + -b; }

  friend constexpr DoubleDouble operator*(DoubleDouble a, DoubleDouble b) {
    const DoubleDouble p = two_product(a.hi_, b.hi_);
    return fast_two_sum(p.hi_, p.lo_ + (a.hi_ * b.lo_ + a.lo_ * b.hi_));
  }

  // Long division: a first quotient, then two corrections from the exact
  // remainders.
  friend constexpr DoubleDouble operator/(DoubleDouble a, DoubleDouble b) {
    const double q1 = a.hi_ / b.hi_;
    DoubleDouble r = a - b * DoubleDouble(q1);
    const double q2 = r.hi_ / b.hi_;
    r = r - b * DoubleDouble(q2);
    const double q3 = r.hi_ / b.hi_;
    return fast_two_sum(q1, q2) + DoubleDouble(q3);
  }

  friend constexpr bool operator==(DoubleDouble a, DoubleDouble b) = default;

 private:
  constexpr DoubleDouble(double hi, double lo) : hi_(hi), lo_(lo) {}

  // s + e == a + b exactly, given |a| >= |b| or a == 0.
  static constexpr DoubleDouble fast_two_sum(double a, double b) {
    const double s = a + b;
    return {s, b - (s - a)};
  }

  struct Halves {
    double hi, lo;
  };
  static constexpr Halves split(double a) {
    constexpr double splitter = 134217729.0;  // 2^27 + 1
    const double t = splitter * a;
    const double hi = t - (t - a);
    return {hi, a - hi};
  }

  double hi_ = 0;
  double lo_ = 0;
};

// The value rounded once, to nearest with ties to even, to single precision.
inline float rounded_to_float(DoubleDouble value) {
  return rounded_to_float(value.hi(), value.lo());
}

// Sine and cosine of a double-double, to about 2^-100 for the figures' angles
// (a few times 2 pi at most): the angle less the nearest multiple of pi / 2,
// then the Taylor series on the remaining quarter turn.
DoubleDouble sin(DoubleDouble angle);
DoubleDouble cos(DoubleDouble angle);

}  // namespace ringsweep
