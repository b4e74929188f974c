// The double-double evaluation that stands in for a short long double: its
// sine, cosine and quotients to the bit in both halves' leading figures, and
// its single rounding to float at halfway points.

#include "control/double_double.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "tests/support/stored_value.h"

namespace ringsweep {
namespace {

// A value's two halves as compared: hi to the bit, lo to a float's 24 bits,
// which is about 2^-77 of the value, far finer than the 64 bits the figures
// need and coarse enough that the last bits of lo may differ.
struct Halves {
  double hi;
  float lo;
  bool operator==(const Halves&) const = default;
};

void PrintTo(const Halves& value, std::ostream* out) {
  *out << std::hexfloat << value.hi << " + " << value.lo;
}

Halves halves(DoubleDouble value) {
  return {value.hi(), static_cast<float>(value.lo())};
}

// Expected halves from the sine and cosine series summed in 90-digit decimal
// arithmetic, each half rounded to nearest.
struct Angle {
  double angle;
  Halves sine, cosine;
};

void PrintTo(const Angle& row, std::ostream* out) {
  *out << std::hexfloat << "angle " << row.angle;
}

class SineAndCosine : public ::testing::TestWithParam<Angle> {};

TEST_P(SineAndCosine, MatchTheSeriesInEveryQuarterTurn) {
  const Angle& row = GetParam();
  EXPECT_EQ(halves(sin(DoubleDouble(row.angle))), row.sine);
  EXPECT_EQ(halves(cos(DoubleDouble(row.angle))), row.cosine);
}

// The program's pi and three halves of it (the figures' widest angles near a
// zero of the sine and of the cosine), a turn less a hair, and angles in each
// quarter turn, negative too.
INSTANTIATE_TEST_SUITE_P(Table, SineAndCosine,
                         ::testing::Values(Angle{0x1p-1,
                                                 {0x1.eaee8744b05f0p-2, -0x1.789b44p-58f},
                                                 {0x1.c1528065b7d50p-1, -0x1.892112p-55f}},
                                           Angle{0x1p+0,
                                                 {0x1.aed548f090ceep-1, 0x1.06375p-59f},
                                                 {0x1.14a280fb5068cp-1, -0x1.b71edcp-55f}},
                                           Angle{0x1.921e9ep+1,
                                                 {0x1.174442d0a6daep-15, 0x1.addb76p-75f},
                                                 {-0x1.fffffffb3d689p-1, -0x1.41cbdep-58f}},
                                           Angle{0x1.2d96f68p+2,
                                                 {-0x1.fffffff54a2b4p-1, -0x1.5bd538p-55f},
                                                 {-0x1.a2e664375adcdp-15, -0x1.39cc9cp-70f}},
                                           Angle{0x1.921e4f765fd8bp+2,
                                                 {-0x1.65cde2f18c803p-14, -0x1.e5ea0cp-68f},
                                                 {0x1.ffffffe0be81fp-1, 0x1.97298cp-55f}},
                                           Angle{-0x1p+1,
                                                 {-0x1.d18f6ead1b446p-1, 0x1.02a3dcp-56f},
                                                 {-0x1.aa22657537205p-2, 0x1.6f3342p-56f}},
                                           Angle{0x1.ep+2,
                                                 {0x1.e041886fcae30p-1, -0x1.6a580ep-55f},
                                                 {0x1.62f45e66f5c2fp-2, -0x1.f77312p-57f}}));

TEST(DoubleDoubleQuotient, CarriesTheRemainderIntoTheLowHalf) {
  EXPECT_EQ(halves(DoubleDouble(1) / DoubleDouble(3)),
            (Halves{0x1.5555555555555p-2, 0x1.555556p-56f}));
  EXPECT_EQ(halves(DoubleDouble(2) / DoubleDouble(7)),
            (Halves{0x1.2492492492492p-2, 0x1.24924ap-56f}));
}

// Each row: hi and lo, and the float they round to. Rounding hi alone to
// float would get the halfway rows with a non-zero lo wrong in one direction.
struct Rounding {
  double hi, lo;
  std::uint32_t float_bits;
};

void PrintTo(const Rounding& row, std::ostream* out) {
  *out << std::hexfloat << row.hi << " + " << row.lo;
}

class RoundingToFloat : public ::testing::TestWithParam<Rounding> {};

TEST_P(RoundingToFloat, HappensOnceOnTheWholeValue) {
  const Rounding& row = GetParam();
  EXPECT_EQ(testing::bits(rounded_to_float(row.hi, row.lo)), row.float_bits)
      << std::hexfloat << row.hi << " + " << row.lo;
}

// 1 + 2^-24 lies halfway between the floats 1 (even) and 1 + 2^-23 (odd);
// 1 + 3 * 2^-24 halfway between 1 + 2^-23 and 1 + 2^-22 (even).
INSTANTIATE_TEST_SUITE_P(
    Table, RoundingToFloat,
    ::testing::Values(
        Rounding{1 + 0x1p-24, 0, 0x3F800000}, Rounding{1 + 0x1p-24, 0x1p-80, 0x3F800001},
        Rounding{1 + 0x1p-24, -0x1p-80, 0x3F800000}, Rounding{1 + 0x3p-24, 0, 0x3F800002},
        Rounding{1 + 0x3p-24, -0x1p-80, 0x3F800001}, Rounding{1 + 0x3p-24, 0x1p-80, 0x3F800002},
        Rounding{-(1 + 0x1p-24), -0x1p-80, 0xBF800001},
        Rounding{-(1 + 0x1p-24), 0x1p-80, 0xBF800000},
        // Not halfway: lo cannot move the result, whatever its sign.
        Rounding{1 + 0x1p-25, 0x1p-80, 0x3F800000}, Rounding{1 + 0x1p-23, -0x1p-80, 0x3F800001},
        // 1 with a little less: below 1 the floats are twice as close.
        Rounding{1, -0x1p-80, 0x3F800000}, Rounding{1 - 0x1p-25, -0x1p-80, 0x3F7FFFFF}));

}  // namespace
}  // namespace ringsweep
