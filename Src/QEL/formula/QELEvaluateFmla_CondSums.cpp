#include "QEL/formula/QELEvaluateFmla_CondSums.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "QEL/formula/QELEvaluateFmla_Common.h"
#include "QEL/formula/QELFormulaTypes.h"

namespace {

// The criterion of SUMIF as a value and an operator: an area is reduced by
// implicit intersection, else to its top-left cell; a text may start with
// an operator (equality when it does not).
bool CsCriterion(TValueStack& S, TXLSFormulaValue ACrit, TXLSVarValue& AVar, TXLSDbCondOperator& AOp)
{
  AOp = xdcoEQ;
  if (ACrit.RefType == xfrtArea && !S.MakeIntersect(ACrit)) {
    TXLSCellMMU* LCells = ACrit.Cells ? ACrit.Cells : S.GetCells();
    const int32_t c = ACrit.Col1, r = ACrit.Row1;
    TValueStack::GetCellValue(LCells, c, r, ACrit);
  }
  if (ACrit.ValType == xfvtString) {
    if (!ConditionStrToVarValue(ACrit.vStr, AOp, AVar, S.GetFormatSettings()))
      StrToVarValue(ACrit.vStr, AVar, S.GetFormatSettings());
    return true;
  }
  if (ACrit.RefType == xfrtRef) ACrit.RefType = xfrtNone;
  return FVToVarValue(ACrit, AVar);
}

void CsSumIf(TXLSFormulaEvaluator& E, int32_t AArgCount)
{
  TValueStack& S = *E.GetStack();
  TXLSFormulaValue LSumRange;
  if (AArgCount > 2) LSumRange = S.PopRes();
  const TXLSFormulaValue LCritArg = S.PopRes();
  const TXLSFormulaValue LRange = S.PopRes();
  TXLSVarValue LCrit;
  TXLSDbCondOperator LOp;
  if (!CsCriterion(S, LCritArg, LCrit, LOp)) return S.Push(errValue);
  TValStackIterator& LIt = *S.GetIterator();
  LIt.Clear();
  LIt.SetIgnoreError(false);
  if (AArgCount > 2) {
    if (LRange.RefType == xfrtNone || LSumRange.RefType == xfrtNone) return S.Push(errValue);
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
        TXLSVarValue LVar;
        if (V.ValType == xfvtUnknown || !FVToVarValue(V, LVar) || !CompareVarValue(LVar, LCrit, LOp)) continue;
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
    TXLSVarValue LVar;
    if (V.ValType == xfvtUnknown || !FVToVarValue(V, LVar) || !CompareVarValue(LVar, LCrit, LOp)) continue;
    if (V.ValType == xfvtError) return S.Push(V.vErr);
    if (V.ValType == xfvtFloat) LSum += V.vFloat;
  }
  XLSPushNumber(S, LSum);
}

void CsSumProduct(TXLSFormulaEvaluator& E, int32_t AArgCount)
{
  TValueStack& S = *E.GetStack();
  std::vector<TXLSFormulaValue> LAreas;
  for (int32_t i = 0; i < AArgCount; ++i) LAreas.push_back(S.PopRes());
  for (const TXLSFormulaValue& A : LAreas)
    if (A.RefType != xfrtArea || A.Col2 - A.Col1 != LAreas[0].Col2 - LAreas[0].Col1 ||
        A.Row2 - A.Row1 != LAreas[0].Row2 - LAreas[0].Row1)
      return S.Push(errValue);
  // Positions outside the store's used range are empty in every area that
  // starts there; only the first area's cut is walked.
  const TXLSFormulaValue& F = LAreas[0];
  const TXLSCellMMU* LFirstCells = F.Cells ? F.Cells : S.GetCells();
  const TXLSCellArea LDim = LFirstCells ? LFirstCells->GetDimension() : TXLSCellArea{};
  const int32_t c0 = std::max(F.Col1, LDim.Col1), c1 = std::min(F.Col2, LDim.Col2);
  const int32_t r0 = std::max(F.Row1, LDim.Row1), r1 = std::min(F.Row2, LDim.Row2);
  double LSum = 0;
  for (int32_t r = r0; r <= r1; ++r)
    for (int32_t c = c0; c <= c1; ++c) {
      double LProduct = 1;
      bool LTakesPart = true;
      for (const TXLSFormulaValue& A : LAreas) {
        double v;
        bool LEmpty;
        const TXc12CellError LErr =
            S.GetCellValueFloat(A.Cells ? A.Cells : S.GetCells(), A.Col1 + (c - F.Col1), A.Row1 + (r - F.Row1), v, LEmpty);
        if (LErr != errUnknown) return S.Push(LErr);
        if (LEmpty) {
          LTakesPart = false;
          break;
        }
        LProduct *= v;
      }
      if (LTakesPart) LSum += LProduct;
    }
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

constexpr TXLSRoutineEntry cCondSumRoutines[] = {
    {u"SUMIF", &CsSumIf},
    {u"SUMPRODUCT", &CsSumProduct},
    {u"SUBTOTAL", &CsSubtotal},
};

}  // namespace

std::span<const TXLSRoutineEntry> XLSCondSumRoutines() { return cCondSumRoutines; }
