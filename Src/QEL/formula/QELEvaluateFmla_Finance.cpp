#include "QEL/formula/QELEvaluateFmla_Finance.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "QEL/formula/QELEvaluateFmla_Common.h"

namespace {

// The annuity relation v(1+r)^n + p(1+rt)((1+r)^n-1)/r + f = 0 solved for
// each quantity (t 1 for payments at the start of a period).
double FnFV(double r, double n, double p, double v, bool t)
{
  if (r == 0) return -(v + p * n);
  const double q = std::pow(1 + r, n);
  return -(v * q + p * (1 + r * (t ? 1 : 0)) * (q - 1) / r);
}

double FnPMT(double r, double n, double v, double f, bool t)
{
  if (r == 0) return -(v + f) / n;
  const double q = std::pow(1 + r, n);
  return -(v * q + f) * r / ((1 + r * (t ? 1 : 0)) * (q - 1));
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
  double f, p, r;
  bool t;
  int32_t n;
  if (!FnFvType(S, AArgCount, 3, f, t) || !S.PopResFloat(p) || !S.PopResInt(n) || !S.PopResFloat(r)) return;
  if (r == 0) return XLSPushNumber(S, -(f + p * n));
  const double q = std::pow(1 + r, n);
  XLSPushNumber(S, -(f + p * (1 + r * (t ? 1 : 0)) * (q - 1) / r) / q);
}

void FnFv(TXLSFormulaEvaluator& E, int32_t AArgCount)
{
  TValueStack& S = *E.GetStack();
  double v, p, r;
  bool t;
  int32_t n;
  if (!FnFvType(S, AArgCount, 3, v, t) || !S.PopResFloat(p) || !S.PopResInt(n) || !S.PopResFloat(r)) return;
  XLSPushNumber(S, FnFV(r, n, p, v, t));
}

void FnPmt(TXLSFormulaEvaluator& E, int32_t AArgCount)
{
  TValueStack& S = *E.GetStack();
  double f, v, r;
  bool t;
  int32_t n;
  if (!FnFvType(S, AArgCount, 3, f, t) || !S.PopResFloat(v) || !S.PopResInt(n) || !S.PopResFloat(r)) return;
  if (n == 0) return S.Push(errDiv0);
  XLSPushNumber(S, FnPMT(r, n, v, f, t));
}

// NPER reads the payment as a whole number, as the other annuity functions
// read their second argument.
void FnNper(TXLSFormulaEvaluator& E, int32_t AArgCount)
{
  TValueStack& S = *E.GetStack();
  double f, v, r;
  bool t;
  int32_t p;
  if (!FnFvType(S, AArgCount, 3, f, t) || !S.PopResFloat(v) || !S.PopResInt(p) || !S.PopResFloat(r)) return;
  if (r == 0) {
    if (p == 0) return S.Push(errDiv0);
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
  if ((!AInterest && n <= 0) || LPer < 0 || LPer > n || n == 0) return S.Push(errNum);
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

// IRR by Newton's method from the guess: at most 100 steps, stopping when
// a step changes the rate by less than 1e-10 relative; no root is #NUM!.
void FnIrr(TXLSFormulaEvaluator& E, int32_t AArgCount)
{
  TValueStack& S = *E.GetStack();
  double r = 0.1;
  if (AArgCount > 1 && !S.PopResFloat(r)) return;
  std::vector<double> A;
  if (!S.DoCollectValues(A)) return;
  if (A.size() < 2) return S.Push(errNum);
  for (int LStep = 0; LStep < 100; ++LStep) {
    if (!(r > -1)) return S.Push(errNum);
    double f = 0, d = 0;
    for (size_t i = 0; i < A.size(); ++i) {
      const double q = std::pow(1 + r, double(i));
      f += A[i] / q;
      d -= double(i) * A[i] / (q * (1 + r));
    }
    if (d == 0 || !std::isfinite(f) || !std::isfinite(d)) return S.Push(errNum);
    const double LNext = r - f / d;
    if (std::fabs(LNext - r) <= 1e-10 * std::max(1.0, std::fabs(r))) return XLSPushNumber(S, LNext);
    r = LNext;
  }
  S.Push(errNum);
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

void FnVdb(TXLSFormulaEvaluator& E, int32_t AArgCount)
{
  TValueStack& S = *E.GetStack();
  double c, s, l, a, b, k = 2;
  bool LNoSwitch = false;
  if (AArgCount > 6 && !S.PopResBoolean(LNoSwitch)) return;
  if (AArgCount > 5 && !S.PopResFloat(k)) return;
  if (!S.PopResFloat(b) || !S.PopResFloat(a) || !S.PopResFloat(l) || !S.PopResFloat(s) || !S.PopResFloat(c)) return;
  if (s < 0 || c < 0 || a < 0 || b < 0 || l <= 0 || k <= 0 || a > l || b > l || a > b) return S.Push(errNum);
  const double q = 1 - k / l;
  const double LDeclining = c * (std::pow(q, a) - std::pow(q, b));
  XLSPushNumber(S, LNoSwitch ? LDeclining : std::max(LDeclining, (c - s) * (b - a) / l));
}

constexpr TXLSRoutineEntry cFinanceRoutines[] = {
    {u"PV", &FnPv},     {u"FV", &FnFv},     {u"PMT", &FnPmt},   {u"NPER", &FnNper}, {u"IPMT", &FnIPmt},
    {u"PPMT", &FnPPmt}, {u"ISPMT", &FnIsPmt}, {u"NPV", &FnNpv}, {u"IRR", &FnIrr},   {u"MIRR", &FnMirr},
    {u"SLN", &FnSln},   {u"SYD", &FnSyd},   {u"DB", &FnDb},     {u"DDB", &FnDdb},   {u"VDB", &FnVdb},
};

}  // namespace

std::span<const TXLSRoutineEntry> XLSFinanceRoutines() { return cFinanceRoutines; }
