#include "QEL/formula/QELEvaluateFmla_Stats.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "Platform/Strings.h"
#include "QEL/formula/QELEvaluateFmla_Common.h"
#include "QEL/formula/QELTabulon.h"

namespace {

// Walks the collected numbers of AArgCount arguments (the last first),
// AAll for the A forms. The first error value ends the walk and is
// answered (errUnknown when none).
template <typename F>
TXc12CellError StEach(TValueStack& S, int32_t AArgCount, bool AAll, F&& AOnNumber)
{
  TXc12CellError LError = errUnknown;
  for (int32_t i = 0; i < AArgCount; ++i) {
    const TXLSFormulaValue LArg = S.PopRes();
    if (LError == errUnknown) LError = S.EachCollected(LArg, AAll, AOnNumber);
  }
  return LError;
}

void StAverage(TXLSFormulaEvaluator& E, int32_t AArgCount, bool AAll)
{
  TValueStack& S = *E.GetStack();
  double LSum = 0;
  int64_t n = 0;
  const TXc12CellError LErr = StEach(S, AArgCount, AAll, [&](double v) {
    LSum += v;
    ++n;
  });
  if (LErr != errUnknown) return S.Push(LErr);
  if (n == 0) return S.Push(errDiv0);
  XLSPushNumber(S, LSum / double(n));
}

void StAverageN(TXLSFormulaEvaluator& E, int32_t AArgCount) { StAverage(E, AArgCount, false); }
void StAverageA(TXLSFormulaEvaluator& E, int32_t AArgCount) { StAverage(E, AArgCount, true); }

void StMinMax(TXLSFormulaEvaluator& E, int32_t AArgCount, bool AMax, bool AAll)
{
  TValueStack& S = *E.GetStack();
  double LBest = AMax ? -DBL_MAX : DBL_MAX;
  bool LAny = false;
  const TXc12CellError LErr = StEach(S, AArgCount, AAll, [&](double v) {
    LBest = AMax ? std::max(LBest, v) : std::min(LBest, v);
    LAny = true;
  });
  if (LErr != errUnknown) return S.Push(LErr);
  XLSPushNumber(S, LAny ? LBest : 0.0);
}

void StMin(TXLSFormulaEvaluator& E, int32_t n) { StMinMax(E, n, false, false); }
void StMax(TXLSFormulaEvaluator& E, int32_t n) { StMinMax(E, n, true, false); }
void StMinA(TXLSFormulaEvaluator& E, int32_t n) { StMinMax(E, n, false, true); }
void StMaxA(TXLSFormulaEvaluator& E, int32_t n) { StMinMax(E, n, true, true); }

// COUNT: a cell counts when it holds a number (areas walked only over the
// store's used range); a value given directly when it is a number, a
// logical value, a text that reads as a number or a blank argument (the
// number 0). Errors do not stop it.
void StCount(TXLSFormulaEvaluator& E, int32_t AArgCount)
{
  TValueStack& S = *E.GetStack();
  double n = 0;
  for (int32_t i = 0; i < AArgCount; ++i) {
    TXLSFormulaValue V = S.PopRes();
    XLSMissingAsZero(V);
    if (V.RefType == xfrtRef) {
      if (V.ValType == xfvtFloat) ++n;
    } else if (V.RefType == xfrtArea) {
      if (!V.Cells) continue;
      const TXLSCellArea d = V.Cells->Dimension();
      const int32_t LLastRow = std::min(V.Row2, d.Row2), LLastCol = std::min(V.Col2, d.Col2);
      for (int32_t r = V.Row1; r <= LLastRow; ++r)
        for (int32_t c = V.Col1; c <= LLastCol; ++c)
          if (TValueStack::GetCellType(V.Cells, c, r) == xfvtFloat) ++n;
    } else if (V.ValType == xfvtFloat || V.ValType == xfvtBoolean) {
      ++n;
    } else if (V.ValType == xfvtString) {
      double x;
      if (XLSTextToNumber(V.vStr, x, S.GetFormatSettings())) ++n;
    }
  }
  S.Push(n);
}

// COUNTA counts values of every kind, errors included, and a blank
// argument (the number 0).
void StCountA(TXLSFormulaEvaluator& E, int32_t AArgCount)
{
  TValueStack& S = *E.GetStack();
  TValStackIterator& LIt = *S.GetIterator();
  double n = 0;
  for (int32_t i = 0; i < AArgCount; ++i) {
    TXLSFormulaValue LArg = S.PopRes();
    XLSMissingAsZero(LArg);
    LIt.Clear();
    LIt.SetIgnoreError(false);
    LIt.BeginIterate(LArg, false);
    while (LIt.Next()) {
      const TXLSFormulaValue& V = LIt.GetResult();
      if (!V.Empty && V.ValType != xfvtUnknown) ++n;
    }
  }
  S.Push(n);
}

// The value counts as blank: no cell, no kind, or an empty text.
bool StIsBlank(const TXLSFormulaValue& V)
{
  return V.Empty || V.ValType == xfvtUnknown || (V.ValType == xfvtString && V.vStr.empty());
}

// COUNTBLANK: the blank cells of one range (empty texts count, error cells
// do not). The walk covers the part of the range inside the used range;
// every cell outside it is empty, so those are counted without a walk. A
// value given directly counts when blank; an error given directly is the
// result.
void StCountBlank(TXLSFormulaEvaluator& E, int32_t)
{
  TValueStack& S = *E.GetStack();
  const TXLSFormulaValue LArg = S.PopRes();
  if (LArg.RefType == xfrtNone && LArg.ValType == xfvtError) return S.Push(LArg.vErr);
  if (LArg.RefType != xfrtArea) return S.Push(StIsBlank(LArg) ? 1.0 : 0.0);
  TValStackIterator& LIt = *S.GetIterator();
  LIt.Clear();
  LIt.SetIgnoreError(false);
  LIt.BeginIterate(LArg, false);
  int64_t LFilled = 0;
  while (LIt.Next())
    if (!StIsBlank(LIt.GetResult())) ++LFilled;
  S.Push(double(S.AreaCellCount(LArg) - LFilled));
}

// The mean and the sum of squared deviations of a collection.
double StSumSq(const std::vector<double>& A, double& AMean)
{
  double LSum = 0;
  for (double v : A) LSum += v;
  AMean = LSum / double(A.size());
  double q = 0;
  for (double v : A) q += (v - AMean) * (v - AMean);
  return q;
}

// The collected numbers of all arguments; False with the error pushed.
bool StCollect(TValueStack& S, int32_t AArgCount, bool AAll, std::vector<double>& A)
{
  return AAll ? S.DoCollectAllValuesA(AArgCount, A) : S.DoCollectAllValues(AArgCount, A);
}

void StMedian(TXLSFormulaEvaluator& E, int32_t AArgCount)
{
  TValueStack& S = *E.GetStack();
  std::vector<double> A;
  if (!StCollect(S, AArgCount, false, A)) return;
  if (A.empty()) return S.Push(errNum);
  std::sort(A.begin(), A.end());
  const size_t m = A.size() / 2;
  XLSPushNumber(S, A.size() % 2 ? A[m] : (A[m - 1] + A[m]) / 2);
}

// MODE: the longest run of equal values, the smallest among equally long
// ones; no value twice is #N/A.
void StMode(TXLSFormulaEvaluator& E, int32_t AArgCount)
{
  TValueStack& S = *E.GetStack();
  std::vector<double> A;
  if (!StCollect(S, AArgCount, false, A)) return;
  if (A.empty()) return S.Push(errNum);
  std::sort(A.begin(), A.end());
  size_t LBest = 0, LBestLen = 0;
  for (size_t i = 0; i < A.size();) {
    size_t j = i;
    while (j < A.size() && A[j] == A[i]) ++j;
    if (j - i > LBestLen) {
      LBestLen = j - i;
      LBest = i;
    }
    i = j;
  }
  if (LBestLen == 1) return S.Push(errNA);
  XLSPushNumber(S, A[LBest]);
}

void StAveDev(TXLSFormulaEvaluator& E, int32_t AArgCount)
{
  TValueStack& S = *E.GetStack();
  std::vector<double> A;
  if (!StCollect(S, AArgCount, false, A)) return;
  if (A.empty()) return S.Push(errValue);
  double LMean;
  StSumSq(A, LMean);
  double d = 0;
  for (double v : A) d += std::fabs(v - LMean);
  XLSPushNumber(S, d / double(A.size()));
}

void StDevSq(TXLSFormulaEvaluator& E, int32_t AArgCount)
{
  TValueStack& S = *E.GetStack();
  std::vector<double> A;
  if (!StCollect(S, AArgCount, false, A)) return;
  if (A.empty()) return S.Push(errDiv0);
  double LMean;
  XLSPushNumber(S, StSumSq(A, LMean));
}

// VAR and VARA: sample variance over the stepped values.
void StVarSample(TXLSFormulaEvaluator& E, int32_t AArgCount, bool AAll)
{
  TValueStack& S = *E.GetStack();
  std::vector<double> A;
  const TXc12CellError LErr = StEach(S, AArgCount, AAll, [&](double v) { A.push_back(v); });
  if (LErr != errUnknown) return S.Push(LErr);
  // One value divides by zero: #DIV/0! like no value.
  if (A.size() < 2) return S.Push(errDiv0);
  double LMean;
  XLSPushNumber(S, StSumSq(A, LMean) / double(A.size() - 1));
}

void StVar(TXLSFormulaEvaluator& E, int32_t n) { StVarSample(E, n, false); }
void StVarA(TXLSFormulaEvaluator& E, int32_t n) { StVarSample(E, n, true); }

// VARP, VARPA (AVariance) and the standard deviations over the collection.
// A single value has no deviation: the population forms give 0 for it,
// the sample forms divide by zero; no value at all divides by zero in
// every form.
void StDispersion(TXLSFormulaEvaluator& E, int32_t AArgCount, bool AAll, bool APopulation, bool AVariance)
{
  TValueStack& S = *E.GetStack();
  std::vector<double> A;
  if (!StCollect(S, AArgCount, AAll, A)) return;
  double LMean = 0;
  if (AVariance) {
    if (A.empty()) return S.Push(errDiv0);
    return XLSPushNumber(S, StSumSq(A, LMean) / double(A.size()));
  }
  if (A.empty() || (!APopulation && A.size() < 2)) return S.Push(errDiv0);
  const double q = StSumSq(A, LMean);
  XLSPushNumber(S, std::sqrt(q / double(APopulation ? A.size() : A.size() - 1)));
}

void StVarP(TXLSFormulaEvaluator& E, int32_t n) { StDispersion(E, n, false, true, true); }
void StVarPA(TXLSFormulaEvaluator& E, int32_t n) { StDispersion(E, n, true, true, true); }
void StStdev(TXLSFormulaEvaluator& E, int32_t n) { StDispersion(E, n, false, false, false); }
void StStdevA(TXLSFormulaEvaluator& E, int32_t n) { StDispersion(E, n, true, false, false); }
void StStdevP(TXLSFormulaEvaluator& E, int32_t n) { StDispersion(E, n, false, true, false); }
void StStdevPA(TXLSFormulaEvaluator& E, int32_t n) { StDispersion(E, n, true, true, false); }

void StGeoMean(TXLSFormulaEvaluator& E, int32_t AArgCount)
{
  TValueStack& S = *E.GetStack();
  std::vector<double> A;
  if (!StCollect(S, AArgCount, false, A)) return;
  if (A.empty()) return S.Push(errNum);
  double l = 0;
  for (double v : A) {
    if (v <= 0) return S.Push(errNum);
    l += std::log(v);
  }
  XLSPushNumber(S, std::exp(l / double(A.size())));
}

// KURT (AKurt) and SKEW, sample forms. Too few values for the formula
// (four, three) divide by zero: #DIV/0!.
void StShape(TXLSFormulaEvaluator& E, int32_t AArgCount, bool AKurt)
{
  TValueStack& S = *E.GetStack();
  std::vector<double> A;
  if (!StCollect(S, AArgCount, false, A)) return;
  if (A.empty()) return S.Push(errNA);
  const double n = double(A.size());
  if (n < (AKurt ? 4 : 3)) return S.Push(errDiv0);
  double LMean;
  const double s = std::sqrt(StSumSq(A, LMean) / (n - 1));
  if (s == 0) return S.Push(errDiv0);
  double m = 0;
  for (double v : A) m += std::pow((v - LMean) / s, AKurt ? 4 : 3);
  if (AKurt)
    XLSPushNumber(S, m * n * (n + 1) / ((n - 1) * (n - 2) * (n - 3)) - 3 * (n - 1) * (n - 1) / ((n - 2) * (n - 3)));
  else
    XLSPushNumber(S, n * m / (n - 1) / (n - 2));
}

void StKurt(TXLSFormulaEvaluator& E, int32_t n) { StShape(E, n, true); }
void StSkew(TXLSFormulaEvaluator& E, int32_t n) { StShape(E, n, false); }

void StStandardize(TXLSFormulaEvaluator& E, int32_t)
{
  TValueStack& S = *E.GetStack();
  double x, m, d;
  if (!S.PopResFloat(d) || !S.PopResFloat(m) || !S.PopResFloat(x)) return;
  if (d < 0) return S.Push(errNum);
  if (d == 0) return S.Push(errDiv0);
  XLSPushNumber(S, (x - m) / d);
}

void StFisher(TXLSFormulaEvaluator& E, int32_t)
{
  TValueStack& S = *E.GetStack();
  double x;
  if (!S.PopResFloat(x)) return;
  if (x <= -1 || x >= 1) return S.Push(errNum);
  XLSPushNumber(S, 0.5 * std::log((1 + x) / (1 - x)));
}

void StFisherInv(TXLSFormulaEvaluator& E, int32_t)
{
  TValueStack& S = *E.GetStack();
  double y;
  if (!S.PopResFloat(y)) return;
  // tanh gives the same value without overflowing e^(2y).
  XLSPushNumber(S, std::tanh(y));
}

// TRIMMEAN: the mean of the sorted numbers of the array without the same
// number of values at each end, together the given fraction of them
// rounded down to an even count.
void StTrimMean(TXLSFormulaEvaluator& E, int32_t)
{
  TValueStack& S = *E.GetStack();
  double p;
  if (!S.PopResFloat(p)) return;
  if (p < 0 || p >= 1) {
    S.PopRes();  // the array is taken all the same
    return S.Push(errNum);
  }
  std::vector<double> A;
  if (!S.DoCollectValues(A)) return;
  if (A.empty()) return S.Push(errNum);
  std::sort(A.begin(), A.end());
  size_t t = size_t(std::floor(double(A.size()) * p));
  if (t % 2 != 0) --t;
  const size_t k = t / 2;
  double LSum = 0;
  for (size_t i = k; i < A.size() - k; ++i) LSum += A[i];
  XLSPushNumber(S, LSum / double(A.size() - 2 * k));
}

// PROB: the sum of the probabilities whose x value lies between the
// bounds (the upper one the lower one when not given). Only positions
// where both ranges hold numbers take part; a probability outside 0..1 is
// #NUM!, an error in either range the result, and ranges of different
// sizes have no pairs: #N/A.
void StProb(TXLSFormulaEvaluator& E, int32_t AArgCount)
{
  TValueStack& S = *E.GetStack();
  double LLower, LUpper;
  if (AArgCount > 3 && !S.PopResFloat(LUpper)) return;
  if (!S.PopResFloat(LLower)) return;
  if (AArgCount <= 3) LUpper = LLower;
  const TXLSFormulaValue LProbs = S.PopRes();
  const TXLSFormulaValue LXs = S.PopRes();
  if ((LProbs.RefType != xfrtNone || LXs.RefType != xfrtNone) && !S.AreasEqualSize(LProbs, LXs))
    return S.Push(errNA);
  TValStackIterator& LIt = *S.GetIterator();
  LIt.Clear();
  LIt.SetIgnoreError(false);
  LIt.BeginIterate(LProbs, LXs, false);
  double LSum = 0;
  while (LIt.Next()) {
    TXc12CellError LErr = errUnknown;
    if (LIt.ResIsError(LErr)) {
      LIt.Clear();
      return S.Push(LErr);
    }
    if (!LIt.ResIsFloat()) continue;
    const double p = LIt.GetResult().vFloat, x = LIt.GetLinked()->GetResult().vFloat;
    if (p < 0 || p > 1) {
      LIt.Clear();
      return S.Push(errNum);
    }
    if (LLower <= x && x <= LUpper) LSum += p;
  }
  LIt.Clear();
  XLSPushNumber(S, LSum);
}

// ---- Order statistics and ranks ---------------------------------------------

// The sorted numbers of the next argument; False with its error pushed.
bool StSorted(TValueStack& S, std::vector<double>& A)
{
  if (!S.DoCollectValues(A)) return false;
  std::sort(A.begin(), A.end());
  return true;
}

// The inclusive percentile p of a sorted, non-empty list.
double StPercentile(const std::vector<double>& A, double p)
{
  const double pos = double(A.size() - 1) * p;
  const size_t i = size_t(std::floor(pos));
  const double f = pos - double(i);
  if (f == 0 || i + 1 >= A.size()) return A[i];
  return A[i] + f * (A[i + 1] - A[i]);
}

void StPercentileK(TXLSFormulaEvaluator& E, int32_t)
{
  TValueStack& S = *E.GetStack();
  double k;
  if (!S.PopResFloat(k)) return;
  std::vector<double> A;
  if (!StSorted(S, A)) return;
  if (k < 0 || k > 1 || A.empty()) return S.Push(errNum);
  XLSPushNumber(S, StPercentile(A, k));
}

void StQuartile(TXLSFormulaEvaluator& E, int32_t)
{
  TValueStack& S = *E.GetStack();
  double q;
  if (!S.PopResFloat(q)) return;
  std::vector<double> A;
  if (!StSorted(S, A)) return;
  q = std::trunc(q);
  if (q < 0 || q > 4 || A.empty()) return S.Push(errNum);
  XLSPushNumber(S, StPercentile(A, q / 4));
}

void StSmall(TXLSFormulaEvaluator& E, int32_t)
{
  TValueStack& S = *E.GetStack();
  double k;
  if (!S.PopResFloat(k)) return;
  std::vector<double> A;
  if (!StSorted(S, A)) return;
  k = std::trunc(k);
  if (k < 1) return S.Push(errValue);
  if (k > double(A.size())) return S.Push(errNum);
  XLSPushNumber(S, A[size_t(k) - 1]);
}

// PERCENTRANK: the position of x in the sorted numbers as a fraction, not
// rounded; the significance is read and not used.
void StPercentRank(TXLSFormulaEvaluator& E, int32_t AArgCount)
{
  TValueStack& S = *E.GetStack();
  double LSig, x;
  if (AArgCount > 2 && !S.PopResFloat(LSig)) return;
  if (!S.PopResFloat(x)) return;
  std::vector<double> A;
  if (!StSorted(S, A)) return;
  if (A.empty()) return S.Push(errNum);
  if (x < A.front() || x > A.back()) return S.Push(errNA);
  if (A.size() == 1) return XLSPushNumber(S, x);
  size_t lo = 0, hi = A.size() - 1;
  while (hi - lo > 1) {
    const size_t mid = (lo + hi) / 2;
    if (x >= A[mid])
      lo = mid;
    else
      hi = mid;
  }
  while (lo > 0 && A[lo - 1] == x) --lo;
  const double d = double(A.size() - 1);
  if (x == A[lo]) return XLSPushNumber(S, double(lo) / d);
  XLSPushNumber(S, ((x - A[lo]) / (A[lo + 1] - A[lo]) + double(lo)) / d);
}

// RANK: ties take the last position of the tie.
void StRank(TXLSFormulaEvaluator& E, int32_t AArgCount)
{
  TValueStack& S = *E.GetStack();
  int32_t LOrder = 0;
  double x;
  if (AArgCount > 2 && !S.PopResInt(LOrder)) return;
  const TXLSFormulaValue R = S.PopRes();
  if (!S.PopResFloat(x)) return;
  double LUp = 0, LDown = 0;
  bool LEqual = false;
  // The numbers of the range; texts, logical values and blanks stand out.
  const TXc12CellError LErr = S.EachCollected(R, false, [&](double v) {
    const int c = XLSCompareNumbers(v, x);
    if (c <= 0) ++LUp;
    if (c >= 0) ++LDown;
    if (c == 0) LEqual = true;
  });
  if (LErr != errUnknown) return S.Push(LErr);
  if (!LEqual) return S.Push(errNA);
  S.Push(LOrder == 0 ? LDown : LUp);
}

// ---- Paired data -------------------------------------------------------------

enum TStPaired { spCorrel, spRsq, spSlope, spIntercept, spForecast, spSteyx };

// The pairs of two equally sized references where both values are numbers:
// AX the values of the last argument, AY those of the one before.
void StPaired(TXLSFormulaEvaluator& E, int32_t AArgCount, TStPaired AKind)
{
  TValueStack& S = *E.GetStack();
  const TXLSFormulaValue LX = S.PopRes();
  const TXLSFormulaValue LY = S.PopRes();
  double LAt = 0;
  if (AKind == spForecast && AArgCount > 2 && !S.PopResFloat(LAt)) return;
  if (!S.AreasEqualSize(LX, LY)) return S.Push(errNA);
  std::vector<double> X, Y;
  TValStackIterator& LIt = *S.GetIterator();
  LIt.Clear();
  LIt.SetIgnoreError(true);
  LIt.BeginIterate(LX, LY, false);
  while (LIt.Next())
    if (LIt.ResIsFloat()) {
      X.push_back(LIt.GetResult().vFloat);
      Y.push_back(LIt.GetLinked()->GetResult().vFloat);
    }
  LIt.Clear();
  const size_t n = X.size();
  if (n == 0 || (AKind == spSteyx && n <= 3)) return S.Push(errDiv0);
  double mx = 0, my = 0;
  for (size_t i = 0; i < n; ++i) {
    mx += X[i];
    my += Y[i];
  }
  mx /= double(n);
  my /= double(n);
  double xy = 0, xx = 0, yy = 0;
  for (size_t i = 0; i < n; ++i) {
    xy += (X[i] - mx) * (Y[i] - my);
    xx += (X[i] - mx) * (X[i] - mx);
    yy += (Y[i] - my) * (Y[i] - my);
  }
  switch (AKind) {
    case spCorrel:
    case spRsq: {
      if (xx == 0 || yy == 0) return S.Push(errDiv0);
      const double r = xy / std::sqrt(xx * yy);
      return XLSPushNumber(S, AKind == spRsq ? r * r : r);
    }
    case spSlope:
      if (xx == 0) return S.Push(errDiv0);
      return XLSPushNumber(S, xy / xx);
    case spIntercept:
      if (xx == 0) return S.Push(errDiv0);
      return XLSPushNumber(S, my - mx * (xy / xx));
    case spForecast:
      if (!(xx > 0)) return S.Push(errDiv0);
      return XLSPushNumber(S, xy / xx * LAt + (my - mx * (xy / xx)));
    case spSteyx:
      if (xx == 0 || yy == 0) return S.Push(errDiv0);
      return XLSPushNumber(S, std::sqrt(std::max(0.0, (yy - xy * xy / xx) / double(n - 2))));
  }
}

void StCorrel(TXLSFormulaEvaluator& E, int32_t n) { StPaired(E, n, spCorrel); }
void StRsq(TXLSFormulaEvaluator& E, int32_t n) { StPaired(E, n, spRsq); }
void StSlope(TXLSFormulaEvaluator& E, int32_t n) { StPaired(E, n, spSlope); }
void StIntercept(TXLSFormulaEvaluator& E, int32_t n) { StPaired(E, n, spIntercept); }
void StForecast(TXLSFormulaEvaluator& E, int32_t n) { StPaired(E, n, spForecast); }
void StSteyx(TXLSFormulaEvaluator& E, int32_t n) { StPaired(E, n, spSteyx); }

constexpr TXLSRoutineEntry cStatsRoutines[] = {
    {u"AVERAGE", &StAverageN},  {u"AVERAGEA", &StAverageA}, {u"MIN", &StMin},
    {u"MAX", &StMax},           {u"MINA", &StMinA},         {u"MAXA", &StMaxA},
    {u"COUNTA", &StCountA},     {u"COUNT", &StCount},     {u"MEDIAN", &StMedian},     {u"MODE", &StMode},
    {u"AVEDEV", &StAveDev},     {u"DEVSQ", &StDevSq},       {u"VAR", &StVar},
    {u"VARA", &StVarA},         {u"VARP", &StVarP},         {u"VARPA", &StVarPA},
    {u"STDEV", &StStdev},       {u"STDEVA", &StStdevA},     {u"STDEVP", &StStdevP},
    {u"STDEVPA", &StStdevPA},   {u"STDEV.S", &StStdev},     {u"STDEV.P", &StStdevP},
    {u"VAR.S", &StVar},         {u"VAR.P", &StVarP},        {u"COUNTBLANK", &StCountBlank},
    {u"TRIMMEAN", &StTrimMean}, {u"PROB", &StProb},   {u"GEOMEAN", &StGeoMean},   {u"KURT", &StKurt},
    {u"SKEW", &StSkew},         {u"STANDARDIZE", &StStandardize}, {u"FISHER", &StFisher},
    {u"FISHERINV", &StFisherInv},
    {u"SMALL", &StSmall},       {u"PERCENTILE", &StPercentileK}, {u"PERCENTILE.INC", &StPercentileK},
    {u"QUARTILE", &StQuartile}, {u"PERCENTRANK", &StPercentRank}, {u"PERCENTRANK.INC", &StPercentRank},
    {u"RANK", &StRank},         {u"RANK.EQ", &StRank},         {u"CORREL", &StCorrel},
    {u"PEARSON", &StCorrel},    {u"RSQ", &StRsq},              {u"SLOPE", &StSlope},
    {u"INTERCEPT", &StIntercept}, {u"FORECAST", &StForecast},  {u"STEYX", &StSteyx},
};

}  // namespace

std::span<const TXLSRoutineEntry> XLSStatsRoutines() { return cStatsRoutines; }
