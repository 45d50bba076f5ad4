#include "QEL/formula/QELEvaluateFmla_Logic.h"

#include "Platform/Strings.h"
#include "QEL/formula/QELEvaluateFmla_Common.h"

namespace {

void LgcIf(TXLSFormulaEvaluator& E, int32_t AArgCount)
{
  TValueStack& S = *E.GetStack();
  TXLSFormulaValue LElse;
  LElse.ValType = xfvtBoolean;
  if (AArgCount > 2) LElse = S.PopRes();
  const TXLSFormulaValue LThen = S.PopRes();
  const TXLSFormulaValue LCond = S.PopRes();
  bool b;
  const TXc12CellError LErr = S.GetAsBoolean(LCond, b);
  if (LErr != errUnknown) return S.Push(LErr);
  S.Push(b ? LThen : LElse);
}

// AND and OR over every value of every argument; the first value that
// reads as an error is the result, and arguments without a single number
// or logical value are #VALUE!. A blank argument is FALSE.
void LgcAndOr(TXLSFormulaEvaluator& E, int32_t AArgCount, bool AAnd)
{
  TValueStack& S = *E.GetStack();
  bool LResult = AAnd;
  bool LAny = false;
  TXc12CellError LError = errUnknown;
  TValStackIterator& LIt = *S.GetIterator();
  for (int32_t i = 0; i < AArgCount; ++i) {
    TXLSFormulaValue LArg = S.PopRes();
    if (LError != errUnknown) continue;
    XLSMissingAsZero(LArg);
    LIt.Clear();
    LIt.SetIgnoreError(false);
    LIt.BeginIterate(LArg, false);
    while (LIt.Next()) {
      const TXLSFormulaValue& V = LIt.GetResult();
      if (V.ValType == xfvtUnknown) continue;
      // A text met in a reference or an area is passed over; only a text
      // given directly must read as a logical value.
      if (V.ValType == xfvtString && LArg.RefType != xfrtNone) continue;
      bool b;
      const TXc12CellError LErr = S.GetAsBoolean(V, b);
      if (LErr != errUnknown) {
        LError = LErr;
        break;
      }
      LAny = true;
      if (AAnd)
        LResult = LResult && b;
      else
        LResult = LResult || b;
    }
  }
  if (LError != errUnknown) return S.Push(LError);
  if (!LAny) return S.Push(errValue);
  S.Push(LResult);
}

void LgcAnd(TXLSFormulaEvaluator& E, int32_t AArgCount) { LgcAndOr(E, AArgCount, true); }
void LgcOr(TXLSFormulaEvaluator& E, int32_t AArgCount) { LgcAndOr(E, AArgCount, false); }

void LgcNot(TXLSFormulaEvaluator& E, int32_t)
{
  TValueStack& S = *E.GetStack();
  bool b;
  if (!S.PopResBoolean(b)) return;
  S.Push(!b);
}

void LgcTrue(TXLSFormulaEvaluator& E, int32_t) { E.GetStack()->Push(true); }
void LgcFalse(TXLSFormulaEvaluator& E, int32_t) { E.GetStack()->Push(false); }
void LgcNa(TXLSFormulaEvaluator& E, int32_t) { E.GetStack()->Push(errNA); }

void LgcIsNa(TXLSFormulaEvaluator& E, int32_t)
{
  TValueStack& S = *E.GetStack();
  const TXLSFormulaValue V = S.PopRes();
  S.Push(S.GetAsError(V) == errNA);
}

void LgcIsError(TXLSFormulaEvaluator& E, int32_t)
{
  TValueStack& S = *E.GetStack();
  const TXLSFormulaValue V = S.PopRes();
  S.Push(S.GetAsError(V) != errUnknown);
}

// The value's own kind (an area is read at its cell before the routine
// runs, see the dispatch's functions of values).
template <TXLSFormulaValueType AType>
void LgcIsKind(TXLSFormulaEvaluator& E, int32_t)
{
  TValueStack& S = *E.GetStack();
  const TXLSFormulaValue V = S.PopRes();
  S.Push(V.ValType == AType);
}

void LgcIsNonText(TXLSFormulaEvaluator& E, int32_t)
{
  TValueStack& S = *E.GetStack();
  const TXLSFormulaValue V = S.PopRes();
  TXLSFormulaValueType LType;
  S.GetAsValueType(V, LType);
  S.Push(LType != xfvtString);
}

void LgcIsRef(TXLSFormulaEvaluator& E, int32_t)
{
  TValueStack& S = *E.GetStack();
  const TXLSFormulaValue V = S.PopRes();
  S.Push(V.RefType != xfrtNone);
}

void LgcIsBlank(TXLSFormulaEvaluator& E, int32_t)
{
  TValueStack& S = *E.GetStack();
  const TXLSFormulaValue V = S.PopRes();
  if (V.RefType == xfrtNone) return S.Push(false);
  S.Push(TValueStack::GetCellBlank(V.Cells ? V.Cells : S.GetCells(), V.Col1, V.Row1));
}

// The number of a number; a logical value is 1 or 0, as wherever a
// logical value is read as a number, typed, computed or in a cell alike;
// an error is the result; 0 for anything else (a text, an empty cell).
void LgcN(TXLSFormulaEvaluator& E, int32_t)
{
  TValueStack& S = *E.GetStack();
  const TXLSFormulaValue V = S.PopRes();
  switch (V.ValType) {
    case xfvtFloat: return S.Push(V.vFloat);
    case xfvtBoolean: return S.Push(V.vBool ? 1.0 : 0.0);
    case xfvtError: return S.Push(V.vErr);
    default: return S.Push(0.0);
  }
}

void LgcErrorType(TXLSFormulaEvaluator& E, int32_t)
{
  TValueStack& S = *E.GetStack();
  const TXLSFormulaValue V = S.PopRes();
  if (V.RefType == xfrtArea || V.ValType != xfvtError || V.vErr == errUnknown || V.vErr >= Xc12CellErrorCount)
    return S.Push(errNA);
  // The kinds are numbered as their enumeration: #NULL! 1 .. #GETTING_DATA 8.
  S.Push(double(V.vErr));
}

// TYPE: 1 for a number and a blank argument (the number 0), 2 a text, 4
// a logical value, 16 an error and a value without kind (an empty cell).
void LgcType(TXLSFormulaEvaluator& E, int32_t)
{
  TValueStack& S = *E.GetStack();
  TXLSFormulaValue V = S.PopRes();
  XLSMissingAsZero(V);
  switch (V.ValType) {
    case xfvtFloat: return S.Push(1.0);
    case xfvtString: return S.Push(2.0);
    case xfvtBoolean: return S.Push(4.0);
    default: return S.Push(16.0);
  }
}

// INFO answers nothing about the system it runs on: only the one harmless
// type text has an answer.
void LgcInfo(TXLSFormulaEvaluator& E, int32_t)
{
  TValueStack& S = *E.GetStack();
  std::u16string LType;
  if (!S.PopResStr(LType, false)) return;
  for (char16_t& c : LType)
    if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
  if (LType == u"pig") return S.Push(u"Oink!");
  S.Push(errNA);
}

void LgcIfError(TXLSFormulaEvaluator& E, int32_t)
{
  TValueStack& S = *E.GetStack();
  const TXLSFormulaValue LAlt = S.PopRes();
  const TXLSFormulaValue V = S.PopRes();
  S.Push(V.ValType == xfvtError ? LAlt : V);
}

constexpr TXLSRoutineEntry cLogicRoutines[] = {
    {u"IF", &LgcIf},
    {u"AND", &LgcAnd},
    {u"OR", &LgcOr},
    {u"NOT", &LgcNot},
    {u"TRUE", &LgcTrue},
    {u"FALSE", &LgcFalse},
    {u"NA", &LgcNa},
    {u"ISNA", &LgcIsNa},
    {u"ISERROR", &LgcIsError},
    {u"ISERR", &LgcIsKind<xfvtError>},
    {u"ISTEXT", &LgcIsKind<xfvtString>},
    {u"ISNUMBER", &LgcIsKind<xfvtFloat>},
    {u"ISLOGICAL", &LgcIsKind<xfvtBoolean>},
    {u"ISNONTEXT", &LgcIsNonText},
    {u"ISREF", &LgcIsRef},
    {u"ISBLANK", &LgcIsBlank},
    {u"N", &LgcN},
    {u"ERROR.TYPE", &LgcErrorType},
    {u"TYPE", &LgcType},
    {u"INFO", &LgcInfo},
    {u"IFERROR", &LgcIfError},
};

}  // namespace

std::span<const TXLSRoutineEntry> XLSLogicRoutines() { return cLogicRoutines; }
