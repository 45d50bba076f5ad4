#include "Platform/Math.h"

#include <cmath>
#include <limits>

#include "Platform/QELException.h"

namespace {

[[noreturn]] void InvalidOp() { throw EInvalidOp(u"Invalid floating point operation"); }

// Half to even on an already finite value, independent of the FPU's
// rounding mode: X - floor(X) is exact for every value that still has a
// fraction.
template <typename F>
F RoundHalfEven(F AValue) {
  F LFloor = std::floor(AValue);
  F LDiff = AValue - LFloor;
  if (LDiff > F(0.5)) return LFloor + 1;
  if (LDiff < F(0.5)) return LFloor;
  return std::fmod(LFloor, F(2)) == 0 ? LFloor : LFloor + 1;
}

// An integral value to int64_t; EInvalidOp when it does not fit.
template <typename F>
int64_t ToInt64(F AIntegral) {
  constexpr F LLimit = F(9223372036854775808.0);  // 2^63
  if (!(AIntegral >= -LLimit && AIntegral < LLimit)) InvalidOp();
  return static_cast<int64_t>(AIntegral);
}

template <typename F>
int64_t RoundImpl(F AValue) {
  if (!std::isfinite(AValue)) InvalidOp();
  return ToInt64(RoundHalfEven(AValue));
}

template <typename F>
int64_t TruncImpl(F AValue) {
  if (!std::isfinite(AValue)) InvalidOp();
  return ToInt64(std::trunc(AValue));
}

}  // namespace

int64_t Round(double AValue) { return RoundImpl(AValue); }
int64_t Round(long double AValue) { return RoundImpl(AValue); }

int32_t Round32(double AValue) {
  if (!std::isfinite(AValue)) InvalidOp();
  double LRounded = RoundHalfEven(AValue);
  if (LRounded < -2147483648.0 || LRounded > 2147483647.0) throw EOverflow(u"Integer overflow");
  return static_cast<int32_t>(LRounded);
}

int64_t Trunc(double AValue) { return TruncImpl(AValue); }
int64_t Trunc(long double AValue) { return TruncImpl(AValue); }

double Int(double AValue) { return std::trunc(AValue); }

double Frac(double AValue) { return AValue - std::trunc(AValue); }

int64_t Div(int64_t ADividend, int64_t ADivisor) {
  if (ADivisor == 0) throw EZeroDivide(u"Division by zero");
  // The one quotient that does not fit: the hardware traps on it.
  if (ADivisor == -1 && ADividend == std::numeric_limits<int64_t>::min())
    throw EOverflow(u"Integer overflow");
  return ADividend / ADivisor;
}

int64_t Mod(int64_t ADividend, int64_t ADivisor) {
  if (ADivisor == 0) throw EZeroDivide(u"Division by zero");
  if (ADivisor == -1) return 0;
  return ADividend % ADivisor;
}

bool SameValue(double A, double B, double AEpsilon) {
  if (A == B) return true;
  constexpr double LResolution = 1e-12;
  if (AEpsilon == 0.0) AEpsilon = std::fmax(std::fmin(std::fabs(A), std::fabs(B)) * LResolution, LResolution);
  return A > B ? (A - B) <= AEpsilon : (B - A) <= AEpsilon;
}

bool IsNan(double AValue) { return std::isnan(AValue); }

bool IsInfinite(double AValue) { return std::isinf(AValue); }
