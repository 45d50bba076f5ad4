// Arithmetic with the run-time library's semantics. Conversions that the
// original raised on (NaN, infinity, out of range) raise EInvalidOp or
// EOverflow here instead of falling into undefined behaviour.
#pragma once

#include <cstdint>

// Round half to even (banker's rounding), like the run-time library's Round.
int64_t Round(double AValue);
int64_t Round(long double AValue);
// Round half to even to a 32-bit integer; EOverflow when out of range.
int32_t Round32(double AValue);
// Truncate toward zero.
int64_t Trunc(double AValue);
int64_t Trunc(long double AValue);
// Integer part / fraction, keeping the sign (Int(-2.5) = -2, Frac(-2.5) = -0.5).
double Int(double AValue);
double Frac(double AValue);
// Integer division truncating toward zero; EZeroDivide for ADivisor 0.
int64_t Div(int64_t ADividend, int64_t ADivisor);
int64_t Mod(int64_t ADividend, int64_t ADivisor);
// Within AEpsilon (default: a scale-aware tolerance like SameValue's).
bool SameValue(double A, double B, double AEpsilon = 0.0);
bool IsNan(double AValue);
bool IsInfinite(double AValue);
