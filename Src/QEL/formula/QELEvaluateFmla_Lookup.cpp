#include "QEL/formula/QELEvaluateFmla_Lookup.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Platform/Strings.h"
#include "QEL/formula/QELEvaluateFmla_Common.h"
#include "QEL/formula/QELTabulon.h"

namespace {

// The last row and column worth scanning in AValue's store: cells beyond
// the used range are empty, so a whole-column table costs no more than its
// filled part. False when the store has no cells.
bool LkUsedBounds(const TXLSFormulaValue& AValue, int32_t& ALastCol, int32_t& ALastRow)
{
  if (!AValue.Cells) return false;
  const TXLSCellArea d = AValue.Cells->Dimension();
  ALastCol = std::min(AValue.Col2, d.Col2);
  ALastRow = std::min(AValue.Row2, d.Row2);
  return true;
}

// A value reduced to one cell by implicit intersection; False when it
// stays an area.
bool LkSingle(TValueStack& S, TXLSFormulaValue& AValue)
{
  if (AValue.RefType == xfrtArea) S.MakeIntersect(AValue);
  return AValue.RefType != xfrtArea;
}

// The looked-up value reduced to one cell. An error it holds, typed or in
// its cell, is the result, as spreadsheets give it; an area that stays one
// is #N/A. False when the result is pushed.
bool LkLookedUp(TValueStack& S, TXLSFormulaValue& AValue)
{
  XLSMissingAsZero(AValue);
  if (!LkSingle(S, AValue)) {
    S.Push(errNA);
    return false;
  }
  if (AValue.ValType == xfvtError) {
    S.Push(AValue.vErr);
    return false;
  }
  return true;
}

// The lookup comparison of a cell with the looked-up value, both of the
// same kind: approximate takes a cell that is not greater (numbers, text
// without case), exact an equal one (text as a wildcard mask).
bool LkMatches(const TXLSFormulaValue& ACell, const TXLSFormulaValue& AValue, bool AApprox)
{
  switch (AValue.ValType) {
    case xfvtFloat: {
      const int c = XLSCompareNumbers(ACell.vFloat, AValue.vFloat);
      return AApprox ? c <= 0 : c == 0;
    }
    case xfvtBoolean: return ACell.vBool == AValue.vBool;
    case xfvtError: return ACell.vErr == AValue.vErr;
    case xfvtString:
      return AApprox ? CompareText(ACell.vStr, AValue.vStr) <= 0 : XLSWildcardMatch(ACell.vStr, AValue.vStr);
    default: return false;
  }
}

// CHOOSE: the index-th value as it stands (a reference stays one). A
// blank index reads as 0, which chooses nothing (#VALUE!).
void LkChoose(TXLSFormulaEvaluator& E, int32_t AArgCount)
{
  TValueStack& S = *E.GetStack();
  std::vector<TXLSFormulaValue> LArgs(size_t(std::max(AArgCount, 1)));
  for (int32_t i = AArgCount - 1; i >= 0; --i) LArgs[size_t(i)] = S.PopRes();
  const TXLSFormulaValue& LIndex = LArgs[0];
  double x = 0;
  TXc12CellError LError = errUnknown;
  if (!S.GetAsFloat(LIndex, x, LError) || LError != errUnknown)
    return S.Push(LError == errUnknown ? errValue : LError);
  const double n = std::trunc(x);
  if (!(n > 0 && n < AArgCount)) return S.Push(errValue);
  S.Push(LArgs[size_t(n)]);
}

// VLOOKUP (AVertical) and HLOOKUP. Every match replaces the remembered
// one: the last matching row or column wins.
void LkVHLookup(TXLSFormulaEvaluator& E, int32_t AArgCount, bool AVertical)
{
  TValueStack& S = *E.GetStack();
  bool LApprox = true;
  int32_t LIndex;
  if (AArgCount > 3 && !S.PopResBoolean(LApprox)) return;
  if (!S.PopResInt(LIndex)) return;
  const TXLSFormulaValue T = S.PopRes();
  TXLSFormulaValue V = S.PopRes();
  if (T.RefType == xfrtNone && T.ValType == xfvtError) return S.Push(T.vErr);
  if (T.RefType == xfrtNone || LIndex <= 0) return S.Push(errValue);
  if (!LkLookedUp(S, V)) return;
  const int64_t LLast = AVertical ? int64_t(T.Col2) - T.Col1 : int64_t(T.Row2) - T.Row1;
  if (int64_t(LIndex) - 1 > LLast) return S.Push(errRef);
  int32_t LLastCol, LLastRow;
  int64_t LFound = -1;
  if (LkUsedBounds(T, LLastCol, LLastRow)) {
    const int32_t LEnd = AVertical ? LLastRow : LLastCol;
    for (int32_t i = AVertical ? T.Row1 : T.Col1; i <= LEnd; ++i) {
      TXLSFormulaValue C;
      TValueStack::GetCellValue(T.Cells, AVertical ? T.Col1 : i, AVertical ? i : T.Row1, C);
      if (!C.Empty && C.ValType == V.ValType && LkMatches(C, V, LApprox)) LFound = i;
    }
  }
  if (LFound < 0) return S.Push(errNA);
  if (AVertical)
    S.Push(T.Cells, T.Col1 + LIndex - 1, int32_t(LFound));
  else
    S.Push(T.Cells, int32_t(LFound), T.Row1 + LIndex - 1);
}

void LkVLookup(TXLSFormulaEvaluator& E, int32_t AArgCount) { LkVHLookup(E, AArgCount, true); }
void LkHLookup(TXLSFormulaEvaluator& E, int32_t AArgCount) { LkVHLookup(E, AArgCount, false); }

// -1, 0, 1 as ACell is below, equal to or above AValue (same kind).
int LkOrder(const TXLSFormulaValue& ACell, const TXLSFormulaValue& AValue)
{
  switch (AValue.ValType) {
    case xfvtFloat: return XLSCompareNumbers(ACell.vFloat, AValue.vFloat);
    case xfvtBoolean: return int(ACell.vBool) - int(AValue.vBool);
    case xfvtError: return int(ACell.vErr) - int(AValue.vErr);
    case xfvtString: {
      const int c = CompareText(ACell.vStr, AValue.vStr);
      return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    default: return 1;
  }
}

void LkMatch(TXLSFormulaEvaluator& E, int32_t AArgCount)
{
  TValueStack& S = *E.GetStack();
  int32_t LType = 1;
  if (AArgCount > 2 && !S.PopResInt(LType)) return;
  const TXLSFormulaValue L = S.PopRes();
  TXLSFormulaValue V = S.PopRes();
  if (L.RefType == xfrtNone && L.ValType == xfvtError) return S.Push(L.vErr);
  if (!LkLookedUp(S, V)) return;
  if (!S.IsVector(L)) return S.Push(errNA);
  if (LType < -1 || LType > 1) return S.Push(errNA);
  const bool LColumn = L.Col1 == L.Col2;
  int32_t LLastCol, LLastRow;
  if (!LkUsedBounds(L, LLastCol, LLastRow)) return S.Push(errNA);
  const int32_t LEnd = LColumn ? LLastRow : LLastCol;
  const int32_t LStart = LColumn ? L.Row1 : L.Col1;
  int64_t LPos = -1;
  bool LFirst = true;
  for (int32_t i = LStart; i <= LEnd; ++i) {
    TXLSFormulaValue C;
    TValueStack::GetCellValue(L.Cells, LColumn ? L.Col1 : i, LColumn ? i : L.Row1, C);
    if (C.Empty || C.ValType != V.ValType) continue;
    const int o = LkOrder(C, V);
    const int64_t p = int64_t(i) - LStart + 1;
    if (LType == 0) {
      // Exact: a text is a wildcard pattern ("*", "?", "~").
      if (V.ValType == xfvtString ? XLSWildcardMatch(C.vStr, V.vStr) : o == 0) return S.Push(double(p));
      continue;
    }
    // Ascending (1) stops at the first greater value, descending (-1) at
    // the first smaller one.
    if (o == LType) {
      if (LFirst) return S.Push(errNA);
      break;
    }
    LFirst = false;
    LPos = p;
  }
  if (LType == 0 || LPos < 0) return S.Push(errNA);
  S.Push(double(LPos));
}

// ADDRESS: row and column absolute by the kind (1 both, 2 row, 3 column,
// 4 neither); the sheet name is put in front unquoted.
void LkAddress(TXLSFormulaEvaluator& E, int32_t AArgCount)
{
  TValueStack& S = *E.GetStack();
  std::u16string LSheet;
  bool LA1 = true;
  int32_t LAbs = 1, LCol, LRow;
  // A blank sheet name names no sheet.
  const bool LSheetGiven = AArgCount > 4 && !XLSIsMissingArg(S.PeekRes(0));
  if (AArgCount > 4 && !S.PopResStr(LSheet, true)) return;
  if (AArgCount > 3 && !S.PopResBoolean(LA1)) return;
  if (AArgCount > 2 && !S.PopResInt(LAbs)) return;
  if (!S.PopResInt(LCol) || !S.PopResInt(LRow)) return;
  if (!IsValidArea(LCol - 1, LRow - 1, LCol - 1, LRow - 1) || LCol < 1 || LRow < 1) return S.Push(errValue);
  const bool LAbsRow = LAbs != 3 && LAbs != 4;
  const bool LAbsCol = LAbs != 2 && LAbs != 4;
  const std::u16string LCell = ColRowToRefStr(LCol - 1, LRow - 1, LAbsCol, LAbsRow);
  S.Push(LSheetGiven ? LSheet + u"!" + LCell : LCell);
}

void LkRowsCols(TXLSFormulaEvaluator& E, bool ARows)
{
  TValueStack& S = *E.GetStack();
  const TXLSFormulaValue R = S.PopRes();
  if (R.RefType == xfrtRef) return S.Push(1.0);
  if (R.RefType != xfrtArea) return S.Push(errRef);
  S.Push(double(ARows ? XLSAreaRows(R) : XLSAreaCols(R)));
}

void LkRows(TXLSFormulaEvaluator& E, int32_t) { LkRowsCols(E, true); }
void LkColumns(TXLSFormulaEvaluator& E, int32_t) { LkRowsCols(E, false); }

void LkAreas(TXLSFormulaEvaluator& E, int32_t)
{
  TValueStack& S = *E.GetStack();
  const TXLSFormulaValue R = S.PopRes();
  if (R.RefType == xfrtNone) return S.Push(errValue);
  S.Push(1.0);
}

// ROW and COLUMN: the evaluation cell's without an argument, else the
// first row (column) of the reference, 1-based; anything else #REF!.
void LkRowCol(TXLSFormulaEvaluator& E, int32_t AArgCount, bool ARow)
{
  TValueStack& S = *E.GetStack();
  if (AArgCount < 1) return S.Push(double(int64_t(ARow ? S.GetRow() : S.GetCol()) + 1));
  const TXLSFormulaValue R = S.PopRes();
  if (R.RefType == xfrtNone) return S.Push(errRef);
  S.Push(double(int64_t(ARow ? R.Row1 : R.Col1) + 1));
}

void LkRow(TXLSFormulaEvaluator& E, int32_t AArgCount) { LkRowCol(E, AArgCount, true); }
void LkColumn(TXLSFormulaEvaluator& E, int32_t AArgCount) { LkRowCol(E, AArgCount, false); }

// OFFSET: the reference moved by rows and columns; a height or width
// other than 1 grows the moved area from its bottom right (positive) or
// top left (negative) corner. Bounds are worked in 64 bits and checked
// before a reference is made, so no shift can wrap.
void LkOffset(TXLSFormulaEvaluator& E, int32_t AArgCount)
{
  TValueStack& S = *E.GetStack();
  int32_t LWidth = 1, LHeight = 1, LCols, LRows;
  // A blank height or width is one not given.
  auto LSize = [&S](int32_t& ASize) {
    if (!XLSIsMissingArg(S.PeekRes(0))) return S.PopResInt(ASize);
    S.PopRes();
    return true;
  };
  if (AArgCount > 4 && !LSize(LWidth)) return;
  if (AArgCount > 3 && !LSize(LHeight)) return;
  if (!S.PopResInt(LCols) || !S.PopResInt(LRows)) return;
  const TXLSFormulaValue R = S.PopRes();
  if (R.RefType == xfrtNone) return S.Push(errValue);
  if (LHeight == 0 || LWidth == 0) return S.Push(errRef);
  int64_t c1 = int64_t(R.Col1) + LCols, c2 = int64_t(R.Col2) + LCols;
  int64_t r1 = int64_t(R.Row1) + LRows, r2 = int64_t(R.Row2) + LRows;
  if (LWidth > 1) c2 += LWidth - 1;
  if (LWidth < 0) c1 += int64_t(LWidth) + 1;
  if (LHeight > 1) r2 += LHeight - 1;
  if (LHeight < 0) r1 += int64_t(LHeight) + 1;
  const auto LInCol = [](int64_t c) { return c >= 0 && c <= 16383; };
  const auto LInRow = [](int64_t r) { return r >= 0 && r <= 1048575; };
  if (!LInCol(c1) || !LInCol(c2) || !LInRow(r1) || !LInRow(r2) || c1 > c2 || r1 > r2) return S.Push(errRef);
  if (c1 == c2 && r1 == r2) return S.Push(R.Cells, int32_t(c1), int32_t(r1));
  TXLSFormulaValue A;
  A.RefType = xfrtArea;
  A.Cells = R.Cells;
  A.Col1 = int32_t(c1);
  A.Col2 = int32_t(c2);
  A.Row1 = int32_t(r1);
  A.Row2 = int32_t(r2);
  S.Push(A);
}

// LOOKUP: the last cell of the lookup vector not above the value (same
// kind; text without case) gives the position read from the result
// vector. With two arguments the lookup vector is the result vector; a
// lookup "vector" that is one value gives that value when it matches,
// else #N/A.
void LkLookup(TXLSFormulaEvaluator& E, int32_t AArgCount)
{
  TValueStack& S = *E.GetStack();
  TXLSFormulaValue LResult;
  const bool LHaveResult = AArgCount > 2;
  if (LHaveResult) {
    LResult = S.PopRes();
    if (LResult.RefType != xfrtArea || !S.IsVector(LResult))
      return S.Push(LResult.RefType == xfrtNone && LResult.ValType == xfvtError ? LResult.vErr : errNA);
  }
  TXLSFormulaValue L = S.PopRes();
  TXLSFormulaValue V = S.PopRes();
  XLSMissingAsZero(L);  // a blank lookup vector is the one value 0
  if (L.RefType == xfrtNone && L.ValType == xfvtError) return S.Push(L.vErr);
  if (!LkLookedUp(S, V)) return;
  if (L.RefType != xfrtArea) {
    // One value (plain or one cell) as the lookup vector.
    TXLSFormulaValue C = L;
    if (C.RefType == xfrtRef) TValueStack::GetCellValue(C.Cells, C.Col1, C.Row1, C);
    if (C.Empty || C.ValType != V.ValType || V.ValType == xfvtError || !LkMatches(C, V, true)) return S.Push(errNA);
    if (LHaveResult) return S.Push(LResult.Cells, LResult.Col1, LResult.Row1);
    return S.Push(C);
  }
  if (!LHaveResult) {
    LResult = L;
    S.MakeVector(LResult, false);
  }
  S.MakeVector(L, true);
  const bool LColumn = L.Col1 == L.Col2 && L.Row1 != L.Row2;
  int32_t LLastCol, LLastRow;
  int64_t LPos = -1;
  if (LkUsedBounds(L, LLastCol, LLastRow)) {
    const int32_t LStart = LColumn ? L.Row1 : L.Col1;
    const int32_t LEnd = LColumn ? LLastRow : LLastCol;
    for (int32_t i = LStart; i <= LEnd; ++i) {
      TXLSFormulaValue C;
      TValueStack::GetCellValue(L.Cells, LColumn ? L.Col1 : i, LColumn ? i : L.Row1, C);
      if (!C.Empty && C.ValType == V.ValType && V.ValType != xfvtError && LkMatches(C, V, true))
        LPos = int64_t(i) - LStart;
    }
  }
  if (LPos < 0) return S.Push(errNA);
  const bool LDown = LResult.Col1 == LResult.Col2;
  const int64_t LCol = LDown ? LResult.Col1 : int64_t(LResult.Col1) + LPos;
  const int64_t LRow = LDown ? int64_t(LResult.Row1) + LPos : LResult.Row1;
  if (LCol > 16383 || LRow > 1048575) return S.Push(errNA);
  S.Push(LResult.Cells, int32_t(LCol), int32_t(LRow));
}

constexpr TXLSRoutineEntry cLookupRoutines[] = {
    {u"CHOOSE", &LkChoose},   {u"VLOOKUP", &LkVLookup}, {u"HLOOKUP", &LkHLookup}, {u"MATCH", &LkMatch},
    {u"ADDRESS", &LkAddress}, {u"ROWS", &LkRows},       {u"COLUMNS", &LkColumns}, {u"AREAS", &LkAreas},
    {u"ROW", &LkRow},         {u"COLUMN", &LkColumn},   {u"OFFSET", &LkOffset},   {u"LOOKUP", &LkLookup},
};

}  // namespace

std::span<const TXLSRoutineEntry> XLSLookupRoutines() { return cLookupRoutines; }
