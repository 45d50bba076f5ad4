#include "QEL/formula/QELEvaluateFmla_Math.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string>

#include "QEL/formula/QELEvaluateFmla_Common.h"
#include "QEL/formula/QELMask.h"

namespace {

// Powers of ten by digit count, 10^0 .. 10^15.
constexpr double cPowersOf10[16] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                    1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// Routines that read one number and push f(number).
template <double (*F)(double)>
void MthUnary(TXLSFormulaEvaluator& E, int32_t)
{
  TValueStack& S = *E.GetStack();
  double x;
  if (!S.PopResFloat(x)) return;
  XLSPushNumber(S, F(x));
}

double MthSin(double x) { return std::sin(x); }
double MthCos(double x) { return std::cos(x); }
double MthTan(double x) { return std::tan(x); }
double MthAtan(double x) { return std::atan(x); }
double MthAsin(double x) { return std::asin(x); }
double MthAcos(double x) { return std::acos(x); }
double MthSinh(double x) { return std::sinh(x); }
double MthCosh(double x) { return std::cosh(x); }
double MthTanh(double x) { return std::tanh(x); }
double MthAsinh(double x) { return std::asinh(x); }
double MthAcosh(double x) { return std::acosh(x); }
double MthAtanh(double x) { return std::atanh(x); }
double MthSqrt(double x) { return std::sqrt(x); }
double MthExp(double x) { return std::exp(x); }
// Logarithms of 0 are -inf and of negative numbers NaN: both #NUM!.
double MthLn(double x) { return std::log(x); }
double MthLog10(double x) { return std::log10(x); }
double MthAbs(double x) { return std::fabs(x); }
// The integer part toward zero: INT(-1.5) = -1, as stored fields expect.
double MthInt(double x) { return std::trunc(x); }
double MthSign(double x) { return x > 0 ? 1.0 : (x < 0 ? -1.0 : 0.0); }
double MthRadians(double x) { return x * std::numbers::pi / 180; }
double MthDegrees(double x) { return x * 180 / std::numbers::pi; }
double MthEven(double x) { return x < 0 ? std::floor(x / 2) * 2 : std::ceil(x / 2) * 2; }

// The next odd whole number away from zero: ODD(2) = 3, ODD(2.5) = 3 (the
// halving rule gave 5), ODD(-2) = -3.
double MthOdd(double x)
{
  double a = std::ceil(std::fabs(x));
  if (std::fmod(a, 2) == 0) a += 1;
  return x < 0 ? -a : a;
}

// Reads the two arguments of a two-number routine: the last first.
bool MthTwo(TValueStack& S, double& A, double& B)
{
  return S.PopResFloat(B) && S.PopResFloat(A);
}

void MthPi(TXLSFormulaEvaluator& E, int32_t) { E.GetStack()->Push(std::numbers::pi); }

void MthAtan2(TXLSFormulaEvaluator& E, int32_t)
{
  TValueStack& S = *E.GetStack();
  double x, y;
  if (!MthTwo(S, x, y)) return;
  XLSPushNumber(S, std::atan2(y, x));
}

void MthLog(TXLSFormulaEvaluator& E, int32_t AArgCount)
{
  TValueStack& S = *E.GetStack();
  double LBase = 10, x;
  if (AArgCount > 1 && !S.PopResFloat(LBase)) return;
  if (!S.PopResFloat(x)) return;
  if (LBase == 10) return XLSPushNumber(S, std::log10(x));
  // A base of 1 divides by log 1 = 0, a base of 0 or below has no
  // logarithm: #NUM! like every other domain error.
  if (LBase == 1 || LBase <= 0 || x <= 0) return S.Push(errNum);
  XLSPushNumber(S, std::log(x) / std::log(LBase));
}

void MthPower(TXLSFormulaEvaluator& E, int32_t)
{
  TValueStack& S = *E.GetStack();
  double b, x;
  if (!MthTwo(S, b, x)) return;
  // A negative base has a real root only for an odd whole reciprocal of
  // the exponent: POWER(-8, 1/3) = -2.
  if (b < 0 && x != std::trunc(x) && x != 0) {
    const double r = XLSApproxWhole(1 / x);
    if (r == std::trunc(r) && std::fmod(r, 2) != 0) return XLSPushNumber(S, -std::pow(-b, x));
    return S.Push(errNum);
  }
  XLSPushNumber(S, std::pow(b, x));
}

// The remainder takes the sign of the number: MOD(-7, 3) = -1, as stored
// fields and report formulas expect.
void MthMod(TXLSFormulaEvaluator& E, int32_t)
{
  TValueStack& S = *E.GetStack();
  double n, d;
  if (!MthTwo(S, n, d)) return;
  if (d == 0) return S.Push(errDiv0);
  XLSPushNumber(S, n - std::trunc(n / d) * d);
}

void MthQuotient(TXLSFormulaEvaluator& E, int32_t)
{
  TValueStack& S = *E.GetStack();
  double n, d;
  if (!MthTwo(S, n, d)) return;
  if (d == 0) return S.Push(errNum);
  XLSPushNumber(S, std::trunc(n / d));
}

void MthRand(TXLSFormulaEvaluator& E, int32_t)
{
  TValueStack& S = *E.GetStack();
  TXc12Manager* LManager = E.GetManager();
  const uint32_t r = LManager ? LManager->NextRandom() : 0;
  S.Push(double(r) / 2147483646.0);
}

// x rounded to the multiple of 10^-k nearest to the decimal x shows (its
// 15 significant digits), halves away from zero: 2.675 is the tie it was
// typed as, not the binary number just below it.
double MthRoundDecimal(double x, int32_t k)
{
  if (x == 0 || !std::isfinite(x)) return x;
  std::string d;
  int e;
  MaskDigits(std::fabs(x), d, e);
  // The digits kept: those of weight 10^-k and above.
  const int64_t LKeep = int64_t(e) + 1 + k;
  if (LKeep >= int64_t(d.size())) return x;
  if (LKeep < 0) return 0.0;
  const size_t n = size_t(LKeep);
  const bool LUp = d[n] >= '5';
  int64_t LKept = 0;
  for (size_t i = 0; i < n; ++i) LKept = LKept * 10 + (d[i] - '0');
  if (LUp) ++LKept;
  char b[48];
  std::snprintf(b, sizeof b, "%lldE%d", static_cast<long long>(LKept), -k);
  const double r = std::strtod(b, nullptr);
  return x < 0 ? -r : r;
}

// ROUND: the digits truncated toward zero, halves away from zero on the
// decimal the number shows (ROUND(2.675, 2) = 2.68, ROUND(2.25, 1) = 2.3,
// ROUND(2.5, 0.3) = 3), as spreadsheets round.
void MthRound(TXLSFormulaEvaluator& E, int32_t)
{
  TValueStack& S = *E.GetStack();
  double x, d;
  if (!MthTwo(S, x, d)) return;
  if (d < -20 || d > 20) return S.Push(errValue);
  const int32_t k = int32_t(std::trunc(d));
  XLSPushNumber(S, MthRoundDecimal(x, k));
}

// The scale 10^|digits|: from the table up to 15 digits, computed above.
double MthScale(int32_t ADigits)
{
  const int64_t a = ADigits < 0 ? -int64_t(ADigits) : int64_t(ADigits);
  return a <= 15 ? cPowersOf10[a] : std::pow(10.0, double(a));
}

// |x| rounded away from zero (AUp) or toward zero to ADigits digits.
double MthRoundDir(double x, int32_t ADigits, bool AUp)
{
  const double s = x < 0 ? -1 : 1;
  const double a = std::fabs(x);
  if (ADigits > 15) return x;
  const double f = MthScale(ADigits);
  // A multiple of more than 10^308: nothing but 0 is one.
  if (!std::isfinite(f)) return 0.0;
  double r;
  if (ADigits >= 0) {
    const double q = XLSApproxWhole(a * f);
    r = (AUp ? std::ceil(q) : std::trunc(q)) / f;
  } else {
    const double q = XLSApproxWhole(a / f);
    r = (AUp ? std::ceil(q) : std::trunc(q)) * f;
  }
  return s * r;
}

void MthRoundUp(TXLSFormulaEvaluator& E, int32_t)
{
  TValueStack& S = *E.GetStack();
  int32_t d;
  double x;
  if (!S.PopResInt(d) || !S.PopResFloat(x)) return;
  XLSPushNumber(S, MthRoundDir(x, d, true));
}

// TRUNC and ROUNDDOWN (which always passes its digits).
void MthTrunc(TXLSFormulaEvaluator& E, int32_t AArgCount)
{
  TValueStack& S = *E.GetStack();
  int32_t d = 0;
  double x;
  if (AArgCount > 1 && !S.PopResInt(d)) return;
  if (!S.PopResFloat(x)) return;
  if (d == 0) return XLSPushNumber(S, std::trunc(x));
  XLSPushNumber(S, MthRoundDir(x, d, false));
}

// The multiple of s at or above (ACeil) or at or below x / s, times s.
// Computed from the quotient snapped to a whole number when it lies within
// rounding noise of one, so CEILING(0.3, 0.1) is 0.3.
double MthToMultiple(double x, double s, bool ACeil)
{
  const double q = XLSApproxWhole(x / s);
  return (ACeil ? std::ceil(q) : std::floor(q)) * s;
}

// CEILING and FLOOR round to a multiple of the significance in their own
// direction (the shifted rounding that gave CEILING(2.05, 1) = 2 is
// mended). A positive number with a negative significance is #NUM!.
void MthCeilFloor(TXLSFormulaEvaluator& E, bool ACeil)
{
  TValueStack& S = *E.GetStack();
  double x, s;
  if (!MthTwo(S, x, s)) return;
  if (x > 0 && s < 0) return S.Push(errNum);
  if (s == 0) return ACeil ? S.Push(0.0) : S.Push(errDiv0);
  XLSPushNumber(S, MthToMultiple(x, s, ACeil));
}

void MthCeiling(TXLSFormulaEvaluator& E, int32_t) { MthCeilFloor(E, true); }
void MthFloor(TXLSFormulaEvaluator& E, int32_t) { MthCeilFloor(E, false); }

// CEILING.PRECISE, ISO.CEILING and FLOOR.PRECISE: the sign of the
// significance does not count; 0 gives 0.
void MthPrecise(TXLSFormulaEvaluator& E, int32_t AArgCount, bool ACeil)
{
  TValueStack& S = *E.GetStack();
  double x, s = 1;
  if (AArgCount > 1 && !S.PopResFloat(s)) return;
  if (!S.PopResFloat(x)) return;
  s = std::fabs(s);
  if (s == 0) return S.Push(0.0);
  XLSPushNumber(S, MthToMultiple(x, s, ACeil));
}

void MthCeilingPrecise(TXLSFormulaEvaluator& E, int32_t AArgCount) { MthPrecise(E, AArgCount, true); }
void MthFloorPrecise(TXLSFormulaEvaluator& E, int32_t AArgCount) { MthPrecise(E, AArgCount, false); }

void MthSum(TXLSFormulaEvaluator& E, int32_t AArgCount)
{
  TValueStack& S = *E.GetStack();
  double LSum = 0;
  for (int32_t i = 0; i < AArgCount; ++i) {
    const TXLSFormulaValue LArg = S.PopRes();
    const TXc12CellError LErr = S.EachCollected(LArg, false, [&](double v) { LSum += v; });
    if (LErr != errUnknown) return S.Push(LErr);
  }
  XLSPushNumber(S, LSum);
}

void MthProduct(TXLSFormulaEvaluator& E, int32_t AArgCount)
{
  TValueStack& S = *E.GetStack();
  double LProduct = 1;
  bool LAny = false;
  for (int32_t i = 0; i < AArgCount; ++i) {
    const TXLSFormulaValue LArg = S.PopRes();
    const TXc12CellError LErr = S.EachCollected(LArg, false, [&](double v) {
      LProduct *= v;
      LAny = true;
    });
    if (LErr != errUnknown) return S.Push(LErr);
  }
  XLSPushNumber(S, LAny ? LProduct : 0.0);
}

void MthSumSq(TXLSFormulaEvaluator& E, int32_t AArgCount)
{
  TValueStack& S = *E.GetStack();
  std::vector<double> LValues;
  if (!S.DoCollectAllValues(AArgCount, LValues)) return;
  // No number at all is #N/A, as report formulas expect.
  if (LValues.empty()) return S.Push(errNA);
  double LSum = 0;
  for (double v : LValues) LSum += v * v;
  XLSPushNumber(S, LSum);
}

// The paired sums over two references of equal size.
template <double (*Term)(double, double)>
void MthPaired(TXLSFormulaEvaluator& E, int32_t)
{
  TValueStack& S = *E.GetStack();
  const TXLSFormulaValue y = S.PopRes();
  const TXLSFormulaValue x = S.PopRes();
  if (!S.AreasEqualSize(x, y)) return S.Push(errNA);
  if (S.AreaCellCount(x) < 2) return S.Push(errDiv0);
  TValStackIterator& LIt = *S.GetIterator();
  LIt.Clear();
  LIt.SetIgnoreError(false);
  LIt.BeginIterate(x, y, false);
  double LSum = 0;
  while (LIt.NextFloat()) LSum += Term(LIt.GetResult().vFloat, LIt.GetLinked()->GetResult().vFloat);
  XLSPushNumber(S, LSum);
}

double MthX2MY2(double x, double y) { return x * x - y * y; }
double MthX2PY2(double x, double y) { return x * x + y * y; }
double MthXMY2(double x, double y) { return (x - y) * (x - y); }

constexpr TXLSRoutineEntry cMathRoutines[] = {
    {u"SIN", &MthUnary<MthSin>},
    {u"COS", &MthUnary<MthCos>},
    {u"TAN", &MthUnary<MthTan>},
    {u"ATAN", &MthUnary<MthAtan>},
    {u"ASIN", &MthUnary<MthAsin>},
    {u"ACOS", &MthUnary<MthAcos>},
    {u"SINH", &MthUnary<MthSinh>},
    {u"COSH", &MthUnary<MthCosh>},
    {u"TANH", &MthUnary<MthTanh>},
    {u"ASINH", &MthUnary<MthAsinh>},
    {u"ACOSH", &MthUnary<MthAcosh>},
    {u"ATANH", &MthUnary<MthAtanh>},
    {u"SQRT", &MthUnary<MthSqrt>},
    {u"EXP", &MthUnary<MthExp>},
    {u"LN", &MthUnary<MthLn>},
    {u"LOG10", &MthUnary<MthLog10>},
    {u"ABS", &MthUnary<MthAbs>},
    {u"INT", &MthUnary<MthInt>},
    {u"SIGN", &MthUnary<MthSign>},
    {u"RADIANS", &MthUnary<MthRadians>},
    {u"DEGREES", &MthUnary<MthDegrees>},
    {u"EVEN", &MthUnary<MthEven>},
    {u"ODD", &MthUnary<MthOdd>},
    {u"PI", &MthPi},
    {u"ATAN2", &MthAtan2},
    {u"LOG", &MthLog},
    {u"POWER", &MthPower},
    {u"MOD", &MthMod},
    {u"QUOTIENT", &MthQuotient},
    {u"RAND", &MthRand},
    {u"ROUND", &MthRound},
    {u"ROUNDUP", &MthRoundUp},
    {u"ROUNDDOWN", &MthTrunc},
    {u"TRUNC", &MthTrunc},
    {u"CEILING", &MthCeiling},
    {u"FLOOR", &MthFloor},
    {u"CEILING.PRECISE", &MthCeilingPrecise},
    {u"ISO.CEILING", &MthCeilingPrecise},
    {u"FLOOR.PRECISE", &MthFloorPrecise},
    {u"SUM", &MthSum},
    {u"PRODUCT", &MthProduct},
    {u"SUMSQ", &MthSumSq},
    {u"SUMX2MY2", &MthPaired<MthX2MY2>},
    {u"SUMX2PY2", &MthPaired<MthX2PY2>},
    {u"SUMXMY2", &MthPaired<MthXMY2>},
};

}  // namespace

std::span<const TXLSRoutineEntry> XLSMathRoutines() { return cMathRoutines; }
