#include "QEL/formula/QELEvaluateFmla_Finance.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "Platform/DateTime.h"
#include "QEL/formula/QELEvaluateFmla_Common.h"

namespace {

// The root of a rate equation g(r) = 0 (AFn answers g and its slope):
// Newton's method from AGuess, at most 100 steps, stopping when a step
// changes the rate by less than 1e-10 relative and g is small against
// AScale; when that fails, the first sign change on a grid of rates above
// -100 % is narrowed by bisection. False when neither finds a root.
template <class TFn>
bool FnSolveRate(TFn AFn, double AGuess, double AScale, double& ARoot)
{
  double r = AGuess;
  for (int LStep = 0; LStep < 100 && r > -1; ++LStep) {
    double d;
    const double g = AFn(r, d);
    if (d == 0 || !std::isfinite(g) || !std::isfinite(d)) break;
    double LNext = r - g / d;
    // Rates at or below -100 % have no meaning here: halve the way there.
    if (!(LNext > -1)) LNext = (r - 1) / 2;
    if (std::fabs(LNext - r) <= 1e-10 * std::max(1.0, std::fabs(r))) {
      double LSlope;
      const double LValue = AFn(LNext, LSlope);
      if (std::isfinite(LValue) && std::fabs(LValue) <= 1e-7 * AScale) {
        ARoot = LNext;
        return true;
      }
      break;
    }
    r = LNext;
  }
  static constexpr double cGrid[] = {-0.999, -0.99, -0.9, -0.5, -0.2, -0.1, -0.05, -0.01, 0,  0.01,
                                     0.05,   0.1,   0.2,  0.5,  1,    2,    5,     10,    100, 1000};
  double d, a = cGrid[0], ga = AFn(a, d);
  for (size_t i = 1; i < std::size(cGrid); ++i) {
    const double b = cGrid[i], gb = AFn(b, d);
    if (std::isfinite(ga) && std::isfinite(gb) && (ga == 0 || (ga < 0) != (gb < 0))) {
      double lo = a, hi = b, glo = ga;
      for (int LStep = 0; LStep < 200 && glo != 0; ++LStep) {
        const double m = (lo + hi) / 2;
        if (m == lo || m == hi) break;
        const double gm = AFn(m, d);
        if ((gm < 0) == (glo < 0)) {
          lo = m;
          glo = gm;
        } else
          hi = m;
      }
      ARoot = glo == 0 ? lo : (lo + hi) / 2;
      return true;
    }
    a = b;
    ga = gb;
  }
  return false;
}

// The annuity relation v(1+r)^n + p(1+rt)((1+r)^n-1)/r + f = 0 solved for
// each quantity (t 1 for payments at the start of a period).
// (1 + r)^n - 1 without the cancellation near r = 0; for a rate of -1 or
// less the power of the negative base, defined for whole periods.
double FnGrowth(double r, double n) { return r > -1 ? std::expm1(n * std::log1p(r)) : std::pow(1 + r, n) - 1; }

double FnFV(double r, double n, double p, double v, bool t)
{
  if (r == 0) return -(v + p * n);
  const double q1 = FnGrowth(r, n);
  return -(v * (q1 + 1) + p * (1 + r * (t ? 1 : 0)) * q1 / r);
}

double FnPMT(double r, double n, double v, double f, bool t)
{
  if (r == 0) return -(v + f) / n;
  const double q1 = FnGrowth(r, n);
  return -(v * (q1 + 1) + f) * r / ((1 + r * (t ? 1 : 0)) * q1);
}

// Reads the optional fv and type (type as a whole number) when given.
bool FnFvType(TValueStack& S, int32_t AArgCount, int32_t AFirstOptional, double& AFv, bool& AType)
{
  int32_t LType = 0;
  AFv = 0;
  if (AArgCount > AFirstOptional + 1 && !S.PopResInt(LType)) return false;
  if (AArgCount > AFirstOptional) {
    const TXLSFormulaValue LEmpty = S.PeekRes(0);
    if (LEmpty.ValType == xfvtUnknown && LEmpty.RefType == xfrtNone)
      S.PopRes();
    else if (!S.PopResFloat(AFv))
      return false;
  }
  AType = LType != 0;
  return true;
}

void FnPv(TXLSFormulaEvaluator& E, int32_t AArgCount)
{
  TValueStack& S = *E.GetStack();
  double f, p, r, n;
  bool t;
  if (!FnFvType(S, AArgCount, 3, f, t) || !S.PopResFloat(p) || !S.PopResFloat(n) || !S.PopResFloat(r)) return;
  if (r == 0) return XLSPushNumber(S, -(f + p * n));
  const double q1 = FnGrowth(r, n);
  XLSPushNumber(S, -(f + p * (1 + r * (t ? 1 : 0)) * q1 / r) / (q1 + 1));
}

void FnFv(TXLSFormulaEvaluator& E, int32_t AArgCount)
{
  TValueStack& S = *E.GetStack();
  double v, p, r, n;
  bool t;
  if (!FnFvType(S, AArgCount, 3, v, t) || !S.PopResFloat(p) || !S.PopResFloat(n) || !S.PopResFloat(r)) return;
  XLSPushNumber(S, FnFV(r, n, p, v, t));
}

void FnPmt(TXLSFormulaEvaluator& E, int32_t AArgCount)
{
  TValueStack& S = *E.GetStack();
  double f, v, r, n;
  bool t;
  if (!FnFvType(S, AArgCount, 3, f, t) || !S.PopResFloat(v) || !S.PopResFloat(n) || !S.PopResFloat(r)) return;
  // No periods to pay in: no payment, as spreadsheets answer it.
  if (n == 0) return S.Push(errNum);
  XLSPushNumber(S, FnPMT(r, n, v, f, t));
}

void FnNper(TXLSFormulaEvaluator& E, int32_t AArgCount)
{
  TValueStack& S = *E.GetStack();
  double f, v, r, p;
  bool t;
  if (!FnFvType(S, AArgCount, 3, f, t) || !S.PopResFloat(v) || !S.PopResFloat(p) || !S.PopResFloat(r)) return;
  if (r == 0) {
    if (p == 0) return S.Push(errNum);  // nothing paid at no interest: never
    return XLSPushNumber(S, -(v + f) / p);
  }
  const double a = p * (1 + r * (t ? 1 : 0));
  const double x = (a - f * r) / (a + v * r);
  if (!(x > 0) || !(1 + r > 0)) return S.Push(errNum);
  XLSPushNumber(S, std::log(x) / std::log(1 + r));
}

// The interest part of payment APer.
double FnIPMT(double r, int32_t APer, int32_t n, double v, double f, bool t)
{
  const double p = FnPMT(r, n, v, f, t);
  double i;
  if (APer == 1)
    i = t ? 0.0 : -v;
  else if (t)
    i = FnFV(r, APer - 2, p, v, true) - p;
  else
    i = FnFV(r, APer - 1, p, v, false);
  return i * r;
}

void FnIPmtPPmt(TXLSFormulaEvaluator& E, int32_t AArgCount, bool AInterest)
{
  TValueStack& S = *E.GetStack();
  double f = 0, v, r;
  int32_t LType = 0, n, LPer;
  if (AArgCount > 5) {
    if (!S.PopResInt(LType)) return;
    if (LType < 0) return S.Push(errValue);
  }
  if (AArgCount > 4 && !S.PopResFloat(f)) return;
  if (!S.PopResFloat(v) || !S.PopResInt(n) || !S.PopResInt(LPer) || !S.PopResFloat(r)) return;
  // Payments are counted from 1 to the number of periods.
  if (n <= 0 || LPer < 1 || LPer > n) return S.Push(errNum);
  const double i = FnIPMT(r, LPer, n, v, f, LType != 0);
  XLSPushNumber(S, AInterest ? i : FnPMT(r, n, v, f, LType != 0) - i);
}

void FnIPmt(TXLSFormulaEvaluator& E, int32_t n) { FnIPmtPPmt(E, n, true); }
void FnPPmt(TXLSFormulaEvaluator& E, int32_t n) { FnIPmtPPmt(E, n, false); }

void FnIsPmt(TXLSFormulaEvaluator& E, int32_t)
{
  TValueStack& S = *E.GetStack();
  double v, r;
  int32_t n, LPer;
  if (!S.PopResFloat(v) || !S.PopResInt(n) || !S.PopResInt(LPer) || !S.PopResFloat(r)) return;
  if (n < 1 || LPer < 0) return S.Push(errValue);
  XLSPushNumber(S, -(v - v / n * LPer) * r);
}

// RATE: the root of the annuity relation from the guess (0.1 when not
// given; FnSolveRate); no root is #NUM!.
double FnAnnuity(double r, double n, double p, double v, double f, bool t, double& ADeriv)
{
  const double LT = t ? 1 : 0;
  if (std::fabs(r) < 1e-12) {
    // The limit at r = 0 and its slope.
    ADeriv = v * n + p * (n * (n - 1) / 2 + LT * n);
    return v + p * n + f;
  }
  // (1 + r)^n - 1 without the cancellation near r = 0.
  const double q1 = std::expm1(n * std::log1p(r));
  const double q = q1 + 1;
  const double dq = n * q / (1 + r);
  ADeriv = v * dq + p * (LT * q1 / r + (1 + r * LT) * (dq * r - q1) / (r * r));
  return v * q + p * (1 + r * LT) * q1 / r + f;
}

void FnRate(TXLSFormulaEvaluator& E, int32_t AArgCount)
{
  TValueStack& S = *E.GetStack();
  double f, v, n, p, LGuess = 0.1;
  bool t;
  if (AArgCount > 5) {
    const TXLSFormulaValue LEmpty = S.PeekRes(0);
    if (LEmpty.ValType == xfvtUnknown && LEmpty.RefType == xfrtNone)
      S.PopRes();
    else if (!S.PopResFloat(LGuess))
      return;
  }
  if (!FnFvType(S, std::min(AArgCount, 5), 3, f, t) || !S.PopResFloat(v) || !S.PopResFloat(p) || !S.PopResFloat(n))
    return;
  if (!(n > 0) || !(LGuess > -1)) return S.Push(errNum);
  const double LScale = std::max({1.0, std::fabs(v), std::fabs(f), std::fabs(p * n)});
  double r;
  if (!FnSolveRate([&](double x, double& d) { return FnAnnuity(x, n, p, v, f, t, d); }, LGuess, LScale, r))
    return S.Push(errNum);
  XLSPushNumber(S, r);
}

// NPV: the values in formula order, discounted from the end of the first
// period.
void FnNpv(TXLSFormulaEvaluator& E, int32_t AArgCount)
{
  TValueStack& S = *E.GetStack();
  std::vector<std::vector<double>> LArgs(size_t(std::max(AArgCount - 1, 0)));
  for (int32_t i = AArgCount - 2; i >= 0; --i)
    if (!S.DoCollectValues(LArgs[size_t(i)])) return;
  double r;
  if (!S.PopResFloat(r)) return;
  const double a = 1 / (1 + r);
  double LSum = 0, LFactor = 1;
  for (const auto& L : LArgs)
    for (double v : L) {
      LFactor *= a;
      LSum += v * LFactor;
    }
  XLSPushNumber(S, LSum);
}

// IRR from the guess (FnSolveRate); no root is #NUM!.
void FnIrr(TXLSFormulaEvaluator& E, int32_t AArgCount)
{
  TValueStack& S = *E.GetStack();
  double LGuess = 0.1;
  if (AArgCount > 1 && !S.PopResFloat(LGuess)) return;
  std::vector<double> A;
  if (!S.DoCollectValues(A)) return;
  if (A.size() < 2) return S.Push(errNum);
  double LScale = 1;
  for (double v : A) LScale = std::max(LScale, std::fabs(v));
  const auto LSum = [&](double r, double& d) {
    double f = 0;
    d = 0;
    for (size_t i = 0; i < A.size(); ++i) {
      const double q = std::pow(1 + r, double(i));
      f += A[i] / q;
      d -= double(i) * A[i] / (q * (1 + r));
    }
    return f;
  };
  double r;
  if (!(LGuess > -1) || !FnSolveRate(LSum, LGuess, LScale, r)) return S.Push(errNum);
  XLSPushNumber(S, r);
}

// The dates and values of XNPV and XIRR (dates popped first, as the last
// argument), each cell read as the number collection reads it and paired
// with the cell at the same place of the other argument: collecting each
// argument on its own would pair a value with another value's date
// wherever their gaps differ. A place where only one of the two holds a
// number, like counts that differ, is #NUM!, as are fewer than two flows;
// an error in the dates, else in the values, is the result. False with
// the error pushed.
bool FnDatedFlows(TValueStack& S, std::vector<double>& AValues, std::vector<double>& ADates)
{
  TXLSFormulaValue LDates = S.PopRes();
  TXLSFormulaValue LValues = S.PopRes();
  XLSMissingAsZero(LDates);
  XLSMissingAsZero(LValues);
  TValStackIterator& LIt = *S.GetIterator();
  LIt.Clear();
  LIt.SetIgnoreError(false);
  LIt.BeginIterate(LValues, LDates, false);
  TXc12CellError LValueError = errUnknown, LDateError = errUnknown;
  bool LUnpaired = false;
  while (LIt.Next()) {
    double v = 0, d = 0;
    TXc12CellError ev, ed;
    const bool LValue = S.CollectedNumber(LIt.GetResult(), LValues.RefType == xfrtNone, false, v, ev);
    const bool LDate = S.CollectedNumber(LIt.GetLinked()->GetResult(), LDates.RefType == xfrtNone, false, d, ed);
    if (LValueError == errUnknown) LValueError = ev;
    if (LDateError == errUnknown) LDateError = ed;
    if (LValue != LDate) {
      LUnpaired = true;
    } else if (LValue) {
      AValues.push_back(v);
      ADates.push_back(d);
    }
  }
  LIt.Clear();
  const TXc12CellError LError = LDateError != errUnknown ? LDateError : LValueError;
  if (LError != errUnknown || LUnpaired || AValues.size() < 2) {
    S.Push(LError != errUnknown ? LError : errNum);
    return false;
  }
  return true;
}

// The sum of value i / (1 + r)^((date i - date 0) / 365), and its slope in
// r when ADeriv is given; NaN when a date lies before the first.
double FnXnpvSum(double r, const std::vector<double>& AValues, const std::vector<double>& ADates,
                 double* ADeriv = nullptr)
{
  double LSum = 0, LSlope = 0;
  for (size_t i = 0; i < AValues.size(); ++i) {
    const double t = (ADates[i] - ADates[0]) / 365;
    if (t < 0) return std::nan("");
    const double q = std::pow(1 + r, -t);
    LSum += AValues[i] * q;
    LSlope -= t * AValues[i] * q / (1 + r);
  }
  if (ADeriv) *ADeriv = LSlope;
  return LSum;
}

void FnXnpv(TXLSFormulaEvaluator& E, int32_t)
{
  TValueStack& S = *E.GetStack();
  std::vector<double> LValues, LDates;
  if (!FnDatedFlows(S, LValues, LDates)) return;
  double r;
  if (!S.PopResFloat(r)) return;
  XLSPushNumber(S, FnXnpvSum(r, LValues, LDates));
}

// XIRR: the rate at which XNPV is 0, from the guess (0.1 when not given;
// FnSolveRate). Flows of one sign only have no such rate: #NUM!, as is no
// root.
void FnXirr(TXLSFormulaEvaluator& E, int32_t AArgCount)
{
  TValueStack& S = *E.GetStack();
  double LGuess = 0.1;
  if (AArgCount > 2 && !S.PopResFloat(LGuess)) return;
  std::vector<double> LValues, LDates;
  if (!FnDatedFlows(S, LValues, LDates)) return;
  bool LIn = false, LOut = false;
  double LScale = 1;
  for (double v : LValues) {
    LIn = LIn || v > 0;
    LOut = LOut || v < 0;
    LScale = std::max(LScale, std::fabs(v));
  }
  if (!LIn || !LOut || !(LGuess > -1)) return S.Push(errNum);
  const auto LSum = [&](double r, double& ADeriv) { return FnXnpvSum(r, LValues, LDates, &ADeriv); };
  double r;
  if (!FnSolveRate(LSum, LGuess, LScale, r)) return S.Push(errNum);
  XLSPushNumber(S, r);
}

void FnMirr(TXLSFormulaEvaluator& E, int32_t)
{
  TValueStack& S = *E.GetStack();
  double LReinvest, LFinance;
  if (!S.PopResFloat(LReinvest) || !S.PopResFloat(LFinance)) return;
  std::vector<double> A;
  if (!S.DoCollectValues(A)) return;
  const size_t n = A.size();
  if (n < 2) return S.Push(errValue);
  double N = 0, P = 0;
  for (size_t i = 0; i < n; ++i) {
    if (A[i] <= 0)
      N += A[i] / std::pow(1 + LFinance, double(i + 1));
    else
      P += A[i] / std::pow(1 + LReinvest, double(i + 1));
  }
  if (N == 0 || P == 0) return S.Push(errDiv0);
  const double x = -P * std::pow(1 + LReinvest, double(n)) / (N * (1 + LFinance));
  if (x < 0) return S.Push(errNum);
  XLSPushNumber(S, std::pow(x, 1 / double(n - 1)) - 1);
}

void FnSln(TXLSFormulaEvaluator& E, int32_t)
{
  TValueStack& S = *E.GetStack();
  double c, s, l;
  if (!S.PopResFloat(l) || !S.PopResFloat(s) || !S.PopResFloat(c)) return;
  if (l == 0) return S.Push(errDiv0);
  XLSPushNumber(S, (c - s) / l);
}

void FnSyd(TXLSFormulaEvaluator& E, int32_t)
{
  TValueStack& S = *E.GetStack();
  double c, s, l, p;
  if (!S.PopResFloat(p) || !S.PopResFloat(l) || !S.PopResFloat(s) || !S.PopResFloat(c)) return;
  if (s < 0 || l <= 0 || p <= 0 || l < p) return S.Push(errNum);
  XLSPushNumber(S, (l - p + 1) * (c - s) * 2 / (l * (l + 1)));
}

// DB: the rate rounded to three decimals; the first period counts its
// months, the period after the life the rest of the year.
void FnDb(TXLSFormulaEvaluator& E, int32_t AArgCount)
{
  TValueStack& S = *E.GetStack();
  int32_t LMonth = 12, LPeriod, LLife;
  double c, s;
  if (AArgCount > 4 && !S.PopResInt(LMonth)) return;
  if (!S.PopResInt(LPeriod) || !S.PopResInt(LLife) || !S.PopResFloat(s) || !S.PopResFloat(c)) return;
  if (LMonth < 1 || LPeriod < 1 || LLife < 1) return S.Push(errValue);
  if (c <= 0 || c < s || LLife <= 1 || LPeriod > LLife + 1) return S.Push(errValue);
  const double LRate = std::round((1 - std::pow((s == 0 ? 0.001 : s) / c, 1.0 / LLife)) * 1000) / 1000;
  double LTotal = 0, d = 0;
  for (int32_t p = 1; p <= LPeriod; ++p) {
    d = p == 1 ? c * LRate * LMonth / 12 : LRate * (c - LTotal);
    if (p == LLife + 1) d = d * (12 - LMonth) / 12;
    LTotal += d;
  }
  XLSPushNumber(S, d);
}

void FnDdb(TXLSFormulaEvaluator& E, int32_t AArgCount)
{
  TValueStack& S = *E.GetStack();
  double c, s, l, p, k = 2;
  if (AArgCount > 4 && !S.PopResFloat(k)) return;
  if (!S.PopResFloat(p) || !S.PopResFloat(l) || !S.PopResFloat(s) || !S.PopResFloat(c)) return;
  if (s < 0 || c < 0 || p <= 0 || l <= 0 || k <= 0 || p > l) return S.Push(errNum);
  if (l <= 2) return XLSPushNumber(S, p == 1 ? c - s : 0.0);
  const double f = k / l;
  const double b = c * std::pow(1 - f, p - 1);
  XLSPushNumber(S, std::max(0.0, std::min(b - s, f * b)));
}

// The periods VDB walks at most: a longer schedule is #NUM!, so no formula
// makes it loop for long.
constexpr double cFnMaxPeriods = 1e6;

// VDB: the depreciation between the periods start and end (a period partly
// inside counts its share). Each period takes the declining balance at
// factor / life of the book value, never going below salvage; unless
// switching is off, from the first period where the straight line of the
// rest over the remaining life is larger it takes that line instead.
void FnVdb(TXLSFormulaEvaluator& E, int32_t AArgCount)
{
  TValueStack& S = *E.GetStack();
  double c, s, l, a, b, k = 2;
  bool LNoSwitch = false;
  if (AArgCount > 6 && !S.PopResBoolean(LNoSwitch)) return;
  if (AArgCount > 5 && !S.PopResFloat(k)) return;
  if (!S.PopResFloat(b) || !S.PopResFloat(a) || !S.PopResFloat(l) || !S.PopResFloat(s) || !S.PopResFloat(c)) return;
  if (s < 0 || c < 0 || a < 0 || b < 0 || l <= 0 || k <= 0 || a > l || b > l || a > b) return S.Push(errNum);
  if (std::ceil(b) > cFnMaxPeriods) return S.Push(errNum);
  const double LRate = std::min(k / l, 1.0);
  const int64_t LLast = int64_t(std::ceil(b));
  double LBook = c, LLine = 0, LTotal = 0;
  bool LSwitched = false;
  for (int64_t i = 1; i <= LLast; ++i) {
    double d;
    if (LSwitched) {
      d = LLine;
    } else {
      d = LBook * LRate;
      if (!LNoSwitch) {
        const double LRemaining = l - double(i - 1);
        LLine = LRemaining > 1 ? (LBook - s) / LRemaining : LBook - s;
        if (LLine > d) {
          LSwitched = true;
          d = LLine;
        }
      }
    }
    d = std::max(0.0, std::min(d, LBook - s));
    LBook -= d;
    const double LFrom = std::max(double(i - 1), a), LTo = std::min(double(i), b);
    if (LTo > LFrom) LTotal += d * (LTo - LFrom);
  }
  XLSPushNumber(S, LTotal);
}

// ACCRINT: interest from issue to settlement; the first-interest date and
// the frequency (1, 2 or 4) take no further part.
void FnAccrint(TXLSFormulaEvaluator& E, int32_t AArgCount)
{
  TValueStack& S = *E.GetStack();
  int32_t LBasis = 0, LFrequency = 1;
  double LPar = 1000, LRate, LIssue, LFirst, LSettle;
  if (AArgCount > 6 && !S.PopResInt(LBasis)) return;
  if (AArgCount > 5 && !S.PopResInt(LFrequency)) return;
  if (AArgCount > 4 && !S.PopResFloat(LPar)) return;
  if (!S.PopResFloat(LRate) || !S.PopResFloat(LSettle) || !S.PopResFloat(LFirst) || !S.PopResFloat(LIssue)) return;
  if (LBasis < 0 || LFrequency < 0) return S.Push(errValue);
  if (LRate <= 0 || LPar <= 0 || (LFrequency != 1 && LFrequency != 2 && LFrequency != 4) || LBasis > 4 ||
      LIssue >= LSettle)
    return S.Push(errNum);
  // Dates outside the calendar have no day numbers.
  constexpr double cFirst = -693593, cLast = 2958466;
  if (!(LIssue >= cFirst && LSettle < cLast)) return S.Push(errNum);
  int y1, m1, d1, y2, m2, d2;
  DecodeDate(std::floor(LIssue), y1, m1, d1);
  DecodeDate(std::floor(LSettle), y2, m2, d2);
  double LDays;
  if (LBasis == 0 || LBasis == 4) {
    LDays = double((m2 + (y2 - y1) * 12 - m1) * 30 + d2 - d1);
    if (LBasis == 0 && m1 == 2 && m2 != 2 && y1 == y2) LDays -= IsLeapYear(y1) ? 1 : 2;
  } else
    LDays = std::round(LSettle - LIssue);
  const double LYear = LBasis == 1 ? (IsLeapYear(y1) ? 366 : 365) : LBasis == 3 ? 365 : 360;
  XLSPushNumber(S, LPar * LRate * LDays / LYear);
}

constexpr TXLSRoutineEntry cFinanceRoutines[] = {
    {u"PV", &FnPv},     {u"FV", &FnFv},     {u"PMT", &FnPmt},   {u"NPER", &FnNper}, {u"IPMT", &FnIPmt},
    {u"PPMT", &FnPPmt}, {u"ISPMT", &FnIsPmt}, {u"NPV", &FnNpv}, {u"IRR", &FnIrr},   {u"MIRR", &FnMirr},
    {u"SLN", &FnSln},   {u"SYD", &FnSyd},   {u"DB", &FnDb},     {u"DDB", &FnDdb},   {u"VDB", &FnVdb},
    {u"RATE", &FnRate}, {u"XNPV", &FnXnpv}, {u"XIRR", &FnXirr}, {u"ACCRINT", &FnAccrint},
};

}  // namespace

std::span<const TXLSRoutineEntry> XLSFinanceRoutines() { return cFinanceRoutines; }
