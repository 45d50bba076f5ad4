#include "QEL/formula/QELEvaluateFmla_Text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Platform/DateTimeText.h"
#include "Platform/Strings.h"
#include "Platform/Unicode.h"
#include "QEL/formula/QELEvaluateFmla_Common.h"
#include "QEL/formula/QELMask.h"

namespace {

void TxtLen(TXLSFormulaEvaluator& E, int32_t)
{
  TValueStack& S = *E.GetStack();
  std::u16string t;
  if (!S.PopResStr(t, true)) return;
  S.Push(double(t.size()));
}

// MID with a start below 1 or a negative count is #VALUE!.
void TxtMid(TXLSFormulaEvaluator& E, int32_t)
{
  TValueStack& S = *E.GetStack();
  int32_t LStart, LCount;
  std::u16string t;
  if (!S.PopResInt(LCount) || !S.PopResInt(LStart) || !S.PopResStr(t, true)) return;
  if (LStart < 1 || LCount < 0) return S.Push(errValue);
  if (size_t(LStart) > t.size()) return S.Push(u"");
  S.Push(t.substr(size_t(LStart) - 1, size_t(LCount)));
}

void TxtLeftRight(TXLSFormulaEvaluator& E, int32_t AArgCount, bool ALeft)
{
  TValueStack& S = *E.GetStack();
  int32_t n = 1;
  std::u16string t;
  if (AArgCount > 1 && !S.PopResInt(n)) return;
  if (!S.PopResStr(t, true)) return;
  if (n <= 0) return S.Push(u"");
  if (size_t(n) >= t.size()) return S.Push(t);
  S.Push(ALeft ? t.substr(0, size_t(n)) : t.substr(t.size() - size_t(n)));
}

void TxtLeft(TXLSFormulaEvaluator& E, int32_t AArgCount) { TxtLeftRight(E, AArgCount, true); }
void TxtRight(TXLSFormulaEvaluator& E, int32_t AArgCount) { TxtLeftRight(E, AArgCount, false); }

// The result's size is known before it is built: REPT("x", 2E9) is
// #VALUE! without allocating.
void TxtRept(TXLSFormulaEvaluator& E, int32_t)
{
  TValueStack& S = *E.GetStack();
  double LCount;
  std::u16string t;
  if (!S.PopResFloat(LCount) || !S.PopResStr(t, true)) return;
  LCount = std::trunc(LCount);
  if (LCount < 0) return S.Push(errValue);
  if (t.empty() || LCount == 0) return S.Push(u"");
  if (LCount * double(t.size()) > double(XLSMaxTextResult)) return S.Push(errValue);
  std::u16string r;
  r.reserve(t.size() * size_t(LCount));
  for (size_t i = 0; i < size_t(LCount); ++i) r += t;
  S.Push(r);
}

void TxtLower(TXLSFormulaEvaluator& E, int32_t)
{
  TValueStack& S = *E.GetStack();
  std::u16string t;
  if (!S.PopResStr(t, true)) return;
  S.Push(AnsiLowerCase(t));
}

void TxtUpper(TXLSFormulaEvaluator& E, int32_t)
{
  TValueStack& S = *E.GetStack();
  std::u16string t;
  if (!S.PopResStr(t, true)) return;
  S.Push(AnsiUpperCase(t));
}

// Each word capitalised: a letter after a non-letter becomes upper case,
// every other letter lower case (the routine that returned the text
// unchanged is mended). Letters outside the basic plane stay as they are.
void TxtProper(TXLSFormulaEvaluator& E, int32_t)
{
  TValueStack& S = *E.GetStack();
  std::u16string t;
  if (!S.PopResStr(t, true)) return;
  bool LAfterLetter = false;
  for (char16_t& c : t) {
    if (c >= 0xD800 && c <= 0xDFFF) {
      LAfterLetter = true;
      continue;
    }
    if (IsUnicodeLetter(c)) {
      const char32_t m = LAfterLetter ? UnicodeToLower(c) : UnicodeToUpper(c);
      if (m < 0x10000) c = char16_t(m);
      LAfterLetter = true;
    } else {
      LAfterLetter = false;
    }
  }
  S.Push(t);
}

void TxtExact(TXLSFormulaEvaluator& E, int32_t)
{
  TValueStack& S = *E.GetStack();
  std::u16string a, b;
  if (!S.PopResStr(b, true) || !S.PopResStr(a, true)) return;
  S.Push(a == b);
}

void TxtTrim(TXLSFormulaEvaluator& E, int32_t)
{
  TValueStack& S = *E.GetStack();
  std::u16string t;
  if (!S.PopResStr(t, true)) return;
  S.Push(Trim(t));
}

void TxtChar(TXLSFormulaEvaluator& E, int32_t)
{
  TValueStack& S = *E.GetStack();
  double n;
  if (!S.PopResFloat(n)) return;
  const double m = std::fmod(std::trunc(n), 65536.0);
  S.Push(std::u16string(1, char16_t(m < 0 ? m + 65536 : m)));
}

void TxtCode(TXLSFormulaEvaluator& E, int32_t)
{
  TValueStack& S = *E.GetStack();
  std::u16string t;
  if (!S.PopResStr(t, false)) return;
  S.Push(double(t[0]));
}

void TxtClean(TXLSFormulaEvaluator& E, int32_t)
{
  TValueStack& S = *E.GetStack();
  std::u16string t, r;
  if (!S.PopResStr(t, true)) return;
  for (char16_t c : t)
    if (c > 32) r += c;
  S.Push(r);
}

// Every value of every argument, first to last, joined; the first error
// value met is the result, as it is of "&".
void TxtConcatenate(TXLSFormulaEvaluator& E, int32_t AArgCount)
{
  TValueStack& S = *E.GetStack();
  std::u16string r;
  TXc12CellError LError = errUnknown;
  TValStackIterator& LIt = *S.GetIterator();
  for (int32_t k = AArgCount - 1; k >= 0 && LError == errUnknown; --k) {
    const TXLSFormulaValue LArg = S.PeekRes(k);
    LIt.Clear();
    LIt.SetIgnoreError(false);
    LIt.BeginIterate(LArg, false);
    while (LIt.Next()) {
      std::u16string t;
      LError = S.GetAsString(LIt.GetResult(), t);
      if (LError != errUnknown) break;
      if (r.size() + t.size() > XLSMaxTextResult) {
        LError = errValue;
        break;
      }
      r += t;
    }
  }
  for (int32_t k = 0; k < AArgCount; ++k) S.PopRes();
  if (LError != errUnknown) return S.Push(LError);
  S.Push(r);
}

void TxtReplace(TXLSFormulaEvaluator& E, int32_t)
{
  TValueStack& S = *E.GetStack();
  std::u16string LNew, LOld;
  int32_t LCount, LStart;
  if (!S.PopResStr(LNew, true) || !S.PopResPosInt(LCount, 0) || !S.PopResPosInt(LStart, 1) ||
      !S.PopResStr(LOld, true))
    return;
  const size_t LHead = std::min(size_t(LStart) - 1, LOld.size());
  const size_t LTail = std::min(size_t(LStart) - 1 + size_t(LCount), LOld.size());
  if (LHead + LNew.size() + (LOld.size() - LTail) > XLSMaxTextResult) return S.Push(errValue);
  S.Push(LOld.substr(0, LHead) + LNew + LOld.substr(LTail));
}

void TxtSubstitute(TXLSFormulaEvaluator& E, int32_t AArgCount)
{
  TValueStack& S = *E.GetStack();
  int32_t LInstance = 0;
  std::u16string LNew, LOld, t;
  if (AArgCount > 3 && !S.PopResPosInt(LInstance, 1)) return;
  if (!S.PopResStr(LNew, true) || !S.PopResStr(LOld, true) || !S.PopResStr(t, true)) return;
  if (LOld.empty() || t.size() < LOld.size()) return S.Push(t);
  if (AArgCount > 3) {
    int32_t LFound = 0;
    for (size_t p = 0; p + LOld.size() <= t.size(); ++p)
      if (t.compare(p, LOld.size(), LOld) == 0 && ++LFound == LInstance) {
        if (t.size() - LOld.size() + LNew.size() > XLSMaxTextResult) return S.Push(errValue);
        return S.Push(t.substr(0, p) + LNew + t.substr(p + LOld.size()));
      }
    return S.Push(t);
  }
  std::u16string r;
  size_t p = 0;
  for (;;) {
    const size_t q = t.find(LOld, p);
    const size_t LEnd = q == std::u16string::npos ? t.size() : q;
    if (r.size() + (LEnd - p) > XLSMaxTextResult) return S.Push(errValue);
    r.append(t, p, LEnd - p);
    if (q == std::u16string::npos) break;
    if (r.size() + LNew.size() > XLSMaxTextResult) return S.Push(errValue);
    r += LNew;
    p = q + LOld.size();
  }
  S.Push(r);
}

// FIND (case-sensitive, the text as it is) and SEARCH (ignoring case, the
// text a wildcard pattern: "*", "?", "~").
void TxtFindSearch(TXLSFormulaEvaluator& E, int32_t AArgCount, bool AIgnoreCase)
{
  TValueStack& S = *E.GetStack();
  int32_t LStart = 1;
  std::u16string LWithin, LFind;
  if (AArgCount > 2 && !S.PopResInt(LStart)) return;
  if (!S.PopResStr(LWithin, true) || !S.PopResStr(LFind, true)) return;
  if (LStart < 1 || LFind.empty() || size_t(LStart) > LWithin.size()) return S.Push(errValue);
  const size_t p = AIgnoreCase ? XLSWildcardFind(LWithin, LFind, size_t(LStart) - 1)
                               : LWithin.find(LFind, size_t(LStart) - 1);
  if (p == std::u16string::npos) return S.Push(errValue);
  S.Push(double(p + 1));
}

void TxtFind(TXLSFormulaEvaluator& E, int32_t AArgCount) { TxtFindSearch(E, AArgCount, false); }
void TxtSearch(TXLSFormulaEvaluator& E, int32_t AArgCount) { TxtFindSearch(E, AArgCount, true); }

void TxtValue(TXLSFormulaEvaluator& E, int32_t)
{
  TValueStack& S = *E.GetStack();
  const TXLSFormulaValue V = S.PopRes();
  std::u16string t;
  const TXc12CellError LErr = S.GetAsString(V, t);
  if (LErr != errUnknown) return S.Push(LErr);
  double n;
  if (XLSTextToNumber(t, n, S.GetFormatSettings())) return XLSPushNumber(S, n);
  S.Push(errValue);
}

// ROMAN: the classic numeral (form 0) or, form by form up to 4, ever more
// concise ones that let a numeral stand before a larger one further away
// (499: CDXCIX, LDVLIV, XDIX, VDIV, ID).
void TxtRoman(TXLSFormulaEvaluator& E, int32_t AArgCount)
{
  TValueStack& S = *E.GetStack();
  int32_t LForm = 0, n;
  if (AArgCount > 1 && !S.PopResInt(LForm)) return;
  if (!S.PopResPosInt(n, 0)) return;
  if (LForm < 0 || LForm > 4 || n > 3999) return S.Push(errValue);
  // Each pair with the least form that writes it.
  static const struct {
    int32_t Value;
    const char16_t* Symbol;
    int32_t Form;
  } cTable[] = {{1000, u"M", 0}, {999, u"IM", 4}, {995, u"VM", 3}, {990, u"XM", 2}, {950, u"LM", 1},
                {900, u"CM", 0}, {500, u"D", 0},  {499, u"ID", 4},  {495, u"VD", 3},  {490, u"XD", 2},
                {450, u"LD", 1}, {400, u"CD", 0}, {100, u"C", 0},   {99, u"IC", 2},   {95, u"VC", 1},
                {90, u"XC", 0},  {50, u"L", 0},   {49, u"IL", 2},   {45, u"VL", 1},   {40, u"XL", 0},
                {10, u"X", 0},   {9, u"IX", 0},   {5, u"V", 0},     {4, u"IV", 0},    {1, u"I", 0}};
  std::u16string r;
  for (const auto& e : cTable)
    while (e.Form <= LForm && n >= e.Value) {
      r += e.Symbol;
      n -= e.Value;
    }
  S.Push(r);
}

// |x| with ADecimals digits after the separator (rounded half away from
// zero on the decimal the number shows, as other spreadsheets show it),
// with thousands separators when AThousands. Negative decimals round to
// tens, hundreds ... and show no fraction.
std::u16string TxtFormatFixed(double x, int32_t ADecimals, bool AThousands, const TFormatSettings& AFS)
{
  return MaskFixed(std::fabs(x), ADecimals, AThousands, AFS);
}

// The amount with the currency symbol, placed as the locale's positive and
// negative currency formats say.
std::u16string TxtFormatCurrency(double x, int32_t ADecimals, const TFormatSettings& AFS)
{
  const std::u16string n = TxtFormatFixed(x, ADecimals, true, AFS);
  const std::u16string& c = AFS.CurrencyString;
  // Negative zero after rounding shows as zero.
  bool LNegative = x < 0;
  if (LNegative) {
    bool LAllZero = true;
    for (char16_t ch : n)
      if (ch >= u'1' && ch <= u'9') LAllZero = false;
    if (LAllZero) LNegative = false;
  }
  if (!LNegative) {
    switch (AFS.CurrencyFormat) {
      case 1: return n + c;
      case 2: return c + u" " + n;
      case 3: return n + u" " + c;
      default: return c + n;
    }
  }
  switch (AFS.NegCurrFormat) {
    case 1: return u"-" + c + n;
    case 2: return c + u"-" + n;
    case 3: return c + n + u"-";
    case 4: return u"(" + n + c + u")";
    case 5: return u"-" + n + c;
    case 6: return n + u"-" + c;
    case 7: return n + c + u"-";
    case 8: return u"-" + n + u" " + c;
    case 9: return u"-" + c + u" " + n;
    case 10: return n + u" " + c + u"-";
    case 11: return c + u" " + n + u"-";
    case 12: return c + u" -" + n;
    case 13: return n + u"- " + c;
    case 14: return u"(" + c + u" " + n + u")";
    case 15: return u"(" + n + u" " + c + u")";
    default: return u"(" + c + n + u")";
  }
}

// The decimals allowed: more would only pad zeros.
constexpr int32_t cTxtMaxDecimals = 127;

// DOLLAR (AFixed False) and FIXED. An empty number formats as 0. A blank
// count of decimals is 0 for DOLLAR and the default for FIXED (as Calc
// reads each).
void TxtDollarFixed(TXLSFormulaEvaluator& E, int32_t AArgCount, bool AFixed)
{
  TValueStack& S = *E.GetStack();
  bool LThousands = true;
  const TFormatSettings& LFS = S.GetFormatSettings();
  int32_t LDecimals = LFS.CurrencyDecimals;
  double x;
  if (AFixed && AArgCount > 2 && !S.PopResBoolean(LThousands)) return;
  // FIXED's flag asks for no separators when TRUE (as other spreadsheets
  // read it).
  if (AFixed && AArgCount > 2) LThousands = !LThousands;
  if (AArgCount > 1) {
    const TXLSFormulaValue LDec = S.PeekRes(0);
    if (LDec.ValType == xfvtUnknown && LDec.RefType == xfrtNone) {
      S.PopRes();
      if (!AFixed && XLSIsMissingArg(LDec)) LDecimals = 0;
    } else if (!S.PopResInt(LDecimals)) {
      return;
    }
  }
  if (!S.PopResFloat(x)) return;
  if (LDecimals > cTxtMaxDecimals) return S.Push(errValue);
  if (!std::isfinite(x)) return S.Push(errNum);
  if (!AFixed) return XLSPushText(S, TxtFormatCurrency(x, LDecimals, LFS));
  const std::u16string n = TxtFormatFixed(x, LDecimals, LThousands, LFS);
  bool LNonZero = false;
  for (char16_t ch : n)
    if (ch >= u'1' && ch <= u'9') LNonZero = true;
  XLSPushText(S, x < 0 && LNonZero ? u"-" + n : n);
}

void TxtDollar(TXLSFormulaEvaluator& E, int32_t AArgCount) { TxtDollarFixed(E, AArgCount, false); }
void TxtFixed(TXLSFormulaEvaluator& E, int32_t AArgCount) { TxtDollarFixed(E, AArgCount, true); }

// T: a text as it is, an error as the result, "" for anything else.
void TxtT(TXLSFormulaEvaluator& E, int32_t)
{
  TValueStack& S = *E.GetStack();
  const TXLSFormulaValue V = S.PopRes();
  if (V.ValType == xfvtError) return S.Push(V.vErr);
  S.Push(V.ValType == xfvtString ? V.vStr : std::u16string());
}

// HYPERLINK shows its text and opens nothing; a blank text shows as 0.
void TxtHyperlink(TXLSFormulaEvaluator& E, int32_t AArgCount)
{
  TValueStack& S = *E.GetStack();
  if (AArgCount > 1 && XLSIsMissingArg(S.PeekRes(0))) {
    S.PopRes();
    S.PopRes();
    return S.Push(0.0);
  }
  std::u16string LName, LLink;
  if (AArgCount > 1 && !S.PopResStr(LName, true)) return;
  if (!S.PopResStr(LLink, true)) return;
  S.Push(AArgCount > 1 ? LName : LLink);
}

// PHONETIC has no reading data here: the text itself.
void TxtPhonetic(TXLSFormulaEvaluator& E, int32_t)
{
  TValueStack& S = *E.GetStack();
  std::u16string t;
  if (!S.PopResStr(t, true)) return;
  S.Push(t);
}

// TEXT: the number formatted by a number-format mask read with the
// context's settings; a mask too long to take is #VALUE!. A text that
// reads as no number is the result as it is.
void TxtText(TXLSFormulaEvaluator& E, int32_t)
{
  TValueStack& S = *E.GetStack();
  std::u16string LMask;
  if (!S.PopResStr(LMask, true)) return;
  const TXLSFormulaValue V = S.PopRes();
  // No mask shows nothing.
  if (LMask.empty()) {
    const TXc12CellError LError = S.GetAsError(V);
    if (LError != errUnknown) return S.Push(LError);
    return XLSPushText(S, u"");
  }
  double x;
  TXc12CellError LErr;
  S.GetAsFloat(V, x, LErr);
  // A text that is no number is shown as it is.
  std::u16string LText;
  if (LErr == errValue && S.GetAsString(V, LText) == errUnknown) return XLSPushText(S, LText);
  if (LErr != errUnknown) return S.Push(LErr);
  TExcelMask M(S.GetFormatSettings());
  try {
    M.SetMask(LMask);
  } catch (const EExcelMaskError&) {
    return S.Push(errValue);
  }
  XLSPushText(S, M.FormatNumber(x));
}

constexpr TXLSRoutineEntry cTextRoutines[] = {
    {u"LEN", &TxtLen},
    {u"LENB", &TxtLen},
    {u"MID", &TxtMid},
    {u"MIDB", &TxtMid},
    {u"LEFT", &TxtLeft},
    {u"LEFTB", &TxtLeft},
    {u"RIGHT", &TxtRight},
    {u"RIGHTB", &TxtRight},
    {u"REPT", &TxtRept},
    {u"LOWER", &TxtLower},
    {u"UPPER", &TxtUpper},
    {u"PROPER", &TxtProper},
    {u"EXACT", &TxtExact},
    {u"TRIM", &TxtTrim},
    {u"CHAR", &TxtChar},
    {u"CODE", &TxtCode},
    {u"CLEAN", &TxtClean},
    {u"CONCATENATE", &TxtConcatenate},
    {u"REPLACE", &TxtReplace},
    {u"REPLACEB", &TxtReplace},
    {u"SUBSTITUTE", &TxtSubstitute},
    {u"FIND", &TxtFind},
    {u"FINDB", &TxtFind},
    {u"SEARCH", &TxtSearch},
    {u"SEARCHB", &TxtSearch},
    {u"VALUE", &TxtValue},
    {u"ROMAN", &TxtRoman},
    {u"DOLLAR", &TxtDollar},
    {u"FIXED", &TxtFixed},
    {u"T", &TxtT},
    {u"HYPERLINK", &TxtHyperlink},
    {u"PHONETIC", &TxtPhonetic},
    {u"TEXT", &TxtText},
};

}  // namespace

std::span<const TXLSRoutineEntry> XLSTextRoutines() { return cTextRoutines; }
