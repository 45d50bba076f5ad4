// Rounding, truncation and integer division with the run-time library's
// semantics, and the exceptions that replace undefined behaviour.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

#include "Platform/Math.h"
#include "Platform/QELException.h"

namespace {

constexpr double cNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double cInf = std::numeric_limits<double>::infinity();

TEST(Round, HalfToEven) {
  // 0.49999999999999994 is the largest double below one half: adding 0.5 and cutting off would
  // wrongly give 1. Ties go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4.
  struct Case {
    double Value;
    int64_t Rounded;
  } Cases[] = {
      {0.5, 0},   {1.5, 2},   {2.5, 2},    {3.5, 4},   {-0.5, 0},  {-1.5, -2}, {-2.5, -2},
      {0.49999999999999994, 0}, {2.5000000000000004, 3}, {-2.4, -2}, {2.6, 3},
      {4503599627370495.5, 4503599627370496},  // largest value with a half
      {9007199254740993.0, 9007199254740992},  // already integral
      {-9223372036854775808.0, INT64_MIN},
  };
  for (const auto& C : Cases) {
    EXPECT_EQ(Round(C.Value), C.Rounded) << C.Value;
    EXPECT_EQ(Round(static_cast<long double>(C.Value)), C.Rounded) << C.Value;
  }
  EXPECT_EQ(Round(2.5L), 2);
  EXPECT_EQ(Round(3.5L), 4);
  // The value needs 63 bits before the point and one after it, more than a double's 53 but within
  // a 64-bit mantissa.
  EXPECT_EQ(Round(9223372036854775806.5L), 9223372036854775806LL);  // extended precision keeps the half
}

TEST(Round, InvalidValuesRaise) {
  // 2^63 is the first double above the int64_t range, and -9223372036854777856 the next double
  // below -2^63, so both edges are tested as tightly as doubles allow.
  for (double V : {cNaN, cInf, -cInf, 9223372036854775808.0, -9223372036854777856.0, 1e300}) {
    EXPECT_THROW(Round(V), EInvalidOp) << V;
    EXPECT_THROW(Trunc(V), EInvalidOp) << V;
  }
  EXPECT_THROW(Round(static_cast<long double>(cNaN)), EInvalidOp);
  // A tie between 2^63 - 1 and 2^63; the even one is 2^63, which does not fit.
  EXPECT_THROW(Round(9223372036854775807.5L), EInvalidOp);
  EXPECT_THROW(Trunc(1e30L), EInvalidOp);
}

TEST(Round, Round32RangeChecks) {
  EXPECT_EQ(Round32(2147483647.4), INT32_MAX);
  EXPECT_EQ(Round32(-2147483648.5), INT32_MIN);  // half to even stays in range
  EXPECT_EQ(Round32(-2.5), -2);
  // The tie goes up to the even 2147483648, one too many.
  EXPECT_THROW(Round32(2147483647.5), EOverflow);
  EXPECT_THROW(Round32(-2147483649.0), EOverflow);
  // Too large even for 64 bits, yet reported as an overflow, not as the EInvalidOp that Round
  // raises for the same value.
  EXPECT_THROW(Round32(1e300), EOverflow);
  EXPECT_THROW(Round32(cNaN), EInvalidOp);
}

TEST(Trunc, TowardZeroAndIntFrac) {
  EXPECT_EQ(Trunc(2.9), 2);
  EXPECT_EQ(Trunc(-2.9), -2);
  EXPECT_EQ(Trunc(-2.9L), -2);
  EXPECT_EQ(Int(-2.5), -2.0);
  EXPECT_EQ(Frac(-2.5), -0.5);
  EXPECT_EQ(Frac(2.25), 0.25);
  EXPECT_TRUE(std::isnan(Int(cNaN)));
}

TEST(Div, TruncatesAndRaises) {
  EXPECT_EQ(Div(7, 2), 3);
  EXPECT_EQ(Div(-7, 2), -3);
  // The remainder takes the sign of the dividend: -7 = -3 * 2 - 1.
  EXPECT_EQ(Mod(-7, 2), -1);
  EXPECT_EQ(Mod(7, -2), 1);
  // The remainder is 0, but the built-in operator is undefined here because the quotient 2^63 does
  // not fit; Div raises for the same pair.
  EXPECT_EQ(Mod(INT64_MIN, -1), 0);
  EXPECT_THROW(Div(1, 0), EZeroDivide);
  EXPECT_THROW(Mod(1, 0), EZeroDivide);
  EXPECT_THROW(Div(INT64_MIN, -1), EOverflow);
}

TEST(SameValue, ScaleAwareTolerance) {
  EXPECT_TRUE(SameValue(0.1 + 0.2, 0.3));
  // The default tolerance grows with the values: at 1e20 a difference of about 1e6 passes and one
  // of 1e10 does not. Near zero it has an absolute floor, somewhere between 1e-13 and 1e-11.
  EXPECT_TRUE(SameValue(1e20, 1e20 * (1 + 1e-14)));
  EXPECT_FALSE(SameValue(1e20, 1e20 * (1 + 1e-10)));
  EXPECT_TRUE(SameValue(0.0, 1e-13));
  EXPECT_FALSE(SameValue(0.0, 1e-11));
  EXPECT_TRUE(SameValue(1.0, 1.05, 0.1));
  EXPECT_FALSE(SameValue(1.0, 1.2, 0.1));
  EXPECT_FALSE(SameValue(cNaN, cNaN));
  // Infinity minus infinity is NaN, so comparing the difference alone would fail here.
  EXPECT_TRUE(SameValue(cInf, cInf));
  EXPECT_TRUE(IsNan(cNaN));
  EXPECT_FALSE(IsNan(cInf));
  EXPECT_TRUE(IsInfinite(-cInf));
  EXPECT_FALSE(IsInfinite(DBL_MAX));
}

}  // namespace
