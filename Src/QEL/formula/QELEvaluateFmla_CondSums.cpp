#include "QEL/formula/QELEvaluateFmla_CondSums.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string_view>
#include <vector>

#include "QEL/formula/QELEvaluateFmla_Common.h"
#include "QEL/formula/QELFormulaTypes.h"
#include "QEL/formula/QELTabulon.h"

namespace {

// The criterion of SUMIF as a value and an operator: an area is reduced by
// implicit intersection, else to its top-left cell; a text may start with
// an operator (equality when it does not). A blank, given as an argument
// or as an empty cell, is the number 0. Answers the error that is the
// result instead: the criterion's own error value (typed or in its cell;
// the text "#N/A" is a criterion that meets errors), or #VALUE!.
TXc12CellError CsCriterion(TValueStack& S, TXLSFormulaValue ACrit, TXLSVarValue& AVar, TXLSDbCondOperator& AOp)
{
  AOp = xdcoEQ;
  if (ACrit.RefType == xfrtArea && !S.MakeIntersect(ACrit)) {
    // Inside SUMPRODUCT's arguments a range of criteria is an array of
    // them, which one sum cannot answer.
    if (S.GetArrayContext()) return errValue;
    TXLSCellMMU* LCells = ACrit.Cells ? ACrit.Cells : S.GetCells();
    const int32_t c = ACrit.Col1, r = ACrit.Row1;
    TValueStack::GetCellValue(LCells, c, r, ACrit);
  }
  // The cell's value is the criterion; an empty cell leaves a value of no
  // kind, the blank.
  ACrit.RefType = xfrtNone;
  ACrit.Empty = false;
  XLSMissingAsZero(ACrit);
  if (ACrit.ValType == xfvtError) return ACrit.vErr;
  if (ACrit.ValType == xfvtString) {
    if (!ConditionStrToVarValue(ACrit.vStr, AOp, AVar, S.GetFormatSettings()))
      StrToVarValue(ACrit.vStr, AVar, S.GetFormatSettings());
    return errUnknown;
  }
  return FVToVarValue(ACrit, AVar) ? errUnknown : errValue;
}

// Whether the cell value V meets the criterion: "=" alone (the blank)
// meets the empty cells only, "<>" alone every other cell (an empty text
// included), so that the two split every range; the empty text meets the
// empty cells and the empty texts; "<>" with a value meets every cell that
// does not equal it, of whatever kind (a text that reads as the
// criterion's number equals it); other operators meet cells of the
// criterion's kind.
bool CsMeets(const TXLSFormulaValue& V, const TXLSVarValue& ACrit, TXLSDbCondOperator AOp,
             const TFormatSettings& AFS)
{
  const bool LCritEmpty = ACrit.ValType == xfvtString && ACrit.vStr.empty();
  const bool LBlank = V.Empty || V.ValType == xfvtUnknown;
  if (ACrit.Empty) return AOp == xdcoEQ ? LBlank : AOp == xdcoNE && !LBlank;
  if (LBlank) return LCritEmpty ? AOp == xdcoEQ : AOp == xdcoNE;
  if (LCritEmpty && AOp == xdcoNE) return true;
  TXLSVarValue LVar;
  FVToVarValue(V, LVar);
  double n;
  if ((AOp == xdcoEQ || AOp == xdcoNE) && ACrit.ValType == xfvtFloat && LVar.ValType == xfvtString &&
      XLSTextToNumber(LVar.vStr, n, AFS))
    return (XLSCompareNumbers(n, ACrit.vFloat) == 0) == (AOp == xdcoEQ);
  return CompareVarValue(LVar, ACrit, AOp);
}

void CsSumIf(TXLSFormulaEvaluator& E, int32_t AArgCount)
{
  TValueStack& S = *E.GetStack();
  TXLSFormulaValue LSumRange;
  if (AArgCount > 2) LSumRange = S.PopRes();
  const TXLSFormulaValue LCritArg = S.PopRes();
  const TXLSFormulaValue LRange = S.PopRes();
  // (An error given directly is the result before the routine runs.)
  if (AArgCount > 2 && (LRange.RefType == xfrtNone || LSumRange.RefType == xfrtNone)) return S.Push(errValue);
  TXLSVarValue LCrit;
  TXLSDbCondOperator LOp;
  const TXc12CellError LCritError = CsCriterion(S, LCritArg, LCrit, LOp);
  if (LCritError != errUnknown) return S.Push(LCritError);
  TValStackIterator& LIt = *S.GetIterator();
  LIt.Clear();
  LIt.SetIgnoreError(false);
  if (AArgCount > 2) {
    // The sum range takes the range's shape from its own top-left cell:
    // each matching cell adds the sum cell at the same offset.
    double LSum = 0;
    const TXLSCellMMU* LSumCells = LSumRange.Cells ? LSumRange.Cells : S.GetCells();
    const TXLSCellMMU* LCells = LRange.Cells ? LRange.Cells : S.GetCells();
    const TXLSCellArea LDim = LCells ? LCells->GetDimension() : TXLSCellArea{};
    const int32_t LFirstCol = std::max(LRange.Col1, LDim.Col1), LLastCol = std::min(LRange.Col2, LDim.Col2);
    const int32_t LFirstRow = std::max(LRange.Row1, LDim.Row1), LLastRow = std::min(LRange.Row2, LDim.Row2);
    for (int32_t r = LFirstRow; r <= LLastRow; ++r)
      for (int32_t c = LFirstCol; c <= LLastCol; ++c) {
        TXLSFormulaValue V;
        TValueStack::GetCellValue(LCells, c, r, V);
        if (!CsMeets(V, LCrit, LOp, S.GetFormatSettings())) continue;
        TXLSFormulaValue W;
        TValueStack::GetCellValue(LSumCells, LSumRange.Col1 + (c - LRange.Col1), LSumRange.Row1 + (r - LRange.Row1),
                                  W);
        if (W.ValType == xfvtError) return S.Push(W.vErr);
        if (W.ValType == xfvtFloat) LSum += W.vFloat;
      }
    return XLSPushNumber(S, LSum);
  }
  LIt.BeginIterate(LRange, false);
  double LSum = 0;
  while (LIt.Next()) {
    const TXLSFormulaValue& V = LIt.GetResult();
    if (!CsMeets(V, LCrit, LOp, S.GetFormatSettings())) continue;
    if (V.ValType == xfvtError) return S.Push(V.vErr);
    if (V.ValType == xfvtFloat) LSum += V.vFloat;
  }
  XLSPushNumber(S, LSum);
}

// SUMPRODUCT: the sum of the products of the values at each position of
// arguments of one shape (a value given directly is one position). Its
// arguments are arrays: an operator or a function of values over an area
// inside them gives a value per position (TValueStack::MakeArray,
// MakeCallArray). Only numbers multiply: a text, a
// logical value or a blank in an area or an array makes the product 0 (a
// logical value counts as 1 or 0 only through arithmetic, "--(r>0)"). An
// error counts wherever it stands: the first position's in order wins.
void CsSumProduct(TXLSFormulaEvaluator& E, int32_t AArgCount)
{
  TValueStack& S = *E.GetStack();
  std::vector<TXLSFormulaValue> LArgs;
  for (int32_t i = 0; i < AArgCount; ++i) LArgs.push_back(S.PopRes());
  int64_t LCols = 1, LRows = 1;
  for (size_t i = 0; i < LArgs.size(); ++i) {
    int64_t c, r;
    S.ArrayShape(LArgs[i], c, r);
    if (i == 0) {
      LCols = c;
      LRows = r;
    } else if (c != LCols || r != LRows) {
      return S.Push(errValue);
    }
  }
  TXLSPositionWalk LWalk;
  for (const TXLSFormulaValue& A : LArgs) S.AddArrayAreas(A, LWalk);
  // The product at one position; False with AError at an error.
  auto ProductAt = [&](int64_t APosition, double& AProduct, TXc12CellError& AError) {
    AProduct = 1;
    for (const TXLSFormulaValue& A : LArgs) {
      TXLSFormulaValue V;
      S.ArrayAt(A, APosition, V);
      if (V.ValType == xfvtError) {
        AError = V.vErr;
        return false;
      }
      // A number typed or computed as an argument counts as itself.
      double v = 0;
      TXc12CellError LErr = errUnknown;
      if (V.ValType == xfvtFloat)
        v = V.vFloat;
      else if (A.RefType == xfrtNone && A.Array < 0 && S.GetAsFloat(V, v, LErr) && LErr != errUnknown) {
        AError = LErr;
        return false;
      }
      AProduct *= v;
    }
    return true;
  };
  // The walk visits the positions where some area has a cell; at all the
  // others every area is empty, so they share one product, taken at the
  // first of them.
  const int64_t LTotal = LCols * LRows;
  int64_t LVisited = 0, LNext = 0;
  double LSum = 0, LProduct;
  TXc12CellError LError = errUnknown;
  int64_t LGapPosition = -1;
  double LGapProduct = 0;
  int64_t k;
  while (LWalk.Next(k)) {
    if (k >= LTotal) break;
    if (k > LNext && LGapPosition < 0) {
      LGapPosition = LNext;
      if (!ProductAt(LGapPosition, LGapProduct, LError)) return S.Push(LError);
    }
    if (!ProductAt(k, LProduct, LError)) return S.Push(LError);
    LSum += LProduct;
    ++LVisited;
    LNext = k + 1;
  }
  if (LGapPosition < 0 && LNext < LTotal) {
    LGapPosition = LNext;
    if (!ProductAt(LGapPosition, LGapProduct, LError)) return S.Push(LError);
  }
  if (LGapPosition >= 0) LSum += LGapProduct * double(LTotal - LVisited);
  XLSPushNumber(S, LSum);
}

// SUBTOTAL: the function number picks an aggregate applied to the other
// arguments (101..111 the same ones leaving hidden rows out; the cell
// store has no hidden rows).
void CsSubtotal(TXLSFormulaEvaluator& E, int32_t AArgCount)
{
  static constexpr std::u16string_view cNames[] = {u"AVERAGE", u"COUNT", u"COUNTA", u"MAX", u"MIN", u"PRODUCT",
                                                   u"STDEV",   u"STDEVP", u"SUM",   u"VAR", u"VARP"};
  TValueStack& S = *E.GetStack();
  std::vector<TXLSFormulaValue> LArgs(size_t(std::max(AArgCount, 1)));
  for (int32_t i = AArgCount - 1; i >= 0; --i) LArgs[size_t(i)] = S.PopRes();
  double x = 0;
  TXc12CellError LError = errUnknown;
  if (!S.GetAsFloat(LArgs[0], x, LError)) return S.Push(errValue);
  if (LError != errUnknown) return S.Push(LError);
  const double n = std::trunc(x);
  const int32_t k = n >= 1 && n <= 11 ? int32_t(n) : n >= 101 && n <= 111 ? int32_t(n) - 100 : 0;
  if (k == 0 || AArgCount < 2) return S.Push(errValue);
  const TXLSFunctionRoutine LRoutine =
      XLSFunctionRoutine(G_XLSExcelFuncNames().FindId(cNames[size_t(k - 1)]), false);
  if (!LRoutine) return S.Push(errNA);
  // The other arguments go back on the stack as the aggregate's own.
  for (size_t i = 1; i < LArgs.size(); ++i) S.Push(LArgs[i]);
  S.SetResult(AArgCount - 1);
  LRoutine(E, AArgCount - 1);
}

// The cells of AValue that hold no error, copied into ACopy from ANext on
// down its columns; False when AValue is no reference. Only the used range
// is read, so the copy is never larger than the store it comes from.
bool CsCopyWithoutErrors(const TXLSFormulaValue& AValue, TXLSCellStore& ACopy, int64_t& ANext)
{
  if (AValue.RefType == xfrtNone) return false;
  if (!AValue.Cells) return true;
  const TXLSCellArea d = AValue.Cells->Dimension();
  const int32_t LLastCol = std::min(AValue.Col2, d.Col2);
  const int32_t LLastRow = std::min(AValue.Row2, d.Row2);
  for (int32_t r = AValue.Row1; r <= LLastRow; ++r)
    for (int32_t c = AValue.Col1; c <= LLastCol; ++c) {
      TXLSFormulaValue C;
      TValueStack::GetCellValue(AValue.Cells, c, r, C);
      if (C.Empty) continue;
      const int32_t LCol = int32_t(ANext / 1048576), LRow = int32_t(ANext % 1048576);
      switch (C.ValType) {
        case xfvtFloat: ACopy.SetFloat(LCol, LRow, C.vFloat); break;
        case xfvtString: ACopy.SetString(LCol, LRow, C.vStr); break;
        case xfvtBoolean: ACopy.SetBoolean(LCol, LRow, C.vBool); break;
        default: continue;
      }
      ++ANext;
    }
  return true;
}

// AGGREGATE: the function number picks an aggregate of the references
// after the options; 15 and up take a last argument k. The options that
// ignore error values hand the aggregate a copy of the references' cells
// without them. 14 (LARGE), 18 and 19 have no routine here: #N/A.
void CsAggregate(TXLSFormulaEvaluator& E, int32_t AArgCount)
{
  static constexpr std::u16string_view cNames[] = {
      u"AVERAGE", u"COUNT", u"COUNTA", u"MAX",  u"MIN",   u"PRODUCT",        u"STDEV", u"STDEVP",   u"SUM", u"VAR",
      u"VARP",    u"MEDIAN", u"MODE",  u"",     u"SMALL", u"PERCENTILE.INC", u"QUARTILE", u"",    u""};
  TValueStack& S = *E.GetStack();
  std::vector<TXLSFormulaValue> LArgs(size_t(std::max(AArgCount, 2)));
  for (int32_t i = AArgCount - 1; i >= 0; --i) LArgs[size_t(i)] = S.PopRes();
  // A blank function number or option is 0.
  XLSMissingAsZero(LArgs[0]);
  XLSMissingAsZero(LArgs[1]);
  double LNum = 0, LOpt = 0;
  TXc12CellError LError = errUnknown;
  if (!S.GetAsFloat(LArgs[1], LOpt, LError)) return S.Push(errValue);
  if (LError != errUnknown) return S.Push(LError);
  if (!S.GetAsFloat(LArgs[0], LNum, LError)) return S.Push(errValue);
  if (LError != errUnknown) return S.Push(LError);
  const double n = std::trunc(LNum), o = std::trunc(LOpt);
  if (!(o >= 0 && o <= 7) || !(n >= 1 && n <= 19) || AArgCount < 3) return S.Push(errValue);
  const int32_t k = int32_t(n);
  if (k >= 14 && AArgCount <= 3) return S.Push(errValue);
  const std::u16string_view LName = cNames[size_t(k - 1)];
  // SMALL, the percentiles and QUARTILE are fixed-argument routines.
  const int32_t LId = LName.empty() ? -1 : G_XLSExcelFuncNames().FindId(LName);
  TXLSFunctionRoutine LRoutine = LId < 0 ? nullptr : XLSFunctionRoutine(LId, false);
  if (!LRoutine && LId >= 0) LRoutine = XLSFunctionRoutine(LId, true);
  if (!LRoutine) return S.Push(errNA);
  const bool LIgnoreErrors = o == 3 || o == 6 || o == 7;
  // The last argument of SMALL and the percentiles is k, never filtered.
  const size_t LDataEnd = k >= 15 ? LArgs.size() - 1 : LArgs.size();
  int32_t LCount = 0;
  if (LIgnoreErrors) {
    auto LCopy = std::make_unique<TXLSCellStore>();
    int64_t LNext = 0;
    std::vector<TXLSFormulaValue> LPlain;
    for (size_t i = 2; i < LDataEnd; ++i)
      if (!CsCopyWithoutErrors(LArgs[i], *LCopy, LNext)) LPlain.push_back(LArgs[i]);
    TXLSCellStore* LStore = LCopy.get();
    S.AddGarbage(std::move(LCopy));
    for (const TXLSFormulaValue& v : LPlain) S.Push(v);
    LCount = int32_t(LPlain.size());
    if (LNext > 0) {
      TXLSFormulaValue A;
      A.RefType = xfrtArea;
      A.Cells = LStore;
      A.Col1 = 0;
      A.Row1 = 0;
      A.Col2 = int32_t((LNext - 1) / 1048576);
      A.Row2 = LNext > 1048576 ? 1048575 : int32_t(LNext - 1);
      S.Push(A);
      ++LCount;
    }
    // Nothing left to aggregate: an empty area of the copy stands in.
    if (LCount == 0) {
      TXLSFormulaValue A;
      A.RefType = xfrtArea;
      A.Cells = LStore;
      S.Push(A);
      LCount = 1;
    }
  } else {
    for (size_t i = 2; i < LDataEnd; ++i) S.Push(LArgs[i]);
    LCount = int32_t(LDataEnd - 2);
  }
  if (LDataEnd < LArgs.size()) {
    S.Push(LArgs.back());
    ++LCount;
  }
  S.SetResult(LCount);
  LRoutine(E, LCount);
}

constexpr TXLSRoutineEntry cCondSumRoutines[] = {
    {u"SUMIF", &CsSumIf},
    {u"SUMPRODUCT", &CsSumProduct},
    {u"SUBTOTAL", &CsSubtotal},
    {u"AGGREGATE", &CsAggregate},
};

}  // namespace

std::span<const TXLSRoutineEntry> XLSCondSumRoutines() { return cCondSumRoutines; }
